/*
 * Checks the reply and firmware framing against packets built by hand. replyPacket frames a stream
 * the way the synthesizer does, and join puts such packets together into one reply. The tests feed
 * that reply to ReplyDecoder's unpack, expectedLength and decodeScreenshot and compare the results
 * with the expected bytes. The last test runs the other way: it cuts an image into SysExCodec
 * firmware packets and joins their payloads back together.
 */
#include <gtest/gtest.h>

#include "link/ReplyDecoder.h"
#include "link/SysExCodec.h"

#include <vector>

namespace kelpo
{
namespace
{
using Bytes = std::vector<juce::uint8>;

// One reply packet as the synthesizer frames it: the full header in every packet.
Bytes replyPacket (juce::uint8 marker, const Bytes& stream)
{
    Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x32, marker, 0, 0, 0 };

    // Each group of up to seven stream bytes goes out as one byte holding their top bits, then the
    // seven bytes with the top bit cleared, so every byte after the header stays below 0x80. A
    // last group of two bytes becomes three.
    for (size_t start = 0; start < stream.size(); start += 7)
    {
        juce::uint8 msb = 0;
        const auto end = std::min (stream.size(), start + 7);

        for (size_t j = start; j < end; ++j)
            if (stream[j] & 0x80)
                msb |= (juce::uint8) (1 << (6 - (j - start)));

        packet.push_back (msb);

        for (size_t j = start; j < end; ++j)
            packet.push_back (stream[j] & 0x7F);
    }

    packet.push_back (0xF7);
    return packet;
}

Bytes join (std::initializer_list<Bytes> packets)
{
    Bytes all;
    for (const auto& p : packets)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}
} // namespace

TEST (ReplyDecoding, UnpacksEveryPacketsGroupsBehindItsHeader)
{
    // In the first group 0x81, 0xFF and 0x86 sit at offsets 0, 2 and 5, which gives the top-bit
    // byte 0x40 | 0x10 | 0x02 = 0x52. In the second group 0x88 gives 0x40.
    const Bytes first { 0x81, 0x02, 0xFF, 0x04, 0x05, 0x86, 0x07, 0x88, 0x09 };   // a group of 7 and one of 2
    const Bytes last { 0xF0, 0x7F, 0x80 };
    auto reply = join ({ replyPacket ('G', first), replyPacket ('I', last) });

    // unpack writes the decoded stream over the front of the same buffer, which is why the result
    // is read from reply.begin(). The 9 bytes of the 'G' packet and the 3 of the 'I' packet make
    // 12.
    const auto length = ReplyDecoder::unpack (reply.data(), (int) reply.size());
    ASSERT_EQ (length, 12);
    EXPECT_EQ (Bytes (reply.begin(), reply.begin() + 12),
               (Bytes { 0x81, 0x02, 0xFF, 0x04, 0x05, 0x86, 0x07, 0x88, 0x09, 0xF0, 0x7F, 0x80 }));
}

TEST (ReplyDecoding, AnEmptyMiddlePacketDoesNotShiftWhatFollows)
{
    const Bytes data { 0x11, 0x92, 0x33, 0xC4 };
    // The 'H' packets carry only a header and 0xF7, so the second copy of data must follow the
    // first directly: 4 + 4 = 8.
    auto reply = join ({ replyPacket ('G', data), replyPacket ('H', {}), replyPacket ('H', {}), replyPacket ('I', data) });

    const auto length = ReplyDecoder::unpack (reply.data(), (int) reply.size());
    ASSERT_EQ (length, 8);
    EXPECT_EQ (Bytes (reply.begin(), reply.begin() + 8), (Bytes { 0x11, 0x92, 0x33, 0xC4, 0x11, 0x92, 0x33, 0xC4 }));
}

