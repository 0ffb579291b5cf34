/*
 * Checks that building every control into a recording owner produces the records, widgets, initial
 * state, combo vocabularies and placement that the panel catalogue describes. Each test in the
 * BuiltPanel fixture builds a fresh owner and then reads it through control numbers and roles. The
 * last test calls PanelCatalogue's static layout and list lookups directly, without building
 * anything. The expectations are tables of rows, checked row by row under a trace that names the
 * row.
 */
#include <gtest/gtest.h>

#include "panel/PanelCatalogue.h"
#include "panel/PanelControl.h"
#include "support/RecordingPanelOwner.h"

namespace kelpo
{
namespace
{
/** The whole panel built into a recording owner. */
struct BuiltPanel : public ::testing::Test
{
    // Every test gets its own owner with all controls built. Nothing is laid out or cleared here,
    // so the state a test reads is exactly what building leaves behind.
    void SetUp() override { owner.buildAllControls(); }

    // Roles index the parameters array of a control, so each role enumerator doubles as an array
    // index. The reference points into the owner and is valid only as long as the fixture lives.
    const PanelParameter& record (int control, int role) const { return owner.control (control)->parameters[role]; }

    test::RecordingPanelOwner owner;
};

// Reads the items by position, 0-based, rather than by item ID. The result therefore lists the
// texts in the order they were added to the box.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}
} // namespace

//==============================================================================
TEST_F (BuiltPanel, RecordsOfEveryKindMatchTheCatalogueTables)
{
    // Each field mirrors a PanelParameter member compared below. Step is coarseStep, and fixed is
    // fixedAddress.
    struct Row
    {
        int control, role;
        const char* name;
        int module, parameter, min, max, defaultValue, step;
        bool unsignedWire, fixed;
    };

    // The rows sample every kind. Only controls 1..33 have fixed addresses. From control 30 on,
    // the module differs from the control number (30 to 31, 31 to 32, 33 to 35). Section controls
    // use module -1, except the LFOx sync, trigger and choice records, which use module 0. Combo
    // records step by 1 and the other records by 75. Only the pitch knobs of OSC1 and OSC3 are
    // unsigned on the wire.
    const Row rows[] {
        // knobs: parameter 1 rules, combo records, fixed addresses
        { 1, mainSlider, "MASTER Pitch", 1, 1, -4095, 4095, 0, 75, false, true },
        { 3, mainSlider, "OSC1 Pitch", 3, 1, 0, 12000, 6000, 100, true, true },
        { 3, secondCombo, "OSC1 pitch note track", 3, 65, 0, 6, 0, 1, false, true },
        { 3, firstCombo, "OSC1 pitch hard sync.", 3, 64, 0, 3, 0, 1, false, true },
        { 10, firstCombo, "OSC2 pitch hard sync.", 10, 64, 0, 3, 0, 1, false, true },
        { 17, mainSlider, "OSC3 Pitch", 17, 1, 0, 12000, 6000, 100, true, true },
        { 17, secondCombo, "OSC3 pitch note track.", 17, 65, 0, 6, 0, 1, false, true },
        { 22, firstCombo, "NOISE option", 22, 64, 0, 1, 0, 1, false, true },
        { 30, mainSlider, "LPF2 Frequency", 31, 1, 0, 4095, 0, 75, false, true },
        { 30, firstCombo, "LPF2 input source", 31, 64, 0, 7, 0, 1, false, true },
        { 31, mainSlider, "LPF2 Resonance", 32, 1, 0, 4095, 0, 75, false, true },
        // level knobs
        { 2, mainSlider, "OSC1 Level", 2, 1, 0, 4095, 0, 75, false, true },
        { 33, mainSlider, "OUTPUT Level", 35, 1, 0, 4095, 0, 75, false, true },
        { 33, firstCombo, "OUTPUT clipping options", 35, 64, 0, 6, 0, 1, false, true },
        // modulation amounts
        { 39, mainSlider, "Note Modulation Amount", -1, 55, -4095, 4095, 0, 75, false, false },
        { 39, secondSlider, "Note Alternate Dest. Amount", -1, 56, -4095, 4095, 0, 75, false, false },
        { 39, firstCombo, "Note Alternate Dest.", -1, 115, 0, 8, 0, 1, false, false },
        { 44, secondSlider, "M4 Alternate Dest. Amount", -1, 46, -4095, 4095, 0, 75, false, false },
        { 44, firstCombo, "M4 Alternate Dest.", -1, 105, 0, 8, 0, 1, false, false },
        // waveforms
        { 45, mainSlider, "LFOx Waveform", -1, 1, 0, 4095, 0, 75, false, false },
        { 45, firstCombo, "LFOx waveform", -1, 1, 0, 49, 0, 1, false, false },
        { 45, toggle, "LFOx single shot", -1, 87, 0, 4, 0, 75, false, false },
        { 48, firstCombo, "LFO waveform", -1, 85, 0, 49, 0, 1, false, false },
        { 48, toggle, "LFO single-shot", -1, 87, 0, 4, 0, 75, false, false },
        // LFO and envelope knobs
        { 46, mainSlider, "LFOx Frequency", -1, 1, 0, 4095, 0, 75, false, false },
        { 46, firstCombo, "LFOx sync. to clock", 0, 25, -33, 33, 0, 1, false, false },
        { 46, secondCombo, "LFOx trigger", 0, 86, 0, 2, 0, 1, false, false },
        { 49, mainSlider, "LFO Frequency", -1, 25, 0, 4095, 0, 75, false, false },
        { 51, firstCombo, "EG trigger", -1, 71, 0, 7, 0, 1, false, false },
        { 52, mainSlider, "EG Attack", -1, 11, 0, 4095, 4095, 75, false, false },
        { 53, toggle, "EG repeat", -1, 72, 0, 4, 0, 75, false, false },
        { 54, toggle, "EG restart", -1, 72, 0, 4, 0, 75, false, false },
        { 55, mainSlider, "EG Release", -1, 14, 0, 4095, 4095, 75, false, false },
        // depth knobs
        { 47, mainSlider, "LFOx Modulation Amount", -1, 20, -4095, 4095, 0, 75, false, false },
        { 47, firstCombo, "LFOx choice", 0, 80, 0, 3, 0, 1, false, false },
        { 50, firstCombo, "LFO cross modulation", -1, 88, 0, 2, 0, 1, false, false },
        { 56, mainSlider, "EG Modulation Depth", -1, 5, -4095, 4095, 0, 75, false, false },
        { 56, firstCombo, "EG choice", -1, 70, 0, 4, 0, 1, false, false },
        // preset buttons: the index is the program number
        { 34, toggle, "Preset 1", 0, 0, 0, 4095, 0, 75, false, false },
        { 38, toggle, "Preset 5", 0, 4, 0, 4095, 0, 75, false, false },
    };

    for (const auto& r : rows)
    {
        // One control appears in several rows, so the trace names both the control and the role.
        // That makes a failure point to one record.
        SCOPED_TRACE (juce::String (r.control) + " role " + juce::String (r.role));
        const auto& p = record (r.control, r.role);
        EXPECT_EQ (p.name, juce::String (r.name));
        EXPECT_EQ (p.role, r.role);
        EXPECT_EQ (p.controlNumber, r.control);
        EXPECT_EQ (p.moduleNumber, r.module);
        EXPECT_EQ (p.parameterNumber, r.parameter);
        EXPECT_EQ (p.minValue, r.min);
        EXPECT_EQ (p.maxValue, r.max);
        EXPECT_EQ (p.defaultValue, r.defaultValue);
        EXPECT_EQ (p.coarseStep, r.step);
        EXPECT_EQ (p.unsignedWire, r.unsignedWire);
        EXPECT_EQ (p.fixedAddress, r.fixed);
    }
}

TEST_F (BuiltPanel, KindsAndWidgetsFollowTheCatalogue)
{
    struct Row
    {
        int control;
        PanelControlKind kind;
        bool mainKnob, secondKnob, first, second, toggle;
        PanelIconGroup group;
    };

    using K = PanelControlKind;
    // Kind alone does not fix the widget set. Knob 1 has no combos, knob 3 has both and knob 17
    // has only the second. The icon's radio group follows the kind: knobs and level knobs use
    // moduleSelect, presets use presetSelect and every other kind uses sectionSelect.
    const Row rows[] {
        { 1, K::knob, true, false, false, false, false, moduleSelect },
        { 3, K::knob, true, false, true, true, false, moduleSelect },
        { 17, K::knob, true, false, false, true, false, moduleSelect },
        { 25, K::knob, true, false, true, false, false, moduleSelect },
        { 31, K::knob, true, false, false, false, false, moduleSelect },
        { 2, K::levelKnob, true, false, false, false, false, moduleSelect },
        { 33, K::levelKnob, true, false, true, false, false, moduleSelect },
        { 34, K::presetButton, false, false, false, false, false, presetSelect },
        { 38, K::presetButton, false, false, false, false, false, presetSelect },
        { 39, K::modulationAmount, true, true, true, false, false, sectionSelect },
        { 45, K::lfoWaveform, false, false, true, false, true, sectionSelect },
        { 46, K::lfoEgKnob, true, false, true, true, false, sectionSelect },
        { 53, K::lfoEgKnob, true, false, false, false, true, sectionSelect },
        { 55, K::lfoEgKnob, true, false, false, false, false, sectionSelect },
        { 47, K::depthKnob, true, false, true, false, false, sectionSelect },
        { 56, K::depthKnob, true, false, true, false, false, sectionSelect },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.control);
        const auto& c = *owner.control (r.control);
        EXPECT_EQ (c.getKind(), r.kind);
        EXPECT_EQ (c.getMainSlider() != nullptr, r.mainKnob);
        EXPECT_EQ (c.getSecondSlider() != nullptr, r.secondKnob);
        EXPECT_EQ (c.getFirstCombo() != nullptr, r.first);
        EXPECT_EQ (c.getSecondCombo() != nullptr, r.second);
        EXPECT_EQ (c.getToggle() != nullptr, r.toggle);
        // The group enumerator's numeric value is the radio group ID, so icons of one group
        // exclude each other.
        EXPECT_EQ (c.getIcon().getRadioGroupId(), (int) r.group);
        EXPECT_EQ (c.getIcon().getName(), "button");
        // The icon is parented to the owner, not to the control, so the owner positions it.
        EXPECT_EQ (c.getIcon().getParentComponent(), &owner);

        // Every record that a widget shows points at it, and a knob spans its record's range.
        for (auto* slider : { c.getMainSlider(), c.getSecondSlider() })
            if (slider != nullptr)
            {
                // The pointer comparison picks which record the slider belongs to. A control with
                // both knobs checks each one against its own record.
                const auto& p = c.parameters[slider == c.getMainSlider() ? mainSlider : secondSlider];
                EXPECT_EQ (p.slider, slider);
                EXPECT_EQ (slider->getMinimum(), p.minValue);
                EXPECT_EQ (slider->getMaximum(), p.maxValue);
                // An interval of 1 keeps slider values whole numbers, matching the integer min,
                // max and value of the record.
                EXPECT_EQ (slider->getInterval(), 1.0);
                EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
            }

        // These also hold when a widget is absent: the record's pointer must then be null, just as
        // the getter returns null.
        EXPECT_EQ (c.parameters[firstCombo].comboBox, c.getFirstCombo());
        EXPECT_EQ (c.parameters[secondCombo].comboBox, c.getSecondCombo());
        EXPECT_EQ (c.parameters[toggle].toggleButton, c.getToggle());
    }
}

