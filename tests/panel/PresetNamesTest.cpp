/*
 * Checks the preset-name helpers: the list entry text built from a zero-based index, a name and a
 * modified flag, the fixed-size rename buffer filled from a string, and the text read back from
 * such a buffer.
 */
#include <gtest/gtest.h>

#include "panel/PresetNames.h"

#include <cstring>

namespace kelpo
{
// The index is zero-based, shown plus one and padded to two digits, so 0 gives [01] and 49 gives
// [50]. A modified preset gets a leading star. The name follows after one space unchanged,
// trailing spaces and an empty name included.
TEST (PresetNames, EntriesCarryTheTwoDigitNumberAndAStarWhenModified)
{
    struct Case { int index; const char* name; bool modified; const char* text; };
    const Case cases[] {
        { 6, "Bass One        ", false, "[07] Bass One        " },
        { 11, "Lead", true, "*[12] Lead" },
        { 2, "Pad", false, "[03] Pad" },
        { 0, "", false, "[01] " },
        { 8, "x", false, "[09] x" },
        { 9, "x", false, "[10] x" },
        { 49, "Last", true, "*[50] Last" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetNames::entryText (c.index, c.name, c.modified), juce::String (c.text)) << c.index;
}

// Every case here holds 17 bytes. These are up to sixteen bytes of UTF-8, a NUL right after them,
// then spaces to the end. A longer name is cut at sixteen bytes, but never inside a multi-byte
// character, so five three-byte characters take 15 bytes, then the NUL, then one space.
TEST (PresetNames, TheRenameBufferIsSpacesTheNameAsUtf8AndANul)
{
    struct Case { const char* what; juce::String text; const char* buffer; int numBytes; };
    const Case cases[] {
        { "a short name: NUL, then the spaces", "Bass", "Bass\0            ", 17 },
        { "exactly sixteen", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP\0", 17 },
        { "longer: the first sixteen", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP\0", 17 },
        { "empty", "", "\0                ", 17 },
        // Three bytes each: five fit in 16 bytes, a sixth does not.
        { "whole characters only", juce::String::fromUTF8 ("\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"),
          "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\0 ", 17 },
    };

    for (const auto& c : cases)
    {
        char buffer[PresetNames::renameBufferSize];
        // Filling with 'x' first makes any byte that fillRenameBuffer leaves unwritten show up as
        // a mismatch.
        std::memset (buffer, 'x', sizeof (buffer));
        PresetNames::fillRenameBuffer (c.text, buffer);
        // Only numBytes are compared, so the literal's own terminating NUL, one byte further on,
        // plays no part.
        EXPECT_EQ (std::memcmp (buffer, c.buffer, (size_t) c.numBytes), 0) << c.what;
    }
}

// nameAsStored reads only the first sixteen bytes, turning the NUL and every non-printable byte
// into a space.
TEST (PresetNames, TheStoredNameShowsEveryByteThatIsNotPrintableAsASpace)
{
    char buffer[PresetNames::renameBufferSize];
    PresetNames::fillRenameBuffer ("Bass", buffer);
    EXPECT_EQ (PresetNames::nameAsStored (buffer), "Bass            ");

    // Three letters, the two bytes of the accented letter, the NUL and ten padding spaces make
    // sixteen bytes, read back as "Caf" and thirteen spaces.
    PresetNames::fillRenameBuffer (juce::String::fromUTF8 ("Caf\xc3\xa9"), buffer);
    EXPECT_EQ (PresetNames::nameAsStored (buffer), "Caf             ");
}
} // namespace kelpo
