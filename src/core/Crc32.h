#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The checksum of every record and of every data block exchanged with the synthesizer.

    It is CRC-32/MPEG-2 (polynomial 0x04C11DB7, initial 0xFFFFFFFF, no reflection,
    no final XOR) over the data read as little-endian 32-bit words, each word fed most
    significant byte first. JUCE has no CRC of this kind, so it is written here.

    Works directly on the caller's bytes with a constant table: no shared scratch area,
    so any number of threads may compute checksums at once.
*/
juce::uint32 crc32OfWords (const juce::uint8* data, int numBytes) noexcept;

/** The checksum of a 4096-byte patch record: crc32OfWords over bytes 8..4095. */
juce::uint32 crcOfPatchBody (const juce::uint8* record) noexcept;
} // namespace kelpo
