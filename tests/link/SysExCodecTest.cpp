/*
 * Checks SysExCodec's packing of a data block into a run of SysEx packets, its size prediction and
 * its request builder. encode runs encodeSysEx into a buffer prefilled with 0xEE and cuts the
 * buffer to the reported length. packetsOf splits the stream at each F7. unpack reverses the 7-bit
 * groups with its own code, so the tests compare the codec against an independent reading of the
 * layout.
 */
#include <gtest/gtest.h>

#include "core/Crc32.h"
#include "link/SysExCodec.h"

#include <vector>

namespace kelpo
{
namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes encode (const Bytes& data, int command, int p1 = 0, int p2 = 0, int p3 = 0, int device = 6, int channel = 1)
{
    // jmax keeps the buffer at least one byte long for empty data, and the 16 spare bytes sit past
    // the predicted size.
    Bytes out ((size_t) juce::jmax ((juce::int64) 1, SysExCodec::encodedSize ((juce::uint32) data.size())) + 16, 0xEE);
    const auto n = SysExCodec::encodeSysEx (out.data(), data.data(), (juce::uint32) data.size(), command, p1, p2, p3, device, channel);
    out.resize ((size_t) n);
    return out;
}

std::vector<Bytes> packetsOf (const Bytes& stream)
{
    std::vector<Bytes> packets;
    Bytes current;

    for (auto b : stream)
    {
        current.push_back (b);

        if (b == 0xF7)
        {
            packets.push_back (current);
            current.clear();
        }
    }

    EXPECT_TRUE (current.empty());
    return packets;
}

// Unpacks one packet's 7-bit groups, written out here from the wire format.
Bytes unpack (const Bytes& packet, int headerSize)
{
    Bytes out;

    // After the header, each group is one MSB byte followed by up to seven 7-bit bytes. Bit 6 of
    // the MSB byte belongs to the first of those bytes and bit 0 to the seventh. The final F7 is
    // never read.
    for (size_t i = (size_t) headerSize; i + 1 < packet.size();)
    {
        const auto msb = packet[i++];

        for (int j = 0; j < 7 && i + 1 < packet.size(); ++j)
            out.push_back ((juce::uint8) (packet[i++] | (((msb >> (6 - j)) & 1) << 7)));
    }

    return out;
}

Bytes sampleData (size_t size)
{
    Bytes data (size);

    // Adding 0x80 flips the top bit of every third byte, so the MSB bytes carry a mix of set and
    // clear bits.
    for (size_t i = 0; i < size; ++i)
        data[i] = (juce::uint8) (i * 37 + 0x80 * (i % 3 == 0));

    return data;
}
} // namespace

TEST (SysExCodec, TransferSizes)
{
    struct Case { size_t dataBytes; size_t totalBytes; size_t packets; };
    // Each full packet carries 64 payload bytes, the data followed by a four-byte checksum. For
    // example, 4096 bytes become 4100: 64 full packets and a last one of 15 bytes, 87 + 63 * 84 +
    // 15 = 5394 in all. 56 bytes become 60: one packet of a 12-byte header, eight groups of eight,
    // a group of five and the F7, 82 bytes.
    const Case cases[] {
        { 4096, 5394, 65 }, { 256, 354, 5 }, { 2048, 2706, 33 }, { 53248, 69906, 833 },
        { 204800, 268818, 3201 }, { 56, 82, 1 },
    };

    for (const auto& c : cases)
    {
        const auto encoded = encode (sampleData (c.dataBytes), 0x32);
        EXPECT_EQ (encoded.size(), c.totalBytes) << c.dataBytes;
        EXPECT_EQ (SysExCodec::encodedSize ((juce::uint32) c.dataBytes), (juce::int64) c.totalBytes) << c.dataBytes;
        EXPECT_EQ (packetsOf (encoded).size(), c.packets) << c.dataBytes;
    }
}

