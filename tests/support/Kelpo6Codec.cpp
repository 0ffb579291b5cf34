/*
 * Builds the test side of the synthesizer's wire format: seeded byte filling, records stamped with
 * magic, name and checksum, the screen run-length encoder, 7-bit grouping and reply framing.
 * Records and pictures are plain byte vectors, and framing splits any stream into packets and
 * packs each one through the 7-bit groups.
 */
#include "support/Kelpo6Codec.h"

#include <array>

namespace kelpo::test
{
namespace kelpo6
{
namespace
{
void putLittleEndian32 (Bytes& bytes, size_t offset, juce::uint32 value)
{
    // Writes the lowest byte first, so 0x11223344 lands as 0x44, 0x33, 0x22, 0x11.
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (juce::uint8) (value >> (8 * i));
}

void putText (Bytes& bytes, size_t offset, size_t size, const juce::String& text, char filler)
{
    const auto utf8 = text.toStdString();

    // Longer text is cut and shorter text is padded with filler; since the bytes are UTF-8, a cut
    // may split a character.
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = (juce::uint8) (i < utf8.size() ? utf8[i] : filler);
}
} // namespace

juce::uint32 crc32OfWords (const juce::uint8* data, size_t numBytes)
{
    // The table is built once, on the first call, shifting MSB first with the polynomial
    // 0x04C11DB7.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            juce::uint32 c = i << 24;

            for (int bit = 0; bit < 8; ++bit)
                c = (c << 1) ^ ((c & 0x80000000u) != 0 ? 0x04C11DB7u : 0u);

            t[i] = c;
        }

        return t;
    }();

    juce::uint32 crc = 0xFFFFFFFFu;

    // A tail shorter than four bytes is ignored, and i counts from 3 down to 0, so each
    // little-endian word enters from its most significant byte.
    for (size_t word = 0; word + 4 <= numBytes; word += 4)
        for (size_t i = 4; i-- > 0;)
            crc = (crc << 8) ^ table[(crc >> 24) ^ data[word + i]];

    return crc;
}

Bytes makeBytes (int size, juce::uint32 seed)
{
    Bytes bytes ((size_t) juce::jmax (0, size));
    // The seed is spread by a multiplicative hash; a state of zero would keep xorshift at zero
    // forever, so it becomes 1.
    auto state = seed * 2654435761u + 0x9E3779B9u;

    if (state == 0)
        state = 1;

    for (auto& b : bytes)
    {
        // xorshift32: cheap, and every byte value turns up, 0x80 and above included
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = (juce::uint8) (state >> 24);
    }

    return bytes;
}

Bytes makeRecord (juce::uint32 magic, int size, juce::uint32 seed, const juce::String& name)
{
    auto record = makeBytes (size, seed);

    // Below 24 bytes there is no room for the magic, checksum and 16-byte name, so the record
    // stays as filler.
    if (size < 24)
        return record;

    putLittleEndian32 (record, 0, magic);
    putText (record, 8, 16, name, ' ');
    putLittleEndian32 (record, 4, crc32OfWords (record.data() + 8, record.size() - 8));
    return record;
}

Bytes makePatchRecord (juce::uint32 seed)
{
    return makeRecord (patchMagic, patchSize, seed, "Sim Patch " + juce::String (seed));
}

Bytes encodeScreenRle (const Bytes& picture)
{
    static constexpr std::array<juce::uint8, 7> valueOfCode { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11 };
    constexpr juce::uint8 literal = 7, repeat = 8;

    Bytes nibbles;

    for (size_t i = 0; i < picture.size();)
    {
        const auto value = picture[i];
        size_t run = 1;

        // Runs stop at 16 because the length travels as a single nibble holding the run minus 1.
        while (run < 16 && i + run < picture.size() && picture[i + run] == value)
            ++run;

        juce::uint8 code = literal;

        // Bytes found in the value table get their index as code, and any other byte keeps code 7,
        // the literal.
        for (juce::uint8 c = 0; c < valueOfCode.size(); ++c)
            if (valueOfCode[c] == value)
                code = c;

        // A literal gives 15, run−1, high nibble, low nibble; a coded single byte gives its code;
        // a coded run gives code|8 then run−1. For example, five 0xFF bytes give 9 then 4.
        if (code == literal)
            nibbles.insert (nibbles.end(), { (juce::uint8) (literal | repeat), (juce::uint8) (run - 1),
                                             (juce::uint8) (value >> 4), (juce::uint8) (value & 0x0F) });
        else if (run == 1)
            nibbles.push_back (code);
        else
            nibbles.insert (nibbles.end(), { (juce::uint8) (code | repeat), (juce::uint8) (run - 1) });

        i += run;
    }

    // Low nibble first; a checksum needs whole words, and zero nibbles after a full
    // picture are never read.
    Bytes packed ((nibbles.size() + 7) / 8 * 4, 0);

    for (size_t j = 0; j < nibbles.size(); ++j)
        packed[j / 2] |= (juce::uint8) (nibbles[j] << (j % 2 == 0 ? 0 : 4));

    return packed;
}
void unpackGroups (const juce::uint8* begin, const juce::uint8* end, Bytes& out)
{
    while (begin < end)
    {
        const auto msb = *begin++;

        // bit 6 - j of the MSB byte is the top bit of the group's byte j
        for (int j = 0; j < 7 && begin < end; ++j)
            out.push_back ((juce::uint8) (*begin++ | ((msb << (j + 1)) & 0x80)));
    }
}

void packGroups (const juce::uint8* data, size_t size, Bytes& out)
{
    for (size_t start = 0; start < size; start += 7)
    {
        const auto count = juce::jmin ((size_t) 7, size - start);
        juce::uint8 msb = 0;

        for (size_t j = 0; j < count; ++j)
            msb |= (juce::uint8) ((data[start + j] >> 7) << (6 - j));

        out.push_back (msb);

        for (size_t j = 0; j < count; ++j)
            out.push_back ((juce::uint8) (data[start + j] & 0x7F));
    }
}
std::vector<Bytes> frameReply (int command, const Bytes& stream)
{
    const size_t perPacket = streamBytesPerPacket;
    // At least one packet is made, so an empty stream still yields a lone 'I' packet with no
    // groups.
    const auto count = juce::jmax ((size_t) 1, (stream.size() + perPacket - 1) / perPacket);
    std::vector<Bytes> packets;
    packets.reserve (count);

    for (size_t p = 0; p < count; ++p)
    {
        // With a single packet, the last-packet rule wins and it is marked 'I'.
        const juce::uint8 marker = p + 1 == count ? 'I' : (p == 0 ? 'G' : 'H');
        Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, marker, 0, 0, 0 };
        const auto start = p * perPacket;
        packGroups (stream.data() + start, juce::jmin (perPacket, stream.size() - start), packet);
        packet.push_back (0xF7);
        packets.push_back (std::move (packet));
    }

    return packets;
}
} // namespace kelpo6
} // namespace kelpo::test
