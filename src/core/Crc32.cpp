/*
 * Computes the synthesizer's checksum by feeding bytes through a 256-entry lookup table, one byte
 * per step. The table is built at compile time from the polynomial. The patch-body checksum is
 * this same word checksum, taken over a fixed span of a record.
 */
#include "core/Crc32.h"

#include <array>

namespace kelpo
{
namespace
{
constexpr juce::uint32 polynomial = 0x04C11DB7u;

constexpr std::array<juce::uint32, 256> makeTable()
{
    std::array<juce::uint32, 256> table {};

    for (juce::uint32 i = 0; i < 256; ++i)
    {
        auto c = i << 24;

        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ polynomial : (c << 1);

        table[i] = c;
    }

    return table;
}

// Computed by the compiler: nothing to initialise at run time, nothing to race on.
constexpr auto crcTable = makeTable();
} // namespace

juce::uint32 crc32OfWords (const juce::uint8* data, int numBytes) noexcept
{
    // A negative length or one that is not a whole number of words returns 0 without reading data.
    if (numBytes < 0 || (numBytes % 4) != 0)
        return 0;

    juce::uint32 crc = 0xFFFFFFFFu;

    for (int group = 0; group < numBytes; group += 4)
        for (int byteInGroup = 3; byteInGroup >= 0; --byteInGroup)
            crc = (crc << 8) ^ crcTable[((crc >> 24) ^ data[group + byteInGroup]) & 0xFFu];

    return crc;
}

juce::uint32 crcOfPatchBody (const juce::uint8* record) noexcept
{
    return crc32OfWords (record + 8, 4088);
}
} // namespace kelpo
