/*
 * Reads and writes the fixed header and the 16-byte name field of the synthesizer's records held
 * in raw byte arrays, with no state of its own. The caller passes a record at least as long as its
 * layout's size, or at least 24 bytes for the name functions.
 */
#include "core/Records.h"

#include "core/Crc32.h"

namespace kelpo::Records
{
namespace
{
bool isPrintable (juce::uint8 c) noexcept { return c >= 32 && c <= 126; }
} // namespace

juce::uint32 readLittleEndian32 (const juce::uint8* bytes) noexcept
{
    // Byte 0 is the lowest, so bytes 01 02 03 04 read as 0x04030201.
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8)
         | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
}

void writeLittleEndian32 (juce::uint8* bytes, juce::uint32 value) noexcept
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

bool isValid (const juce::uint8* record, const RecordLayout& layout) noexcept
{
    // The checksum covers bytes 8 to the end and not the header, so for a patch it runs over 4096
    // - 8 = 4088 bytes. A wrong magic ends the check before any checksum is computed.
    return readLittleEndian32 (record) == layout.magic
        && readLittleEndian32 (record + checksumOffset) == crc32OfWords (record + nameOffset, layout.size - nameOffset);
}

void renewHeader (juce::uint8* record, const RecordLayout& layout) noexcept
{
    writeLittleEndian32 (record, layout.magic);
    writeLittleEndian32 (record + checksumOffset, crc32OfWords (record + nameOffset, layout.size - nameOffset));
}

juce::String getPatchName (const juce::uint8* record)
{
    char text[nameLength + 1];

    for (int i = 0; i < nameLength; ++i)
    {
        const auto c = record[nameOffset + i];
        text[i] = isPrintable (c) ? (char) c : ' ';
    }

    text[nameLength] = 0;
    return juce::String (text);
}

void setPatchName (const char* name16, juce::uint8* record) noexcept
{
    for (int i = 0; i < nameLength; ++i)
    {
        const auto c = (juce::uint8) name16[i];
        record[nameOffset + i] = isPrintable (c) ? c : (juce::uint8) ' ';
    }
}

void nameToSixteenBytes (const juce::String& name, char* name16) noexcept
{
    std::fill (name16, name16 + nameLength, ' ');

    int used = 0;
    auto text = name.getCharPointer();

    for (int characters = 0; characters < nameLength && ! text.isEmpty(); ++characters)
    {
        char encoded[8] {};
        const auto numBytes = (int) juce::CharPointer_UTF8::getBytesRequiredFor (*text);

        // Only whole characters are written: with 15 bytes used, a two-byte é would need 17, so
        // the loop stops and the last byte stays a space.
        if (used + numBytes > nameLength)
            break;

        juce::CharPointer_UTF8 out (encoded);
        out.write (*text);
        std::copy (encoded, encoded + numBytes, name16 + used);
        used += numBytes;
        ++text;
    }
}
} // namespace kelpo::Records