TEST_F (BuiltPanel, StartsWithTheFirstKnobAndTheFirstPresetSelectedAndItsKnobsAtTheirInitialValues)
{
    for (auto* c : owner.controls)
    {
        SCOPED_TRACE (c->getControlNumber());
        // Exactly two icons start on: control 1 in the module group and preset 34 in the preset
        // group. No section icon starts on.
        EXPECT_EQ (c->getIcon().getToggleState(), c->getControlNumber() == 1 || c->getControlNumber() == 34);

        if (auto* knob = c->getMainSlider())
        {
            const int n = c->getControlNumber();
            // Main knobs start at 0, except the pitch knobs of controls 3, 10 and 17, which start
            // at 6000. This holds even where the record's default differs; the EG Attack record's
            // default is 4095, for instance.
            EXPECT_EQ (knob->getValue(), (n == 3 || n == 10 || n == 17) ? 6000.0 : 0.0);
        }

        for (auto* box : { c->getFirstCombo(), c->getSecondCombo() })
            if (box != nullptr)
            {
                // Every combo starts on its first item, ID 1, and has no component name.
                EXPECT_EQ (box->getSelectedId(), 1);
                EXPECT_TRUE (box->getName().isEmpty());
            }
    }

    EXPECT_EQ (owner.control (3)->getMainSlider()->getTooltip(), "OSC1 Pitch");
    // Knob 3 carries its record's name as a tooltip, while the modulation amount knob of control
    // 39 has none.
    EXPECT_TRUE (owner.control (39)->getMainSlider()->getTooltip().isEmpty());
    EXPECT_EQ (owner.control (35)->getIcon().getTooltip(), "Change Preset");
    // The toggle names are checked per control. Control 53 is named "restart", while controls 45
    // and 54 are both named "s".
    EXPECT_EQ (owner.control (45)->getToggle()->getName(), "s");
    EXPECT_EQ (owner.control (53)->getToggle()->getName(), "restart");
    EXPECT_EQ (owner.control (54)->getToggle()->getName(), "s");
    EXPECT_EQ (owner.control (54)->getToggle()->getTooltip(), "EG restart from zero with keypress on/off");
    EXPECT_EQ (owner.control (46)->getFirstCombo()->getTooltip(), "LFOx clock sync. option");
    EXPECT_EQ (owner.control (15)->getFirstCombo()->getTooltip(), "Set OSC3 phase modulation source");
    EXPECT_TRUE (owner.control (1)->getIcon().getClickingTogglesState());
}

