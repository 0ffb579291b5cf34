/*
 * encodeSysEx appends the data's CRC, little-endian, and cuts the stream into 64-byte packets.
 * Each packet is framed with the header and its marker, and its bytes are packed into groups of an
 * MSB byte plus up to seven low 7-bit bytes. encodedSize computes the same byte count without
 * writing. makeFirmwarePacket and makeRequest build single frames.
 */
#include "link/SysExCodec.h"

#include "core/Crc32.h"

namespace kelpo::SysExCodec
{
namespace
{
juce::uint8 sevenBits (int value) noexcept { return (juce::uint8) (value & 0x7F); }

int packGroups (juce::uint8* out, const juce::uint8* stream, int numBytes) noexcept
{
    int written = 0;

    for (int start = 0; start < numBytes; start += 7)
    {
        // A full packet is nine 7-byte groups and one 1-byte group: 64 bytes become 74.
        const auto groupSize = juce::jmin (7, numBytes - start);
        juce::uint8 msb = 0;

        for (int j = 0; j < groupSize; ++j)
            if ((stream[start + j] & 0x80) != 0)
                msb |= (juce::uint8) (1 << (6 - j));

        out[written++] = msb;

        for (int j = 0; j < groupSize; ++j)
            out[written++] = (juce::uint8) (stream[start + j] & 0x7F);
    }

    return written;
}

juce::int64 packetsFor (juce::int64 streamLength) noexcept
{
    // A ceiling: 68 stream bytes make 2 packets.
    return (streamLength + streamBytesPerPacket - 1) / streamBytesPerPacket;
}
} // namespace

juce::int64 encodedSize (juce::uint32 length) noexcept
{
    if (length % 4 != 0)
        return 0;

    const auto stream = (juce::int64) length + 4;
    const auto packets = packetsFor (stream);
    // Trace for length 64: the stream is 68 bytes, making 1 full packet (10 groups) plus 4 bytes
    // ((4 + 6) / 7 = 1 group). The result is 68 + 11 + 2 × 10 + 3 = 102, matching 87 + 15 written
    // by encodeSysEx.
    const auto groups = (stream / streamBytesPerPacket) * 10 + ((stream % streamBytesPerPacket) + 6) / 7;
    // Every packet has F0 and F7 around its header; the first (or only) one adds p1, p2, p3.
    return stream + groups + packets * (laterHeaderSize + 1) + (firstHeaderSize - laterHeaderSize);
}

int encodeSysEx (juce::uint8* out, const juce::uint8* data, juce::uint32 length, int command,
                 int p1, int p2, int p3, int deviceByte, int channelByte) noexcept
{
    if (length % 4 != 0)
        return 0;

    juce::uint8 checksum[4];
    // The CRC is taken over whole words, which is why the length must be a multiple of 4.
    const auto crc = crc32OfWords (data, (int) length);

    for (int i = 0; i < 4; ++i)
        checksum[i] = (juce::uint8) (crc >> (8 * i));

    const auto streamLength = (juce::int64) length + 4;
    const auto numPackets = packetsFor (streamLength);
    juce::uint8 packetBytes[streamBytesPerPacket];
    int written = 0;

    for (juce::int64 packet = 0; packet < numPackets; ++packet)
    {
        const auto start = packet * streamBytesPerPacket;
        const auto count = (int) juce::jmin ((juce::int64) streamBytesPerPacket, streamLength - start);

        // The checksum follows the data in the stream: a packet may straddle the two.
        for (int i = 0; i < count; ++i)
        {
            const auto position = start + i;
            // Past the data the checksum is read: for length 64, position 66 takes checksum[2].
            packetBytes[i] = position < (juce::int64) length ? data[position] : checksum[position - length];
        }

        const auto marker = numPackets == 1 ? only
                          : packet == 0 ? first
                          : packet == numPackets - 1 ? last
                          : middle;

        out[written++] = 0xF0;
        out[written++] = manufacturer[0];
        out[written++] = manufacturer[1];
        out[written++] = manufacturer[2];
        out[written++] = sevenBits (deviceByte);
        // Only the channel's low four bits are kept.
        out[written++] = (juce::uint8) (channelByte & 0x0F);
        out[written++] = 0x00;
        out[written++] = sevenBits (command);
        out[written++] = marker;

        if (marker == first || marker == only)
        {
            out[written++] = sevenBits (p1);
            out[written++] = sevenBits (p2);
            out[written++] = sevenBits (p3);
        }

        written += packGroups (out + written, packetBytes, count);
        out[written++] = 0xF7;
    }

    return written;
}

int makeFirmwarePacket (juce::uint8* out, const juce::uint8* image, int length, int packet,
                        int deviceByte, int channelByte) noexcept
{
    // For length 128, packet 2 is the empty 'I' packet. For a length below 64, packet 0 is both
    // first and last and is still marked 'G'.
    const auto lastPacket = length / streamBytesPerPacket;
    const auto marker = packet == 0 ? first : (packet == lastPacket ? last : middle);
    int written = 0;

    for (auto b : { (juce::uint8) 0xF0, manufacturer[0], manufacturer[1], manufacturer[2], sevenBits (deviceByte),
                    (juce::uint8) (channelByte & 0x0F), (juce::uint8) 0x00, (juce::uint8) 0x46, (juce::uint8) marker })
        out[written++] = b;

    if (packet == 0)
        for (int i = 0; i < 3; ++i)
            out[written++] = 0x00;

    const auto start = packet * streamBytesPerPacket;
    const auto end = juce::jmin (start + streamBytesPerPacket, length);

    // Each image byte is masked to seven bits, so even a stray high bit cannot break the frame.
    for (int i = start; i < end; ++i)
        out[written++] = sevenBits (image[i]);

    out[written++] = 0xF7;
    return written;
}

void makeRequest (juce::uint8* out, int deviceByte, int channelByte, int command, int value) noexcept
{
    const juce::uint8 request[requestSize] { 0xF0, manufacturer[0], manufacturer[1], manufacturer[2],
                                             sevenBits (deviceByte), sevenBits (channelByte), 0x00,
                                             sevenBits (command), sevenBits (value), 0xF7 };
    std::copy (request, request + requestSize, out);
}
} // namespace kelpo::SysExCodec
