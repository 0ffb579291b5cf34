#include <gtest/gtest.h>

#include "core/PatchLayout.h"

#include <climits>
#include <string>
#include <vector>

// The width and sign of every field, as the synthesizer stores it, typed out here: a field
// read with the wrong sign shows a clock division as a huge frequency, or a long delay as
// a negative one.

namespace kelpo
{
namespace
{
using FT = PatchLayout::FieldType;

struct FieldCase
{
    int parameter;
    int offset;   // in the module block, or in the record for the globals
    FT type;
};

const FieldCase moduleCases[] {
    { 1, 0, FT::int32 },    { 10, 4, FT::uint16 },  { 13, 6, FT::uint16 },
    { 11, 8, FT::int32 },   { 12, 12, FT::int32 },  { 14, 16, FT::int32 },
    { 71, 20, FT::uint8 },  { 75, 21, FT::uint8 },  { 72, 22, FT::uint8 },
    { 70, 28, FT::uint8 },  { 5, 30, FT::int16 },   { 80, 44, FT::uint8 },   { 20, 46, FT::int16 },
    { 86, 48, FT::uint8 },  { 85, 49, FT::uint8 },  { 25, 50, FT::int16 },   { 26, 52, FT::int16 },
    { 88, 54, FT::uint8 },  { 87, 55, FT::uint8 },  { 64, 56, FT::uint8 },   { 65, 57, FT::uint8 },
    { 115, 60, FT::uint8 }, { 55, 62, FT::int16 },  { 56, 64, FT::int16 },
    { 110, 66, FT::uint8 }, { 50, 68, FT::int16 },  { 51, 70, FT::int16 },
    { 90, 72, FT::uint8 },  { 30, 74, FT::int16 },  { 31, 76, FT::int16 },
    { 95, 78, FT::uint8 },  { 35, 80, FT::int16 },  { 36, 82, FT::int16 },
    { 100, 84, FT::uint8 }, { 40, 86, FT::int16 },  { 41, 88, FT::int16 },
    { 105, 90, FT::uint8 }, { 45, 92, FT::int16 },  { 46, 94, FT::int16 },
};

std::vector<FieldCase> globalCases()
{
    std::vector<FieldCase> cases;

    for (int x = 0; x < 4; ++x)
    {
        const auto lfo = 44 + 8 * x, eg = 76 + 20 * x;
        cases.insert (cases.end(), { { 72 + x, lfo, FT::uint8 }, { 80 + x, lfo + 1, FT::uint8 },
                                     { 4 + x, lfo + 2, FT::int16 }, { 76 + x, lfo + 5, FT::uint8 },
                                     { 12 + x, eg, FT::uint16 }, { 36 + x, eg + 2, FT::uint16 },
                                     { 20 + x, eg + 4, FT::int32 }, { 28 + x, eg + 8, FT::int32 }, { 44 + x, eg + 12, FT::int32 },
                                     { 88 + x, eg + 16, FT::uint8 }, { 104 + x, eg + 17, FT::uint8 }, { 96 + x, eg + 18, FT::uint8 } });
    }

    return cases;
}

const char* nameOf (FT type)
{
    switch (type)
    {
        case FT::uint8:  return "uint8";
        case FT::uint16: return "uint16";
        case FT::int16:  return "int16";
        case FT::int32:  return "int32";
    }

    return "?";
}

void expectField (const PatchLayout::Field* field, const FieldCase& c, const std::string& where)
{
    ASSERT_NE (field, nullptr) << where;
    EXPECT_EQ (field->offset, c.offset) << where;
    EXPECT_STREQ (nameOf (field->type), nameOf (c.type)) << where;
}

TEST (PatchLayout, EveryFieldHasTheSynthesizersWidthAndSign)
{
    for (const auto& c : moduleCases)
        expectField (PatchLayout::findModuleField (c.parameter), c, "module parameter " + std::to_string (c.parameter));

    for (const auto& c : globalCases())
        expectField (PatchLayout::findGlobalField (c.parameter), c, "global parameter " + std::to_string (c.parameter));
}

TEST (PatchLayout, FieldsReadWithTheirSign)
{
    const juce::uint8 allOnes[4] { 0xFF, 0xFF, 0xFF, 0xFF };
    const juce::uint8 division[4] { 0xF4, 0xFF, 0, 0 };   // -12 in 16 bits

    EXPECT_EQ (PatchLayout::readField (allOnes, FT::uint8), 255);
    EXPECT_EQ (PatchLayout::readField (allOnes, FT::uint16), 65535);
    EXPECT_EQ (PatchLayout::readField (allOnes, FT::int16), -1);
    EXPECT_EQ (PatchLayout::readField (allOnes, FT::int32), -1);

    // The module LFO frequency holds a clock division as a negative number.
    const auto* frequency = PatchLayout::findModuleField (25);
    ASSERT_NE (frequency, nullptr);
    EXPECT_EQ (PatchLayout::readField (division, frequency->type), -12);
}
} // namespace
//==============================================================================
// The envelope times: one control value stands for a stored time, on the Edit tab's knob
// and in the host parameter alike.

TEST (PatchLayoutEnvelopeTime, EveryTimeAValueGivesComesBackThroughTheHighestValueGivingIt)
{
    std::vector<std::string> failures;

    for (int value = 0; value <= 4095; ++value)
    {
        const auto time = PatchLayout::envelopeTimeFromValue (value);
        const auto shown = PatchLayout::envelopeValueFromTime (time);
        const auto nextTime = shown < 4095 ? PatchLayout::envelopeTimeFromValue (shown + 1) : -1;

        if (PatchLayout::envelopeTimeFromValue (shown) != time || shown < value || nextTime >= time)
            failures.push_back ("value " + std::to_string (value) + ": time " + std::to_string (time) + " shows as "
                                + std::to_string (shown) + ", whose time is " + std::to_string (PatchLayout::envelopeTimeFromValue (shown)));
    }

    EXPECT_TRUE (failures.empty()) << failures.size() << " values, the first: " << failures.front();
}

TEST (PatchLayoutEnvelopeTime, StoredTimesShowAsTheirControlValues)
{
    struct Case { int time, value; };
    const Case cases[] {
        { 312076, 0 }, { 312075, 0 }, { 311286, 1 }, { 115027, 394 }, { 24780, 1000 }, { 1742, 2048 },
        // A logarithm in single precision shows these one lower, at a value of another time.
        { 298922, 17 }, { 294413, 23 }, { 271489, 55 }, { 164825, 252 }, { 134249, 333 },
        // Short times, which many values give: the highest of them.
        { 200, 2902 }, { 152, 3010 }, { 151, 3013 }, { 100, 3176 }, { 50, 3449 }, { 20, 3811 },
        { 13, 3981 }, { 12, 4013 }, { 11, 4047 }, { 10, 4085 }, { 9, 4095 },
        // Times no value gives: the value of the next longer time.
        { 100000, 449 }, { 33669, 878 }, { 4973, 1633 }, { 5000, 1631 },
        { 312077, 0 }, { INT_MAX, 0 }, { 8, 4095 }, { 1, 4095 }, { 0, 4095 }, { -1, 4095 }, { INT_MIN, 4095 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchLayout::envelopeValueFromTime (c.time), c.value) << "time " << c.time;
}
} // namespace kelpo