TEST_F (BuiltPanel, ComboBoxesCarryTheirVocabularies)
{
    struct Row
    {
        int control, role;
        juce::StringArray items;
    };

    const Row rows[] {
        { 3, secondCombo, { "LST", "1", "2", "3", "HI", "MID", "LOW" } },
        { 3, firstCombo, { "S:OFF", "S:2", "S:3", "S:2+3" } },
        { 10, firstCombo, { "S:OFF", "S:1", "S:3", "S:1+3" } },
        { 24, firstCombo, { "MIX", "LPF2", "HPF", "NOISE", "PULS1", "SAW2", "TRI3", "SUB2" } },
        { 39, firstCombo, { "1 LFOX AMOUNT", "2 LFO FREQ", "3 LFO AMOUNT", "4 EG RATE", "5 EG ATTACK", "6 EG DECAY",
                            "7 EG SUSTAIN", "8 EG RELEASE", "9 EG AMOUNT" } },
        { 46, secondCombo, { "OFF", "FIRST", "ALL" } },
        { 47, firstCombo, { "LFO1", "LFO2", "LFO3", "LFO4" } },
        { 50, firstCombo, { "OFF", "xEG", "xLFOx" } },
        { 51, firstCombo, { " ", "1", "2", "3", "EVERY", "HIGH", "MIDDLE", "LOW" } },
        { 52, firstCombo, { "LOG", "LINEAR", "EXP" } },
        { 56, firstCombo, { "EG", "EG1", "EG2", "EG3", "EG4" } },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.control) + " role " + juce::String (r.role));
        // The items are read through the record's comboBox pointer, which the second test already
        // ties to the control's getters.
        EXPECT_EQ (itemsOf (*owner.control (r.control)->parameters[r.role].comboBox), r.items);
    }

    const auto waveforms = itemsOf (*owner.control (45)->getFirstCombo());
    // Fifty items match the waveform records' range of 0..49. Controls 45 and 48 share the same
    // list.
    ASSERT_EQ (waveforms.size(), 50);
    EXPECT_EQ (waveforms, itemsOf (*owner.control (48)->getFirstCombo()));
    EXPECT_EQ (waveforms[0], "SIN");
    EXPECT_EQ (waveforms[6], "PULSE2");
    EXPECT_EQ (waveforms[7], "PULSE3");
    EXPECT_EQ (waveforms[8], "RAMP");
    EXPECT_EQ (waveforms[16], "PLSE1R");
    EXPECT_EQ (waveforms[33], "CHROM");
    EXPECT_EQ (waveforms[49], "SEQ4");

    const auto divisions = itemsOf (*owner.control (46)->getFirstCombo());
    // The 34 divisions start with OFF at index 0. The LFOx sync record's range is -33..33.
    ASSERT_EQ (divisions.size(), 34);
    EXPECT_EQ (divisions[0], "OFF");
    EXPECT_EQ (divisions[1], "1/32.");
    EXPECT_EQ (divisions[5], "1/16");
    EXPECT_EQ (divisions[12], "1/4t");
    EXPECT_EQ (divisions[33], "32t");
}