TEST (ReplyDecoding, ExpectedLengthsIncludeTheChecksum)
{
    struct Case { int command; int length; };
    // Each length is a payload plus a 4-byte checksum, for instance 4100 = 4096 + 4 and 20 = 16 +
    // 4. The test expects 0 for 0x2B and -1 for commands with no listed length.
    const Case cases[] {
        { 0x0C, 3145732 }, { 0x28, 4100 }, { 0x2A, 260 }, { 0x2B, 0 }, { 0x2D, 260 }, { 0x32, 4100 },
        { 0x33, 204804 }, { 0x37, 2052 }, { 0x38, 16388 }, { 0x3C, 53252 }, { 0x3D, 425988 }, { 0x3E, 20 },
        { 0x0D, -1 }, { 0x14, -1 }, { 0x46, -1 }, { 0x00, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ReplyDecoder::expectedLength (c.command), c.length) << c.command;
}

TEST (ReplyDecoding, RunLengthCodes)
{
    struct Case { const char* what; Bytes payload; Bytes start; int decoded; };
    // Judged by these cases, codes 0 to 6 write one byte each. A code with bit 8 set repeats what
    // its low three bits would write, count + 1 times, the count being the next nibble: 0xF9 is
    // code 9 with count 15, so sixteen 0xFF. Code 15 then takes a literal from two more nibbles,
    // high first, so 0x0F 0x5A gives 0xA5.
    const Case cases[] {
        { "single codes, low nibble first", { 0x10, 0x32, 0x54, 0x06 }, { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11, 0x00 }, 8 },
        { "a repeat of 16", { 0xF9 }, Bytes (16, 0xFF), 16 },
        { "a literal once, counted 0", { 0x0F, 0x5A }, { 0xA5 }, 1 },
        { "a repeated literal", { 0x2F, 0x3C }, { 0xC3, 0xC3, 0xC3 }, 3 },
        // Code 7 without the repeat bit: the repeated literal's layout, its count unused,
        // written once; the next code (1) follows its low nibble.
        { "a literal without its repeat bit", { 0x97, 0x5A, 0x01 }, { 0xA5, 0xFF, 0x00 }, 3 },
    };

    for (const auto& c : cases)
    {
        // The 0x77 fill marks where decoding stopped, so the byte after the expected output must
        // still hold it.
        Bytes bitmap (4096, 0x77);
        EXPECT_EQ (ReplyDecoder::decodeScreenshot (c.payload.data(), (int) c.payload.size(), bitmap.data()), c.decoded) << c.what;
        EXPECT_EQ (Bytes (bitmap.begin(), bitmap.begin() + (long) c.start.size()), c.start) << c.what;
        EXPECT_EQ (bitmap[c.start.size()], 0x77) << c.what;   // a short picture leaves the rest
    }

    // A whole picture of 256 runs of 16 stops at exactly 4096 bytes, whatever follows.
    Bytes whole (256 + 10, 0xF8);
    Bytes bitmap (4096, 0x77);
    // 266 bytes of 0xF8 are 266 runs of 16 zeros (code 8, count 15). Only the first 256 fit, and
    // the count shows that nothing past 4096 was written.
    EXPECT_EQ (ReplyDecoder::decodeScreenshot (whole.data(), (int) whole.size(), bitmap.data()), 4096);
    EXPECT_TRUE (std::all_of (bitmap.begin(), bitmap.end(), [] (juce::uint8 b) { return b == 0x00; }));
}

TEST (FirmwarePackets, CarryTheImageUnchangedSixtyFourBytesAtATime)
{
    Bytes image (1024);
    // Values below 128 pass through a SysEx packet with no top-bit packing, so the joined payloads
    // can be compared byte for byte.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (juce::uint8) (i % 128);

    Bytes joined;
    int packets = 0;

    // p runs from 0 to 16 inclusive. Sixteen packets of 64 bytes carry the 1024, and packet 16 is
    // an empty 'I' packet that closes the transfer, hence 17.
    for (int p = 0; p <= 1024 / 64; ++p, ++packets)
    {
        juce::uint8 out[80];
        const auto n = SysExCodec::makeFirmwarePacket (out, image.data(), 1024, p, 6, 1);
        const Bytes packet (out, out + n);
        const auto header = p == 0 ? 12 : 9;

        EXPECT_EQ (Bytes (packet.begin(), packet.begin() + 8), (Bytes { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x46 }));
        EXPECT_EQ (packet[8], p == 0 ? 'G' : (p == 16 ? 'I' : 'H')) << p;
        EXPECT_EQ (packet.back(), 0xF7);
        EXPECT_EQ (n, header + (p == 16 ? 0 : 64) + 1) << p;
        joined.insert (joined.end(), packet.begin() + header, packet.end() - 1);
    }

    EXPECT_EQ (packets, 17);
    EXPECT_EQ (joined, image);
}
} // namespace kelpo
