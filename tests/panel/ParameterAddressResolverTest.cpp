/*
 * Checks ParameterAddressResolver::resolve. A shared Edit-tab record (module -1) is addressed from
 * the active module, the chosen global LFO or the chosen envelope, while a fixed record keeps its
 * own module and parameter. The message is four bytes: module, parameter, then the value as 7-bit
 * high and low bytes, offset by 8192 unless the record is unsignedWire. resolve takes the choices
 * by reference. The LFO and EG choice combos update them before sending, the envelope toggles
 * rewrite the stored flags byte, and every other record must leave them as they were.
 */
#include <gtest/gtest.h>

#include "panel/ParameterAddressResolver.h"

#include <array>
#include <string>

// Where each record of the Edit tab goes when it is sent, resolved from the active module,
// the chosen global LFO and the chosen envelope.

namespace kelpo
{
namespace
{
using R = ParameterAddressResolver;
constexpr int main = mainSlider, second = secondSlider, combo = firstCombo, toggle = PanelParameterRole::toggle, combo2 = secondCombo;
// The EG choice the tests use for the module's own envelope; choices 4 and 200 resolve the same
// way.
constexpr int moduleEg = 255;

PanelEditChoices choicesWith (juce::uint8 lfo, juce::uint8 eg, std::array<juce::uint8, 5> flags = {})
{
    PanelEditChoices c;
    c.lfoChoice = lfo;
    c.egChoice = eg;
    c.egModeFlags = flags;
    return c;
}

// Builds a shared record: module -1, with the parameter number the active module would use for it.
R::Record shared (int control, int role, int ownParameter, int value)
{
    R::Record record;
    record.controlNumber = control;
    record.role = role;
    record.moduleNumber = -1;
    record.parameterNumber = ownParameter;
    record.value = value;
    return record;
}

// Prints a message so a failing comparison shows all four bytes.
std::string bytesOf (const std::array<juce::uint8, 4>& m)
{
    return "[" + std::to_string (m[0]) + "," + std::to_string (m[1]) + "," + std::to_string (m[2]) + "," + std::to_string (m[3]) + "]";
}

TEST (ParameterAddressResolver, EveryRecordOfTheSharedControlsGoesToItsAddress)
{
    struct Case
    {
        int control, role, ownParameter;
        juce::uint8 lfo, eg;
        int module, parameter;   // expected; -1 = the active module
    };

    // Global LFO parameters on module 0 are 76 + choice for control 45's toggle and main, 80 +
    // choice for its combo, 4 + choice for 46's knob and combo, and 72 + choice for its combo2.
    // Global EG ones are 12, 88, 20, 104, 28, 36 and 44 plus the choice, for delay, delay combo,
    // attack, attack combo, decay, sustain and release. A choice of 4, 200 or 255 keeps the active
    // module and the record's own number.
    const Case cases[] {
        // The chosen global LFO.
        { 45, combo,  1,  2, moduleEg, 0, 82 },  { 45, toggle, 87, 2, moduleEg, 0, 78 },
        { 45, main,   1,  2, moduleEg, 0, 78 },  { 45, combo,  1,  0, 1,        0, 80 },
        { 46, main,   1,  1, moduleEg, 0, 5 },   { 46, combo,  25, 3, moduleEg, 0, 7 },
        { 46, combo2, 86, 0, moduleEg, 0, 72 },  { 46, combo2, 86, 3, 2,        0, 75 },
        // The active module's own records.
        { 47, main,  20, 1, 0, -1, 20 },  { 47, combo, 80, 1, 0, -1, 80 },
        { 39, main,  55, 0, 0, -1, 55 },  { 39, second, 56, 0, 0, -1, 56 }, { 39, combo, 115, 0, 0, -1, 115 },
        { 44, main,  45, 0, 0, -1, 45 },  { 44, second, 46, 0, 0, -1, 46 }, { 44, combo, 105, 0, 0, -1, 105 },
        { 48, combo, 85, 0, 0, -1, 85 },  { 48, toggle, 87, 0, 0, -1, 87 },
        { 49, main,  25, 0, 0, -1, 25 },  { 49, combo, 86, 0, 0, -1, 86 },
        { 50, main,  26, 0, 0, -1, 26 },  { 50, combo, 88, 0, 0, -1, 88 },
        { 56, main,  5,  0, 2, -1, 5 },
        // The envelope: a global one for a choice of 0..3, the module's own above.
        { 51, main,  10, 0, 0, 0, 12 },   { 51, main,  10, 0, 3, 0, 15 },   { 51, main,  10, 0, 4, -1, 10 }, { 51, main,  10, 0, moduleEg, -1, 10 },
        { 51, combo, 71, 0, 0, 0, 88 },   { 51, combo, 71, 0, 3, 0, 91 },   { 51, combo, 71, 0, moduleEg, -1, 71 },
        { 52, main,  11, 0, 0, 0, 20 },   { 52, main,  11, 0, 2, 0, 22 },   { 52, main,  11, 0, moduleEg, -1, 11 },
        { 52, combo, 75, 0, 1, 0, 105 },  { 52, combo, 75, 0, 3, 0, 107 },  { 52, combo, 75, 0, 4, -1, 75 },
        { 53, main,  12, 0, 0, 0, 28 },   { 53, main,  12, 0, 3, 0, 31 },   { 53, main,  12, 0, moduleEg, -1, 12 },
        { 54, main,  13, 0, 1, 0, 37 },   { 54, main,  13, 0, 3, 0, 39 },   { 54, main,  13, 0, 200, -1, 13 },
        { 55, main,  14, 0, 0, 0, 44 },   { 55, main,  14, 0, 1, 0, 45 },   { 55, main,  14, 0, moduleEg, -1, 14 },
        // Roles the table does not name keep the active module and their own number.
        { 51, toggle, 9, 0, 0, -1, 9 },   { 55, combo, 33, 0, 0, -1, 33 },  { 46, second, 3, 0, 0, -1, 3 },
    };

    constexpr int activeModule = 24;

    for (const auto& c : cases)
    {
        auto choices = choicesWith (c.lfo, c.eg);
        const auto resolved = R::resolve (shared (c.control, c.role, c.ownParameter, 100), activeModule, choices);
        const auto where = "control " + std::to_string (c.control) + " role " + std::to_string (c.role)
                         + " lfo " + std::to_string (c.lfo) + " eg " + std::to_string (c.eg);

        EXPECT_TRUE (resolved.send) << where;
        EXPECT_EQ (resolved.moduleNumber, c.module < 0 ? activeModule : c.module) << where;
        EXPECT_EQ (resolved.parameterNumber, c.parameter) << where;
        EXPECT_EQ (resolved.value, 100) << where;
        // The first two message bytes are the resolved module and parameter.
        EXPECT_EQ (resolved.message[0], resolved.moduleNumber) << where;
        EXPECT_EQ (resolved.message[1], resolved.parameterNumber) << where;
    }
}

TEST (ParameterAddressResolver, SendsTheBytesOfTheResolvedAddress)
{
    struct Case
    {
        const char* what;
        R::Record record;
        int activeModule;
        PanelEditChoices choices;
        std::array<juce::uint8, 4> message;
    };

    // Fixed records carry their own module and parameter, which resolve keeps whatever the active
    // module and choices are.
    auto fixed = [] (int control, int role, int module, int parameter, int value, bool unsignedWire)
    {
        R::Record record;
        record.controlNumber = control;
        record.role = role;
        record.fixedAddress = true;
        record.unsignedWire = unsignedWire;
        record.moduleNumber = module;
        record.parameterNumber = parameter;
        record.value = value;
        return record;
    };

    // Value bytes are (value + 8192) / 128 and % 128 unless unsignedWire. 1000 gives 9192, sent as
    // 71, 104, and -5 gives 8187, sent as 63, 123. -4095 gives 32, 1, and the unsigned pitch 6000
    // goes as 46, 112.
    const Case cases[] {
        { "EG attack, EG3",                    shared (52, main, 11, 1000), 7,  choicesWith (0, 2),        { 0, 22, 71, 104 } },
        { "EG attack, the module's envelope",  shared (52, main, 11, 1000), 24, choicesWith (0, moduleEg), { 24, 11, 71, 104 } },
        { "clock sync 1/16 on LFO4",           shared (46, combo, 25, -5),  1,  choicesWith (3, moduleEg), { 0, 7, 63, 123 } },
        { "lowest signed value",               shared (47, main, 20, -4095), 9, choicesWith (0, moduleEg), { 9, 20, 32, 1 } },
        { "a fixed knob ignores the choices",  fixed (24, main, 24, 1, 4095, false), 3, choicesWith (2, 1), { 24, 1, 95, 127 } },
        { "a pitch travels unshifted",         fixed (3, main, 3, 1, 6000, true),    1, choicesWith (0, 0), { 3, 1, 46, 112 } },
        { "a fixed combo",                     fixed (3, combo2, 3, 65, 4, false),   5, choicesWith (0, 0), { 3, 65, 64, 4 } },
        { "module 35's combo",                 fixed (33, combo, 35, 64, 6, false),  5, choicesWith (0, 0), { 35, 64, 64, 6 } },
    };

    for (const auto& c : cases)
    {
        auto choices = c.choices;
        const auto resolved = R::resolve (c.record, c.activeModule, choices);
        EXPECT_TRUE (resolved.send) << c.what;
        EXPECT_EQ (bytesOf (resolved.message), bytesOf (c.message)) << c.what;
        // None of these records may change the choices resolve receives by reference.
        EXPECT_EQ (choices, c.choices) << c.what << ": no choice changes";
    }
}

TEST (ParameterAddressResolver, TheChoiceCombosSetTheChoiceBeforeTheySend)
{
    {
        auto choices = choicesWith (0, moduleEg);
        // Control 56's combo sets the EG choice to its value before the message leaves, and the
        // message itself goes to the active module's parameter 70.
        const auto resolved = R::resolve (shared (56, combo, 70, 4), 5, choices);
        EXPECT_EQ (bytesOf (resolved.message), bytesOf ({ 5, 70, 64, 4 }));
        EXPECT_EQ (choices.egChoice, 4);

        // 4 now means the module's own envelope.
        EXPECT_EQ (bytesOf (R::resolve (shared (55, main, 14, 0), 5, choices).message), bytesOf ({ 5, 14, 64, 0 }));
    }

    {
        auto choices = choicesWith (0, moduleEg);
        // Choice 1 makes the next release record go to EG2's 44 + 1 = 45 on module 0.
        R::resolve (shared (56, combo, 70, 1), 5, choices);
        EXPECT_EQ (choices.egChoice, 1);
        EXPECT_EQ (bytesOf (R::resolve (shared (55, main, 14, 0), 5, choices).message), bytesOf ({ 0, 45, 64, 0 }));
    }

    {
        auto choices = choicesWith (0, 3);
        // Control 47's combo sets the LFO choice and leaves the EG choice, so the next LFO trigger
        // goes to 72 + 2 = 74.
        const auto resolved = R::resolve (shared (47, combo, 80, 2), 12, choices);
        EXPECT_EQ (bytesOf (resolved.message), bytesOf ({ 12, 80, 64, 2 }));
        EXPECT_EQ (choices.lfoChoice, 2);
        EXPECT_EQ (choices.egChoice, 3);
        EXPECT_EQ (bytesOf (R::resolve (shared (46, combo2, 86, 1), 12, choices).message), bytesOf ({ 0, 74, 64, 1 }));
    }

    // The other records of those controls change no choice.
    for (const auto& record : { shared (47, main, 20, 3), shared (56, main, 5, 3) })
    {
        // Choices 1 and 2 differ from the records' value 3, so a wrongly applied choice would
        // show.
        auto choices = choicesWith (1, 2);
        R::resolve (record, 8, choices);
        EXPECT_EQ (choices, choicesWith (1, 2)) << "control " << record.controlNumber;
    }
}

TEST (ParameterAddressResolver, AnEnvelopeToggleSendsTheWholeFlagsByte)
{
    struct Case
    {
        const char* what;
        int control;
        int toggleValue;
        juce::uint8 eg;
        std::array<juce::uint8, 5> flagsBefore;
        std::array<juce::uint8, 4> message;
        std::array<juce::uint8, 5> flagsAfter;
    };

    // Repeat (53) is bit value 2 and restart (54) bit value 1. The toggle sets or clears its bit
    // in the chosen EG's entry and sends the whole byte: EG2's 1 with repeat on becomes 3, sent to
    // 96 + 1 = 97. For a choice above 3, entry 4 and the record's own parameter 72 on module 17
    // serve the module's envelope. Any nonzero toggle value counts as on.
    const Case cases[] {
        { "repeat on, EG2 restarting",    53, 1, 1, { 0, 1, 0, 0, 0 }, { 0, 97, 64, 3 },  { 0, 3, 0, 0, 0 } },
        { "repeat on, EG1 clear",         53, 1, 0, { 0, 3, 3, 3, 3 }, { 0, 96, 64, 2 },  { 2, 3, 3, 3, 3 } },
        { "repeat off keeps restart",     53, 0, 2, { 0, 0, 3, 0, 0 }, { 0, 98, 64, 1 },  { 0, 0, 1, 0, 0 } },
        { "repeat off, nothing left",     53, 0, 3, { 1, 1, 1, 2, 1 }, { 0, 99, 64, 0 },  { 1, 1, 1, 0, 1 } },
        { "restart on keeps repeat",      54, 1, 0, { 2, 0, 0, 0, 0 }, { 0, 96, 64, 3 },  { 3, 0, 0, 0, 0 } },
        { "restart on, EG4 clear",        54, 1, 3, { 0, 0, 0, 0, 2 }, { 0, 99, 64, 1 },  { 0, 0, 0, 1, 2 } },
        { "restart off keeps repeat",     54, 0, 1, { 0, 3, 0, 0, 0 }, { 0, 97, 64, 2 },  { 0, 2, 0, 0, 0 } },
        { "restart off, nothing left",    54, 0, 0, { 1, 0, 0, 0, 0 }, { 0, 96, 64, 0 },  { 0, 0, 0, 0, 0 } },
        { "module envelope repeat",       53, 1, moduleEg, { 1, 1, 1, 1, 1 }, { 17, 72, 64, 3 }, { 1, 1, 1, 1, 3 } },
        { "module envelope restart off",  54, 0, 4,        { 3, 3, 3, 3, 3 }, { 17, 72, 64, 2 }, { 3, 3, 3, 3, 2 } },
        { "a loaded toggle of 2 is on",   53, 2, 0, { 1, 0, 0, 0, 0 }, { 0, 96, 64, 3 },  { 3, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        auto choices = choicesWith (0, c.eg, c.flagsBefore);
        const auto resolved = R::resolve (shared (c.control, toggle, 72, c.toggleValue), 17, choices);
        EXPECT_EQ (bytesOf (resolved.message), bytesOf (c.message)) << c.what;
        // resolved.value is the new flags byte, not the toggle's value.
        EXPECT_EQ (resolved.value, c.message[3]) << c.what;
        EXPECT_EQ (choices.egModeFlags, c.flagsAfter) << c.what;
        EXPECT_EQ (choices.egChoice, c.eg) << c.what;
    }
}

TEST (ParameterAddressResolver, AnLfoChoiceFromBeyondThePanelSendsNothingFromItsControls)
{
    // A foreign patch may hold an LFO choice above 3; controls 45 and 46 then address no LFO.
    const R::Record records[] {
        shared (45, combo, 1, 3), shared (45, toggle, 87, 1), shared (45, main, 1, 0),
        shared (46, main, 1, 2000), shared (46, combo, 25, -5), shared (46, combo2, 86, 2),
    };

    // For each LFO choice above 3, every record of controls 45 and 46 sends nothing and leaves the
    // choices, flags included, as they were.
    for (const juce::uint8 lfo : { 4, 7, 200, 255 })
    {
        for (const auto& record : records)
        {
            auto choices = choicesWith (lfo, 1, { 1, 2, 3, 1, 2 });
            const auto resolved = R::resolve (record, 6, choices);
            EXPECT_FALSE (resolved.send) << "control " << record.controlNumber << " role " << record.role << " lfo " << (int) lfo;
            EXPECT_EQ (choices, choicesWith (lfo, 1, { 1, 2, 3, 1, 2 }));
        }

        // The module's own controls still send.
        auto choices = choicesWith (lfo, 1);
        EXPECT_TRUE (R::resolve (shared (47, main, 20, 5), 6, choices).send);
        EXPECT_TRUE (R::resolve (shared (49, main, 25, 5), 6, choices).send);
    }
}
} // namespace
} // namespace kelpo