TEST (PanelCatalogue, PlacesTheControlsAsTheEditTabDoes)
{
    struct Row
    {
        int control;
        PanelCatalogue::UnitBounds bounds;
    };

    // Module knobs on a grid of 7 x 5 by module number; three rows of six for the active
    // module; the preset buttons along the top.
    const Row rows[] {
        { 1, { -415, 1135, 830, 1730 } },
        { 7, { 4565, 1135, 830, 1730 } },
        { 8, { -415, 2865, 830, 1730 } },
        { 29, { -415, 8055, 830, 1730 } },
        { 30, { 1245, 8055, 830, 1730 } },
        { 32, { 2905, 8055, 830, 1730 } },
        { 33, { 4565, 8055, 830, 1730 } },
        { 39, { 5883, 3043, 684, 1686 } },
        { 44, { 9306, 3043, 684, 1686 } },
        { 47, { 7252, 4730, 684, 1686 } },
        { 56, { 9306, 6417, 684, 1686 } },
        { 34, { 2563, 90, 684, 1686 } },
        { 36, { 3808, 90, 684, 1686 } },
        { 38, { 5053, 90, 684, 1686 } },
    };

    // The knob grid is placed by module number, not by control number. Control 30 is module 31,
    // which gives row (31-1)/7 = 4 and column 2. That puts x at -415 + 2*830 = 1245 and y at 1135
    // + 4*1730 = 8055.
    for (const auto& r : rows)
        EXPECT_TRUE (PanelCatalogue::panelBounds (r.control) == r.bounds) << r.control;

    // A number outside 1..56 gets all-zero bounds, which is how 0 and 57 are told apart from real
    // controls.
    const PanelCatalogue::UnitBounds nowhere { 0, 0, 0, 0 };
    EXPECT_TRUE (PanelCatalogue::panelBounds (0) == nowhere);
    EXPECT_TRUE (PanelCatalogue::panelBounds (57) == nowhere);

    // The list order runs controls 1..33 at indices 0..32, then section controls 39..56 at 33..50,
    // then presets 34..38 at 51..55.
    const int expectedOrder[] { 1, 33, 39, 44, 45, 50, 51, 56, 34, 38 };
    const int atIndex[] { 0, 32, 33, 38, 39, 44, 45, 50, 51, 55 };

    for (size_t i = 0; i < std::size (atIndex); ++i)
        EXPECT_EQ (PanelCatalogue::controlAtListIndex (atIndex[i]), expectedOrder[i]);

    // Indices past 55 or below 0 give control 0, the same "no control" answer that panelBounds
    // gives.
    EXPECT_EQ (PanelCatalogue::controlAtListIndex (56), 0);
    EXPECT_EQ (PanelCatalogue::controlAtListIndex (-1), 0);
}
} // namespace kelpo