TEST (SysExCodec, APatchGoesOutAsSixtyFivePacketsCarryingDataAndChecksum)
{
    const auto data = sampleData (4096);
    const auto packets = packetsOf (encode (data, 0x32, 0x7E, 9, 0));
    ASSERT_EQ (packets.size(), 65u);

    const Bytes firstHeader { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x32, 'G', 0x7E, 9, 0 };
    EXPECT_EQ (Bytes (packets[0].begin(), packets[0].begin() + 12), firstHeader);
    // 87 bytes: the 12-byte header, nine groups of eight, a group of two and the F7.
    EXPECT_EQ (packets[0].size(), 87u);

    for (size_t p = 1; p < 64; ++p)
    {
        // 84 bytes: the same payload behind a 9-byte header.
        EXPECT_EQ (packets[p].size(), 84u) << p;
        EXPECT_EQ (Bytes (packets[p].begin(), packets[p].begin() + 9),
                   (Bytes { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x32, 'H' })) << p;
    }

    // The last packet holds the 9-byte header, one MSB byte, the last four of the 4100 payload
    // bytes, and the F7.
    EXPECT_EQ (packets[64].size(), 15u);
    EXPECT_EQ (packets[64][8], 'I');

    Bytes stream;

    for (size_t p = 0; p < packets.size(); ++p)
    {
        for (auto b : Bytes (packets[p].begin() + 1, packets[p].end() - 1))
            EXPECT_LT (b, 0x80);

        const auto unpacked = unpack (packets[p], p == 0 ? 12 : 9);
        stream.insert (stream.end(), unpacked.begin(), unpacked.end());
    }

    ASSERT_EQ (stream.size(), 4100u);
    EXPECT_EQ (Bytes (stream.begin(), stream.begin() + 4096), data);

    // The checksum follows the data, least significant byte first.
    const auto crc = crc32OfWords (data.data(), 4096);
    EXPECT_EQ (Bytes (stream.begin() + 4096, stream.end()),
               (Bytes { (juce::uint8) crc, (juce::uint8) (crc >> 8), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 24) }));
}

TEST (SysExCodec, GroupsPutEachTopBitIntoTheMsbByte)
{
    // A full packet: nine groups of seven and one of one.
    Bytes data (60, 0x00);
    data[0] = 0x80;   // bit 6 of the first MSB byte
    data[6] = 0xFF;   // bit 0 of the first MSB byte
    const auto packets = packetsOf (encode (data, 0x2D));

    ASSERT_EQ (packets.size(), 1u);
    EXPECT_EQ (packets[0][8], 'J');
    // 0x41 sets bits 6 and 0 for the top bits of data[0] and data[6]. Their low bits go out as
    // 0x00 and 0x7F.
    EXPECT_EQ (packets[0][12], 0x41);
    EXPECT_EQ (packets[0][13], 0x00);
    EXPECT_EQ (packets[0][19], 0x7F);

    // The one-byte group at the end of a full packet carries the checksum's highest byte:
    // its MSB byte can only have bit 6 set.
    const auto top = (juce::uint8) (crc32OfWords (data.data(), 60) >> 24);
    const auto& packet = packets[0];
    // size - 3 is the last group's MSB byte, size - 2 its one byte, and size - 1 the F7.
    EXPECT_EQ (packet[packet.size() - 3], (juce::uint8) ((top & 0x80) ? 0x40 : 0x00));
    EXPECT_EQ (packet[packet.size() - 2], (juce::uint8) (top & 0x7F));
}

TEST (SysExCodec, LengthsThatAreNotWholeWordsWriteNothing)
{
    const auto data = sampleData (4094);
    Bytes out (8000, 0xEE);
    // 4094 is not a multiple of four, so 0 is returned and every 0xEE stays.
    EXPECT_EQ (SysExCodec::encodeSysEx (out.data(), data.data(), 4094, 0x32, 0x7E, 0, 0, 6, 1), 0);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (juce::uint8 b) { return b == 0xEE; }));
}

TEST (SysExCodec, HeaderBytesStaySevenBit)
{
    const auto packets = packetsOf (encode (sampleData (256), 0xB2, 0x80 | 5, 0xFF, 0x90, 0x86, 0x31));
    const Bytes header (packets[0].begin(), packets[0].begin() + 12);
    // Header bytes are cut to 7 bits: command 0xB2 goes out as 0x32, 0x85 as 0x05, 0xFF as 0x7F,
    // 0x90 as 0x10 and device 0x86 as 0x06.
    EXPECT_EQ (header, (Bytes { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x32, 'G', 0x05, 0x7F, 0x10 }));

    juce::uint8 request[10];
    SysExCodec::makeRequest (request, 6, 1, 0x15, 0x83);
    // The request's value 0x83 likewise goes out as 0x03, just before the closing F7.
    EXPECT_EQ (Bytes (request, request + 10), (Bytes { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x15, 0x03, 0xF7 }));
}
} // namespace kelpo
