#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelpo::test
{
/** The synthesizer's own wire format, written apart from the link's so that a test of the
    link against the simulator checks one reading of the protocol against another. */
namespace kelpo6
{
    using Bytes = std::vector<juce::uint8>;

    constexpr int patchSize = 4096;
    constexpr int patchesPerBank = 50;
    constexpr int patternSize = 2048;
    constexpr int patternsPerBank = 8;
    constexpr int sequenceSize = 53248;
    constexpr int sequencesPerBank = 8;
    constexpr int setupSize = 256;
    constexpr int infoSize = 256;
    constexpr int statusSize = 16;
    constexpr int screenSize = 4096;
    constexpr int memorySize = 3145728;
    constexpr int sectorSize = 4096;
    constexpr int streamBytesPerPacket = 64;

    constexpr juce::uint32 patchMagic = 0x3561706Bu;
    constexpr juce::uint32 patternMagic = 0xF3559321u;
    constexpr juce::uint32 sequenceMagic = 0xFE099312u;

    /** The device's checksum: CRC-32/MPEG-2 over little-endian words, each fed from its
        most significant byte. numBytes must be a multiple of 4. */
    juce::uint32 crc32OfWords (const juce::uint8* data, size_t numBytes);

    /** A valid record (magic, checksum of bytes 8 on, 16-character name) whose body is
        filled from the seed. */
    Bytes makeRecord (juce::uint32 magic, int size, juce::uint32 seed, const juce::String& name);
    Bytes makePatchRecord (juce::uint32 seed);

    /** Bytes that cover every value, the same for the same seed. */
    Bytes makeBytes (int size, juce::uint32 seed);

    /** The compressed screen picture as the device sends it, padded with zero nibbles to
        whole 32-bit words. */
    Bytes encodeScreenRle (const Bytes& picture);

    /** The device's 7-bit groups: an MSB byte (bit 6 − j the top bit of byte j), then up
        to seven bytes with their top bit cleared. */
    void packGroups (const juce::uint8* data, size_t size, Bytes& out);
    void unpackGroups (const juce::uint8* begin, const juce::uint8* end, Bytes& out);

    /** The device's framing of a reply: 64 stream bytes a packet in 7-bit groups, every
        packet behind the 12-byte header, 'G' first, 'H' between, only the last 'I'. */
    std::vector<Bytes> frameReply (int command, const Bytes& stream);
} // namespace kelpo6
} // namespace kelpo::test
