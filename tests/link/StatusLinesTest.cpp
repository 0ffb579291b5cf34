#include <gtest/gtest.h>

#include "link/StatusLines.h"

#include <string>

namespace kelpo
{
TEST (StatusLines, TakeCharactersByLengthWithoutAString)
{
    struct Case { std::string text; size_t length; const char* expected; };
    const std::string sixtyFour (64, 'x');
    const Case cases[] {
        { " 63 1 40 0 from DAWgarbage", 19, " 63 1 40 0 from DAW" },   // only the given bytes
        { sixtyFour, 63, nullptr },                                // 63 bytes fit
        { sixtyFour, 64, "kept" },                                 // 64 are dropped
        { "", 0, "" },
    };

    for (const auto& c : cases)
    {
        StatusLines lines;
        lines.write (synthOutput, "kept");
        juce::String shown;
        lines.takeUnshown (synthOutput, shown);

        lines.write (synthOutput, c.text.data(), c.length);
        const auto expected = c.expected != nullptr ? juce::String (c.expected) : juce::String (c.text.substr (0, c.length));
        EXPECT_EQ (lines.read (synthOutput), expected) << c.length;
        EXPECT_EQ (lines.takeUnshown (synthOutput, shown), expected != "kept") << c.length;
    }
}

TEST (StatusLines, TextsAndCharactersAreTheSameLine)
{
    StatusLines lines;
    lines.write (dawInput, juce::String ("from a String"));
    EXPECT_EQ (lines.read (dawInput), "from a String");
    lines.write (dawInput, "from characters");
    EXPECT_EQ (lines.read (dawInput), "from characters");
    lines.write (dawInput, juce::String (juce::String::repeatedString ("y", 64)));
    EXPECT_EQ (lines.read (dawInput), "from characters");
    lines.write (numStatusPorts, "nowhere");
    lines.write (-1, "nowhere", 7);
    EXPECT_EQ (lines.read (synthInput), "");
}
} // namespace kelpo
