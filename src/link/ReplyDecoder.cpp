#include "link/ReplyDecoder.h"

#include "link/SysExCommand.h"

namespace kelpo::ReplyDecoder
{
namespace
{
constexpr int headerSize = 12;

const juce::uint8 codeValues[7] { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11 };
} // namespace

int unpack (juce::uint8* reply, int numBytes) noexcept
{
    int in = headerSize, out = 0, groupPosition = 0;
    juce::uint8 msb = 0;

    while (in < numBytes)
    {
        // An F7 ends a packet; the next packet's header follows. A packet may be empty, so
        // look again after each header.
        if (reply[in] == 0xF7)
        {
            in += 1 + headerSize;
            groupPosition = 0;
            continue;
        }

        const auto b = reply[in];

        if (groupPosition % 8 == 0)
            msb = b;
        else
            reply[out++] = (juce::uint8) (((msb << (groupPosition % 8)) & 0x80) | b);

        ++in;
        ++groupPosition;
    }

    return out;
}

int expectedLength (int command) noexcept
{
    switch (command)
    {
        case bulkData:             return 3145732;
        case screenshotRaw:        return 4100;
        case infoData:             return 260;
        case screenshotCompressed: return 0;
        case setupData:            return 260;
        case patchData:            return 4100;
        case patchBankData:        return 204804;
        case patternData:          return 2052;
        case patternBankData:      return 16388;
        case sequenceData:         return 53252;
        case sequenceBankData:     return 425988;
        case statusData:           return 20;
        default:                   return -1;
    }
}

int decodeScreenshot (const juce::uint8* payload, int numBytes, juce::uint8* bitmap) noexcept
{
    const auto numNibbles = 2 * numBytes;
    auto nibble = [&] (int j) -> int
    {
        if (j >= numNibbles)
            return 0;

        const auto b = payload[j / 2];
        return (j % 2 == 0) ? (b & 0x0F) : (b >> 4);
    };

    int i = 0, out = 0;

    while (i < numNibbles && out < screenshotSize)
    {
        const auto code = nibble (i);
        const auto isLiteral = (code & 7) == 7;
        const auto value = isLiteral ? (juce::uint8) (nibble (i + 2) * 16 + nibble (i + 3)) : codeValues[code & 7];

        if ((code & 8) != 0)
        {
            for (int n = nibble (i + 1) + 1; n > 0 && out < screenshotSize; --n)
                bitmap[out++] = value;

            i += isLiteral ? 4 : 2;
        }
        else
        {
            // A literal without the repeat bit is read with the repeated literal's layout
            // (code, count, high nibble, low nibble): its count nibble is not used, its
            // value is written once, and the next code follows its low nibble. Moving on
            // by one code only would read the literal's own nibbles as codes.
            bitmap[out++] = value;
            i += isLiteral ? 4 : 1;
        }
    }

    return out;
}
} // namespace kelpo::ReplyDecoder
