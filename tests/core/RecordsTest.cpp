/*
 * Tests of Records, the helpers for fixed-size records whose first eight bytes form a header.
 * renewHeader writes a kind's magic and a check over the record, isValid tests both against one
 * layout, and the name helpers read and write 16 bytes at offset 8.
 */
#include <gtest/gtest.h>

#include "core/Crc32.h"
#include "core/Records.h"

#include <vector>

namespace kelpo
{
namespace
{
// Fills each byte after the 8-byte header with i * 7 cut to a byte, so the body is not constant,
// then renews the header. The result is a valid record of the layout's size.
std::vector<juce::uint8> validRecord (const RecordLayout& layout)
{
    std::vector<juce::uint8> record ((size_t) layout.size);

    for (size_t i = 8; i < record.size(); ++i)
        record[i] = (juce::uint8) (i * 7);

    Records::renewHeader (record.data(), layout);
    return record;
}
} // namespace

// Each layout's header starts with its own magic byte, and a changed body byte fails the check
// until the header is renewed.
TEST (Records, HeaderMakesEachKindValid)
{
    struct Case { RecordLayout layout; juce::uint8 firstMagicByte; };
    const Case cases[] { { Records::patch, 0x6B }, { Records::pattern, 0x21 }, { Records::sequence, 0x12 } };

    for (const auto& c : cases)
    {
        auto record = validRecord (c.layout);
        EXPECT_EQ (record[0], c.firstMagicByte);
        EXPECT_TRUE (Records::isValid (record.data(), c.layout));

        record[(size_t) c.layout.size - 1] ^= 1;  // one body byte changed
        EXPECT_FALSE (Records::isValid (record.data(), c.layout));

        Records::renewHeader (record.data(), c.layout);
        EXPECT_TRUE (Records::isValid (record.data(), c.layout));
    }

    // The test expects the patch magic to read as the four characters kpa5.
    const auto patch = validRecord (Records::patch);
    EXPECT_EQ (std::string ((const char*) patch.data(), 4), "kpa5");
    EXPECT_FALSE (Records::isValid (patch.data(), Records::pattern));  // another kind's magic
}

// getPatchName reads the 16 bytes at offset 8 and shows the NUL and each 0xFF as a space, which
// keeps the length at 16.
TEST (Records, PatchNameShowsUnprintableBytesAsSpaces)
{
    std::vector<juce::uint8> record (4096, 0);
    const juce::uint8 name[16] { 'B', 'a', 's', 's', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    std::copy (name, name + 16, record.begin() + 8);

    EXPECT_EQ (Records::getPatchName (record.data()), juce::String ("Bass            "));
    EXPECT_EQ (Records::getPatchName (record.data()).length(), 16);
}

// setPatchName copies all 16 bytes, a NUL among them becoming a space, and leaves bytes 7 and 24
// on either side of the name as they were.
TEST (Records, SetPatchNameKeepsLookingPastANul)
{
    std::vector<juce::uint8> record (4096, 0xAA);
    const char name16[16] { 'L', 'e', 'a', 'd', 0, 'T', 'w', 'o', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };

    Records::setPatchName (name16, record.data());

    EXPECT_EQ (std::string ((const char*) record.data() + 8, 16), "Lead Two        ");
    EXPECT_EQ (record[7], 0xAA);   // checksum left to the caller
    EXPECT_EQ (record[24], 0xAA);
}

// nameToSixteenBytes keeps whole UTF-8 characters up to 16 bytes, pads with spaces and cuts longer
// names. A character that would not fit whole is replaced by padding.
TEST (Records, NamesBecomeSixteenBytesOfWholeCharacters)
{
    struct Case { juce::String name; std::string expected; };

    const Case cases[] {
        { "Pad", "Pad             " },
        { "A Twenty Character N", "A Twenty Charact" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9"), std::string ("Caf\xc3\xa9") + "           " },
        // 15 ASCII characters leave one byte: the two-byte character after them is dropped.
        { juce::String::fromUTF8 ("ABCDEFGHIJKLMNO\xc3\xa9"), "ABCDEFGHIJKLMNO " },
    };

    for (const auto& c : cases)
    {
        char name16[16];
        Records::nameToSixteenBytes (c.name, name16);
        EXPECT_EQ (std::string (name16, 16), c.expected) << c.name;
    }
}
} // namespace kelpo
