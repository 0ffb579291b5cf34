#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Size and magic of one of the synthesizer's record kinds. Every record starts with
    the magic (bytes 0..3), the checksum of bytes 8 to the end (bytes 4..7) and a
    16-character name (bytes 8..23), all little-endian.
*/
struct RecordLayout
{
    int size;
    juce::uint32 magic;
};

namespace Records
{
    constexpr RecordLayout patch    { 4096, 0x3561706Bu };  // "kpa5"
    constexpr RecordLayout pattern  { 2048, 0xF3559321u };
    constexpr RecordLayout sequence { 53248, 0xFE099312u };

    constexpr int checksumOffset = 4;
    constexpr int nameOffset = 8;
    constexpr int nameLength = 16;

    juce::uint32 readLittleEndian32 (const juce::uint8* bytes) noexcept;
    void writeLittleEndian32 (juce::uint8* bytes, juce::uint32 value) noexcept;

    /** True when the record's magic is that of its kind and its checksum matches. */
    bool isValid (const juce::uint8* record, const RecordLayout& layout) noexcept;

    /** Writes the kind's magic and the checksum of bytes 8 to the end. */
    void renewHeader (juce::uint8* record, const RecordLayout& layout) noexcept;

    /** The 16 name characters, each byte outside 32..126 shown as a space. */
    juce::String getPatchName (const juce::uint8* record);

    /** Copies the printable bytes of name16 (16 bytes) into the name field; every other
        byte, a NUL included, leaves a space. Magic and checksum are left to the caller. */
    void setPatchName (const char* name16, juce::uint8* record) noexcept;

    /** Fills a 16-byte area with spaces and writes the first characters of the name as
        UTF-8 into it, whole characters only, as many as fit. */
    void nameToSixteenBytes (const juce::String& name, char* name16) noexcept;
} // namespace Records
} // namespace kelpo
