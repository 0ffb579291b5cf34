/*
 * Checks StatusLines, which keeps one text per status port. A write replaces that text, read
 * returns it without taking it, and takeUnshown hands a text out only once, returning false when
 * nothing new has come. Texts of 64 bytes or more are dropped, and the line keeps what it had.
 * writeUntilShown holds its text until it is taken, and only the latest ordinary write waits
 * behind it.
 */
#include <gtest/gtest.h>

#include "link/StatusLines.h"

#include <string>
#include <vector>

namespace kelpo
{
TEST (StatusLines, TakeCharactersByLengthWithoutAString)
{
    // A null expected means the line should hold the first length bytes of text.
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
        // Writing "kept" and taking it first marks it as shown, so the later takeUnshown is true
        // only if the case's write replaced it.
        lines.write (synthOutput, "kept");
        juce::String shown;
        lines.takeUnshown (synthOutput, shown);

        lines.write (synthOutput, c.text.data(), c.length);
        const auto expected = c.expected != nullptr ? juce::String (c.expected) : juce::String (c.text.substr (0, c.length));
        EXPECT_EQ (lines.read (synthOutput), expected) << c.length;
        // The 64-byte write leaves the taken "kept", so this is false. The zero-length write still
        // counts as a new, empty text.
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
    // Port numbers numStatusPorts and -1 are outside the lines, for both the String and the
    // character-with-length overloads.
    lines.write (numStatusPorts, "nowhere");
    lines.write (-1, "nowhere", 7);
    // Neither stray write reached synthInput, which therefore still holds its empty start text.
    EXPECT_EQ (lines.read (synthInput), "");
}

TEST (StatusLines, AKeptTextStaysUntilTakenAndOnlyTheLatestTextBehindItFollows)
{
    enum Kind { write, keep, take };
    struct Step { Kind kind; std::string text; };
    struct Case { const char* what; std::vector<Step> steps; std::vector<juce::String> taken; };
    const std::string tooLong (64, 'x');
    // In "written behind it", the first take gives "lost". Then "b" follows, because it replaced
    // "a" while both waited.
    const Case cases[] {
        { "kept alone", { { keep, "lost" } }, { "lost" } },
        { "written behind it", { { keep, "lost" }, { write, "a" }, { write, "b" } }, { "lost", "b" } },
        { "kept over an unshown text", { { write, "a" }, { keep, "lost" } }, { "lost" } },
        { "a later kept text replaces it and what waited", { { keep, "lost 1" }, { write, "a" }, { keep, "lost 2" } }, { "lost 2" } },
        { "once taken, texts replace each other again", { { keep, "lost" }, { take, "" }, { write, "a" }, { write, "b" } }, { "lost", "b" } },
        { "a kept text too long is dropped", { { write, "before" }, { keep, tooLong } }, { "before" } },
    };

    for (const auto& c : cases)
    {
        StatusLines lines;
        std::vector<juce::String> taken;
        juce::String text;

        for (const auto& step : c.steps)
        {
            if (step.kind == write)
                lines.write (synthInput, step.text.c_str());
            else if (step.kind == keep)
                lines.writeUntilShown (synthInput, step.text);
            else if (lines.takeUnshown (synthInput, text))
                taken.push_back (text);
        }

        const auto next = lines.read (synthInput);
        const auto takenBefore = taken.size();

        // One take a timer tick; four ticks are more than any case needs.
        for (int tick = 0; tick < 4; ++tick)
            if (lines.takeUnshown (synthInput, text))
                taken.push_back (text);

        EXPECT_EQ (taken, c.taken) << c.what;

        // Reading shows what the next tick takes, and takes nothing itself.
        if (takenBefore < taken.size())
            EXPECT_EQ (next, taken[takenBefore]) << c.what;
    }
}
} // namespace kelpo
