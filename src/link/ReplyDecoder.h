#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The pieces of a reply from the synthesizer: its 7-bit groups, its expected length and
    the run-length coded screen picture. */
namespace ReplyDecoder
{
    constexpr int screenshotSize = 4096;

    /** Unpacks, in place, a reply's packets back to back (each from F0 to F7, each with the
        synthesizer's 12-byte header) and returns the number of data bytes. */
    int unpack (juce::uint8* reply, int numBytes) noexcept;

    /** The decoded length, checksum included, of a reply of this command; -1 for a command
        the synthesizer does not answer with, 0 for the compressed screenshot (any length). */
    int expectedLength (int command) noexcept;

    /** Decodes a run-length coded picture into `bitmap` (4096 bytes) and returns the number
        of bytes written; a short picture leaves the rest of the bitmap as it was. */
    int decodeScreenshot (const juce::uint8* payload, int numBytes, juce::uint8* bitmap) noexcept;
} // namespace ReplyDecoder
} // namespace kelpo
