/*
 * Checks PanelParameter on its own and on the records of a built panel. The wire test sets a value
 * and reads back the wire value and its two 7-bit halves, with a signed record offset by 8192 and
 * an unsigned one sent unchanged. The address test checks the bounds, default and coarse step that
 * setAddress derives from role, control, module and parameter. The PanelSetValue fixture builds
 * every control and calls setValue on a control's record by role. It then checks the value kept,
 * the widget that value drives, and that nothing reached the owner.
 */
#include <gtest/gtest.h>

#include "panel/PanelControl.h"
#include "panel/PanelParameter.h"
#include "support/RecordingPanelOwner.h"

namespace kelpo
{
TEST (PanelParameterWire, FollowsTheValueWithTheOffsetOrWithout)
{
    struct Case
    {
        int value;
        bool unsignedWire;
        int wire, msb, lsb;
    };

    // msb is wire / 128 and lsb is wire % 128. For example, 1000 signed gives 9192 = 71 * 128 +
    // 104, and -4095 gives 4097 = 32 * 128 + 1.
    const Case cases[] {
        { -4095, false, 4097, 32, 1 },
        { -33, false, 8159, 63, 95 },
        { 0, false, 8192, 64, 0 },
        { 1000, false, 9192, 71, 104 },
        { 4095, false, 12287, 95, 127 },
        { 0, true, 0, 0, 0 },
        { 6000, true, 6000, 46, 112 },
        { 12000, true, 12000, 93, 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.unsignedWire ? " unsigned" : " signed"));
        PanelParameter p;
        // The range -4095..12000 covers both the signed and unsigned cases, so no case in this
        // table is clamped.
        p.minValue = -4095;
        p.maxValue = 12000;
        p.unsignedWire = c.unsignedWire;
        p.setValue (c.value);
        EXPECT_EQ (p.value, c.value);
        EXPECT_EQ (p.wireValue, c.wire);
        EXPECT_EQ ((int) p.wireMsb, c.msb);
        EXPECT_EQ ((int) p.wireLsb, c.lsb);
    }
}

TEST (PanelParameterAddress, DerivesBoundsDefaultAndStep)
{
    struct Case
    {
        int role, control, module, parameter;
        int min, max, defaultValue, step;
    };

    // Every control here from 39 up expects a coarse step of 75. Control 41's knobs span
    // -4095..4095, control 46's combo bottoms out at -33, and controls 52 and 55 default to 4095.
    const Case cases[] {
        { firstCombo, 46, 0, 25, -33, 4095, 0, 75 },
        { firstCombo, 47, 0, 80, 0, 4095, 0, 75 },
        { mainSlider, 41, -1, 30, -4095, 4095, 0, 75 },
        { secondSlider, 41, -1, 31, -4095, 4095, 0, 75 },
        { mainSlider, 52, -1, 11, 0, 4095, 4095, 75 },
        { mainSlider, 55, -1, 14, 0, 4095, 4095, 75 },
        { mainSlider, 51, -1, 10, 0, 4095, 0, 75 },
        { mainSlider, 10, 10, 1, 0, 4095, 0, 100 },
        { secondCombo, 3, 3, 65, 0, 4095, 0, 1 },
        { firstCombo, 24, 24, 64, 0, 4095, 0, 1 },
        { firstCombo, 56, -1, 70, 0, 4095, 0, 75 },  // the combo set-up makes its step 1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " role " + juce::String (c.role));
        PanelParameter p;
        p.role = c.role;
        p.setAddress (c.control, c.module, c.parameter);
        EXPECT_EQ (p.controlNumber, c.control);
        EXPECT_EQ (p.moduleNumber, c.module);
        EXPECT_EQ (p.parameterNumber, c.parameter);
        EXPECT_EQ (p.minValue, c.min);
        EXPECT_EQ (p.maxValue, c.max);
        EXPECT_EQ (p.defaultValue, c.defaultValue);
        EXPECT_EQ (p.coarseStep, c.step);
    }
}

//==============================================================================
/** setValue on the records of a built panel: what each widget shows. */
class PanelSetValue : public ::testing::Test
{
protected:
    void SetUp() override { owner.buildAllControls(); }

    PanelControl& control (int n) { return *owner.control (n); }
    PanelParameter& record (int n, int role) { return control (n).parameters[role]; }

    test::RecordingPanelOwner owner;
};

TEST_F (PanelSetValue, ComboRecordsShowTheirItem)
{
    struct Case
    {
        int control, role, value;
        int storedValue, shownId;
        const char* shownText;
    };

    // Values clamp into the item range, and for control 3 the shown id is the kept value plus one:
    // 99 keeps 6 and shows id 7, and -5 keeps 0 and shows id 1. Control 46 keeps a negative value
    // down to -33, with -n showing id n + 1, while 0 and 12 both show OFF. Control 56 keeps 0..4,
    // with 4 shown at id 1.
    const Case cases[] {
        { 3, secondCombo, 4, 4, 5, "HI" },
        { 3, secondCombo, 99, 6, 7, "LOW" },
        { 3, secondCombo, -5, 0, 1, "LST" },
        { 3, firstCombo, 3, 3, 4, "S:2+3" },
        // the clock-sync divisions are negative frequencies
        { 46, firstCombo, 0, 0, 1, "OFF" },
        { 46, firstCombo, 12, 12, 1, "OFF" },
        { 46, firstCombo, -1, -1, 2, "1/32." },
        { 46, firstCombo, -5, -5, 6, "1/16" },
        { 46, firstCombo, -12, -12, 13, "1/4t" },
        { 46, firstCombo, -33, -33, 34, "32t" },
        { 46, firstCombo, -40, -33, 34, "32t" },
        // the EG choice holds the synthesizer's value: 0..3 global EG1..EG4, 4 the module's own
        { 56, firstCombo, 4, 4, 1, "EG" },
        { 56, firstCombo, 0, 0, 2, "EG1" },
        { 56, firstCombo, 1, 1, 3, "EG2" },
        { 56, firstCombo, 3, 3, 5, "EG4" },
        { 56, firstCombo, 255, 4, 1, "EG" },
        { 56, firstCombo, -2, 0, 2, "EG1" },
        { 45, firstCombo, 49, 49, 50, "SEQ4" },
        { 45, firstCombo, 7, 7, 8, "PULSE3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " role " + juce::String (c.role) + " value " + juce::String (c.value));
        auto& p = record (c.control, c.role);
        p.setValue (c.value);
        EXPECT_EQ (p.value, c.storedValue);
        // Every combo record here is signed on the wire, so its wire value is the kept value plus
        // 8192.
        EXPECT_EQ (p.wireValue, c.storedValue + 8192);
        EXPECT_EQ (p.comboBox->getSelectedId(), c.shownId);
        EXPECT_EQ (p.comboBox->getText(), juce::String (c.shownText));
    }

    // setValue in these cases only updates widgets, so the owner's sent list must stay empty.
    EXPECT_TRUE (owner.sent.empty());
}

TEST_F (PanelSetValue, KnobAndToggleRecordsShowTheClampedValue)
{
    struct Case
    {
        int control, role, value;
        int storedValue;
        double shown;
        bool enabled;
    };

    // Knob values clamp to each record's range: 0..4095 for control 2, -4095..4095 for control 1,
    // and up to 12000 for control 3. Control 46's knob is disabled by a negative value, which is
    // kept as 0, and enabled again by a value of 0 or more.
    const Case cases[] {
        { 2, mainSlider, 5000, 4095, 4095.0, true },
        { 2, mainSlider, -7, 0, 0.0, true },
        { 1, mainSlider, -5000, -4095, -4095.0, true },
        { 3, mainSlider, 13000, 12000, 12000.0, true },
        { 39, secondSlider, -300, -300, -300.0, true },
        // control 46's knob gives way to a clock-sync division
        { 46, mainSlider, -5, 0, 0.0, false },
        { 46, mainSlider, 0, 0, 0.0, true },
        { 46, mainSlider, 2048, 2048, 2048.0, true },
        { 49, mainSlider, -5, 0, 0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " role " + juce::String (c.role) + " value " + juce::String (c.value));
        auto& p = record (c.control, c.role);
        p.setValue (c.value);
        EXPECT_EQ (p.value, c.storedValue);
        EXPECT_EQ (p.slider->getValue(), c.shown);
        EXPECT_EQ (p.slider->isEnabled(), c.enabled);
    }

    struct ToggleCase
    {
        int control, value, storedValue;
        bool on;
    };

    // A toggle record carries a whole envelope flags byte, 0..4.
    const ToggleCase toggles[] { { 53, 3, 3, true }, { 53, 0, 0, false }, { 54, 9, 4, true }, { 45, -1, 0, false }, { 48, 1, 1, true } };

    // Toggle values clamp to 0..4, and any nonzero kept value turns the button on: 9 keeps 4 and
    // is on, while -1 keeps 0 and is off.
    for (const auto& c : toggles)
    {
        SCOPED_TRACE (juce::String (c.control) + " toggle " + juce::String (c.value));
        auto& p = record (c.control, toggle);
        p.setValue (c.value);
        EXPECT_EQ (p.value, c.storedValue);
        EXPECT_EQ (p.toggleButton->getToggleState(), c.on);
    }

    EXPECT_TRUE (owner.sent.empty());
    // No knob or toggle setValue above may record a sent message or a module selection in the
    // owner.
    EXPECT_TRUE (owner.moduleSelections.empty());
}
} // namespace kelpo
