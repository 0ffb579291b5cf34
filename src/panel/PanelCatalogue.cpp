/*
 * Holds the panel's controls as fixed tables and answers lookups on them by control number.
 * controlTable gives each control its kind, main address, icon and starting knob value, and
 * findControl reads it by index, so its rows must stay in number order. recordTable lists each
 * control's further records in the order PanelControl builds them, and recordsOf returns them in
 * that order; toggleTable names the glyph of the four toggles that have one. panelBounds places
 * the knob kinds on a seven-column grid by module number and every other control on one of four
 * rows, while the list order and the combo vocabularies are served as they stand.
 */
#include "panel/PanelCatalogue.h"

namespace kelpo
{
namespace
{
using Icon = PanelArtwork::Icon;
using Toggle = PanelArtwork::Toggle;
using Kind = PanelControlKind;

// Takes the array by reference so N is the array's own length: a vocabulary's count cannot differ
// from the items it points at, and adding an item needs no other edit.
template <size_t N>
constexpr PanelCatalogue::Vocabulary vocabulary (const char* const (&items)[N]) noexcept
{
    return { items, (int) N };
}

//==============================================================================
// The vocabularies of the combo boxes, each held once.
const char* const alternateModDestinationItems[] { "1 LFOX AMOUNT", "2 LFO FREQ", "3 LFO AMOUNT", "4 EG RATE",
                                                   "5 EG ATTACK", "6 EG DECAY", "7 EG SUSTAIN", "8 EG RELEASE",
                                                   "9 EG AMOUNT" };

// Id 8 is "PULSE3": the synthesizer has three pulse shapes, whose reversed forms are
// PLSE1R..PLSE3R at ids 17..19.
const char* const lfoWaveformItems[] {
    "SIN", "SIN-90", "TRI", "TRI-90", "SQUARE", "PULSE1", "PULSE2", "PULSE3", "RAMP", "RAMP90",
    "RMPHLD", "3-STEP", "4-STEP", "S+H", "NOISE", "RANTRI", "PLSE1R", "PLSE2R", "PLSE3R", "RMPH-R",
    "BOUNCE", "BOING", "RETARD", "SINDEC", "SININV", "BURST", "BURST2", "SIN+2", "SIN+3", "SINTRI",
    "TRI/2", "BEAT", "BEAT2", "CHROM", "MAJOR", "MINOR", "AUG", "DIM", "DIM7", "2DIM7",
    "MIN7", "MINMAJ", "DOM7", "MAJ7", "AUG7", "AMAJ7", "SEQ1", "SEQ2", "SEQ3", "SEQ4"
};

// Item id n stands for the frequency value 1 - n: "OFF" 0, the divisions -1..-33.
const char* const clockSyncDivisionItems[] {
    "OFF", "1/32.", "1/32", "1/32t", "1/16.", "1/16", "1/16t", "1/8.", "1/8", "1/8t", "1/4.", "1/4",
    "1/4t", "1/2.", "1/2", "1/2t", "1.", "1", "1t", "2.", "2", "2t", "4.", "4", "4t", "8.", "8", "8t",
    "16.", "16", "16t", "32.", "32", "32t"
};

// Item ids start at 1 in the order written; PanelControl stores id - 1 for most combo boxes, so
// the first item is value 0.
const char* const lfoTriggerItems[] { "OFF", "FIRST", "ALL" };
const char* const lfoxChoiceItems[] { "LFO1", "LFO2", "LFO3", "LFO4" };
const char* const lfoCrossModulationItems[] { "OFF", "xEG", "xLFOx" };
// The first item is a single space: a combo box does not add an empty text.
const char* const egTriggerItems[] { " ", "1", "2", "3", "EVERY", "HIGH", "MIDDLE", "LOW" };
const char* const egShapeItems[] { "LOG", "LINEAR", "EXP" };
const char* const egChoiceItems[] { "EG", "EG1", "EG2", "EG3", "EG4" };
const char* const noteTrackingItems[] { "LST", "1", "2", "3", "HI", "MID", "LOW" };

// The two hard-sync lists differ only in which other oscillators they name, so each oscillator's
// record points at its own list.
const char* const osc1HardSyncItems[] { "S:OFF", "S:2", "S:3", "S:2+3" };
const char* const osc2HardSyncItems[] { "S:OFF", "S:1", "S:3", "S:1+3" };
const char* const osc3PhaseModSourceItems[] { "OSC1", "OSC2" };
const char* const noiseOptionItems[] { "WHITE", "PINK" };
const char* const mixerGainItems[] { "NORMAL", "BOOST" };
const char* const lpf1InputItems[] { "MIX", "LPF2", "HPF", "NOISE", "PULS1", "SAW2", "TRI3", "SUB2" };
const char* const lpf1ResonanceSourceItems[] { "POLE-4", "POLE-6", "HPF" };
const char* const lpf1OutputItems[] { "BYPASS", "POLE-1", "POLE-2", "POLE-3", "POLE-4", "POLE-5", "POLE-6" };
const char* const hpfInputItems[] { "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "LPF2" };
const char* const lpf2InputItems[] { "MIX", "POLE-1", "POLE-2", "POLE-4", "POLE-5", "POLE-6", "NOISE", "HPF" };
const char* const outputClippingItems[] { "DRY", "SOFT CLIP", "DRY+SOFT CLIP", "HARD CLIP", "DRY+HARD CLIP",
                                          "SOFT+HARD CLIP", "DRY+SOFT+HARD" };

// Each of these vocabularies serves a single record and stays local to this file; recordTable
// keeps only their addresses, so it does not depend on the order in which they are initialised.
const PanelCatalogue::Vocabulary osc1HardSync = vocabulary (osc1HardSyncItems);
const PanelCatalogue::Vocabulary osc2HardSync = vocabulary (osc2HardSyncItems);
const PanelCatalogue::Vocabulary osc3PhaseModSource = vocabulary (osc3PhaseModSourceItems);
const PanelCatalogue::Vocabulary noiseOption = vocabulary (noiseOptionItems);
const PanelCatalogue::Vocabulary mixerGain = vocabulary (mixerGainItems);
const PanelCatalogue::Vocabulary lpf1Input = vocabulary (lpf1InputItems);
const PanelCatalogue::Vocabulary lpf1ResonanceSource = vocabulary (lpf1ResonanceSourceItems);
const PanelCatalogue::Vocabulary lpf1Output = vocabulary (lpf1OutputItems);
const PanelCatalogue::Vocabulary hpfInput = vocabulary (hpfInputItems);
const PanelCatalogue::Vocabulary lpf2Input = vocabulary (lpf2InputItems);
const PanelCatalogue::Vocabulary outputClipping = vocabulary (outputClippingItems);
} // namespace

// These are members of PanelCatalogue declared in its header, so other code can name them; several
// are shared, e.g. noteTracking by all three oscillators' note-track combos and
// alternateModDestination by six records.
const PanelCatalogue::Vocabulary PanelCatalogue::alternateModDestination = vocabulary (alternateModDestinationItems);
const PanelCatalogue::Vocabulary PanelCatalogue::lfoWaveform = vocabulary (lfoWaveformItems);
const PanelCatalogue::Vocabulary PanelCatalogue::clockSyncDivision = vocabulary (clockSyncDivisionItems);
const PanelCatalogue::Vocabulary PanelCatalogue::lfoTrigger = vocabulary (lfoTriggerItems);
const PanelCatalogue::Vocabulary PanelCatalogue::lfoxChoice = vocabulary (lfoxChoiceItems);
const PanelCatalogue::Vocabulary PanelCatalogue::lfoCrossModulation = vocabulary (lfoCrossModulationItems);
const PanelCatalogue::Vocabulary PanelCatalogue::egTrigger = vocabulary (egTriggerItems);
const PanelCatalogue::Vocabulary PanelCatalogue::egShape = vocabulary (egShapeItems);
const PanelCatalogue::Vocabulary PanelCatalogue::egChoice = vocabulary (egChoiceItems);
const PanelCatalogue::Vocabulary PanelCatalogue::noteTracking = vocabulary (noteTrackingItems);

namespace
{
using C = PanelCatalogue;

//==============================================================================
// The controls, in number order. Controls 34..56 carry placeholder addresses.
const PanelCatalogue::ControlEntry controlTable[] {
    { 1, Kind::knob, "MASTER Pitch", 1, 1, Icon::masterPitchIcon, 0 },
    { 2, Kind::levelKnob, "OSC1 Level", 2, 1, Icon::levelIcon, 0 },
    { 3, Kind::knob, "OSC1 Pitch", 3, 1, Icon::pitchIcon, 6000 },
    { 4, Kind::knob, "OSC1 Triangle Level", 4, 1, Icon::triangleIcon, 0 },
    { 5, Kind::knob, "OSC1 Sawtooth Level", 5, 1, Icon::sawtoothIcon, 0 },
    { 6, Kind::knob, "OSC1 PWM", 6, 1, Icon::pwmIcon, 0 },
    { 7, Kind::knob, "OSC1 PWM Level", 7, 1, Icon::pwmLevelIcon, 0 },
    { 8, Kind::knob, "OSC2 Phase Modulation Depth", 8, 1, Icon::phaseModIcon, 0 },
    { 9, Kind::levelKnob, "OSC2 Level", 9, 1, Icon::levelIcon, 0 },
    { 10, Kind::knob, "OSC2 Pitch", 10, 1, Icon::pitchIcon, 6000 },
    { 11, Kind::knob, "OSC2 Triangle Level", 11, 1, Icon::triangleIcon, 0 },
    { 12, Kind::knob, "OSC2 Sawtooth Level", 12, 1, Icon::sawtoothIcon, 0 },
    { 13, Kind::knob, "OSC2 Square Level", 13, 1, Icon::squareIcon, 0 },
    { 14, Kind::knob, "OSC2 Sub Level", 14, 1, Icon::subIcon, 0 },
    { 15, Kind::knob, "OSC3 Phase Modulation Depth", 15, 1, Icon::phaseModIcon, 0 },
    { 16, Kind::levelKnob, "OSC3 Level", 16, 1, Icon::levelIcon, 0 },
    { 17, Kind::knob, "OSC3 Pitch", 17, 1, Icon::pitchIcon, 6000 },
    { 18, Kind::knob, "OSC3 Triangle Level", 18, 1, Icon::triangleIcon, 0 },
    { 19, Kind::knob, "OSC3 Sawtooth Level", 19, 1, Icon::sawtoothIcon, 0 },
    { 20, Kind::knob, "OSC3 PWM", 20, 1, Icon::pwmIcon, 0 },
    { 21, Kind::knob, "OSC3 PWM Level", 21, 1, Icon::pwmLevelIcon, 0 },
    { 22, Kind::knob, "NOISE Level", 22, 1, Icon::noiseIcon, 0 },
    { 23, Kind::levelKnob, "MIX Level", 23, 1, Icon::levelIcon, 0 },
    { 24, Kind::knob, "LPF1 Frequency", 24, 1, Icon::lowPassFrequencyIcon, 0 },
    { 25, Kind::knob, "LPF1 Resonance Amount", 25, 1, Icon::resonanceIcon, 0 },
    { 26, Kind::levelKnob, "LPF1 Output Level", 26, 1, Icon::levelIcon, 0 },
    { 27, Kind::knob, "HPF Frequency", 27, 1, Icon::highPassFrequencyIcon, 0 },
    { 28, Kind::levelKnob, "HPF Output Level", 28, 1, Icon::levelIcon, 0 },
    { 29, Kind::knob, "FEEDBACK/EXTERN Input Level", 29, 1, Icon::feedbackIcon, 0 },
    { 30, Kind::knob, "LPF2 Frequency", 31, 1, Icon::lowPassFrequencyIcon, 0 },
    { 31, Kind::knob, "LPF2 Resonance", 32, 1, Icon::resonanceIcon, 0 },
    { 32, Kind::levelKnob, "LPF2 Output Level", 33, 1, Icon::levelIcon, 0 },
    { 33, Kind::levelKnob, "OUTPUT Level", 35, 1, Icon::levelIcon, 0 },
    { 34, Kind::presetButton, "Preset 1", 0, 0, Icon::preset1Icon, 0 },
    { 35, Kind::presetButton, "Preset 2", 0, 0, Icon::preset2Icon, 0 },
    { 36, Kind::presetButton, "Preset 3", 0, 0, Icon::preset3Icon, 0 },
    { 37, Kind::presetButton, "Preset 4", 0, 0, Icon::preset4Icon, 0 },
    { 38, Kind::presetButton, "Preset 5", 0, 0, Icon::preset5Icon, 0 },
    { 39, Kind::modulationAmount, "Note Modulation Amount", -1, 55, Icon::noteIcon, 0 },
    { 40, Kind::modulationAmount, "Velocity Modulation Amount", -1, 50, Icon::velocityIcon, 0 },
    { 41, Kind::modulationAmount, "M1 Modulation Amount", -1, 30, Icon::m1Icon, 0 },
    { 42, Kind::modulationAmount, "M2 Modulation Amount", -1, 35, Icon::m2Icon, 0 },
    { 43, Kind::modulationAmount, "M3 Modulation Amount", -1, 40, Icon::m3Icon, 0 },
    { 44, Kind::modulationAmount, "M4 Modulation Amount", -1, 45, Icon::m4Icon, 0 },
    { 45, Kind::lfoWaveform, "LFOx Waveform", -1, 1, Icon::lfoWaveformIcon, 0 },
    { 46, Kind::lfoEgKnob, "LFOx Frequency", -1, 1, Icon::frequencyIcon, 0 },
    { 47, Kind::depthKnob, "LFOx Modulation Amount", -1, 20, Icon::levelIcon, 0 },
    { 48, Kind::lfoWaveform, "LFO Waveform", -1, 85, Icon::lfoWaveformIcon, 0 },
    { 49, Kind::lfoEgKnob, "LFO Frequency", -1, 25, Icon::frequencyIcon, 0 },
    { 50, Kind::depthKnob, "LFO Modulation Amount", -1, 26, Icon::levelIcon, 0 },
    { 51, Kind::lfoEgKnob, "EG Delay", -1, 10, Icon::egDelayIcon, 0 },
    { 52, Kind::lfoEgKnob, "EG Attack", -1, 11, Icon::egAttackIcon, 0 },
    { 53, Kind::lfoEgKnob, "EG Decay", -1, 12, Icon::egDecayIcon, 0 },
    { 54, Kind::lfoEgKnob, "EG Sustain", -1, 13, Icon::egSustainIcon, 0 },
    { 55, Kind::lfoEgKnob, "EG Release", -1, 14, Icon::egReleaseIcon, 0 },
    { 56, Kind::depthKnob, "EG Modulation Depth", -1, 5, Icon::levelIcon, 0 },
};

// The assert fixes the count at numControls; that row n sits at index n - 1, which findControl
// relies on, is kept by hand. The module numbers skip 30 and 34 (controls 30..33 use 31, 32, 33
// and 35), which leaves two grid slots empty in panelBounds, and the three pitch knobs start at
// 6000, the same value PanelControl gives them as their default.
static_assert (std::size (controlTable) == PanelCatalogue::numControls);

//==============================================================================
// The records besides the main ones. Where a control has both combo boxes the second
// (role 4) is built first, so it comes first here.
const PanelCatalogue::RecordEntry recordTable[] {
    { 3, secondCombo, 3, 65, "OSC1 pitch note track", "Set OSC1 note tracking", &C::noteTracking },
    { 3, firstCombo, 3, 64, "OSC1 pitch hard sync.", "Set OSC1 hard-sync", &osc1HardSync },
    { 10, secondCombo, 10, 65, "OSC2 pitch note track", "Set OSC2 note tracking", &C::noteTracking },
    { 10, firstCombo, 10, 64, "OSC2 pitch hard sync.", "Set OSC2 hard-sync", &osc2HardSync },
    { 15, firstCombo, 15, 64, "OSC3 phase mod source", "Set OSC3 phase modulation source", &osc3PhaseModSource },
    { 17, secondCombo, 17, 65, "OSC3 pitch note track.", "Set OSC3 note tracking", &C::noteTracking },
    { 22, firstCombo, 22, 64, "NOISE option", "Set noise character", &noiseOption },
    { 23, firstCombo, 23, 64, "MIXER gain", "Set mixer gain", &mixerGain },
    { 24, firstCombo, 24, 64, "LPF1 input source", "Set input source for Low-pass filter 1", &lpf1Input },
    { 25, firstCombo, 25, 64, "LPF1 resonance source", "Set resonance feedback source for Low-pass filter 1",
      &lpf1ResonanceSource },
    { 26, firstCombo, 26, 64, "LPF1 output", "Set output for Low-pass filter 1", &lpf1Output },
    { 27, firstCombo, 27, 64, "HPF input", "Set input source for High-pass filter", &hpfInput },
    { 30, firstCombo, 31, 64, "LPF2 input source", "Set input source for Low-pass filter 2", &lpf2Input },
    { 33, firstCombo, 35, 64, "OUTPUT clipping options", "Set output clipping options", &outputClipping },

    { 34, toggle, 0, 0, "Preset 1", nullptr, nullptr },
    { 35, toggle, 0, 1, "Preset 2", nullptr, nullptr },
    { 36, toggle, 0, 2, "Preset 3", nullptr, nullptr },
    { 37, toggle, 0, 3, "Preset 4", nullptr, nullptr },
    { 38, toggle, 0, 4, "Preset 5", nullptr, nullptr },

    { 39, secondSlider, -1, 56, "Note Alternate Dest. Amount", nullptr, nullptr },
    { 39, firstCombo, -1, 115, "Note Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },
    { 40, secondSlider, -1, 51, "Velocity Alternate Dest. Amount", nullptr, nullptr },
    { 40, firstCombo, -1, 110, "Velocity Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },
    { 41, secondSlider, -1, 31, "M1 Alternate Dest. Amount", nullptr, nullptr },
    { 41, firstCombo, -1, 90, "M1 Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },
    { 42, secondSlider, -1, 36, "M2 Alternate Dest. Amount", nullptr, nullptr },
    { 42, firstCombo, -1, 95, "M2 Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },
    { 43, secondSlider, -1, 41, "M3 Alternate Dest. Amount", nullptr, nullptr },
    { 43, firstCombo, -1, 100, "M3 Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },
    { 44, secondSlider, -1, 46, "M4 Alternate Dest. Amount", nullptr, nullptr },
    { 44, firstCombo, -1, 105, "M4 Alternate Dest.", "Alternate Modulation Destination", &C::alternateModDestination },

    { 45, firstCombo, -1, 1, "LFOx waveform", "LFO waveform", &C::lfoWaveform },
    { 45, toggle, -1, 87, "LFOx single shot", "LFOx single-shot on/off", nullptr },
    { 46, firstCombo, 0, 25, "LFOx sync. to clock", "LFOx clock sync. option", &C::clockSyncDivision },
    { 46, secondCombo, 0, 86, "LFOx trigger", "LFOx reset on keypress option", &C::lfoTrigger },
    { 47, firstCombo, 0, 80, "LFOx choice", "LFOx choice", &C::lfoxChoice },
    { 48, firstCombo, -1, 85, "LFO waveform", "LFO waveform", &C::lfoWaveform },
    { 48, toggle, -1, 87, "LFO single-shot", "LFO single-shot on/off", nullptr },
    { 49, firstCombo, -1, 86, "LFO trigger", "LFO reset on keypress option", &C::lfoTrigger },
    { 50, firstCombo, -1, 88, "LFO cross modulation", "LFO output modulation", &C::lfoCrossModulation },
    { 51, firstCombo, -1, 71, "EG trigger", "EG trigger mode", &C::egTrigger },
    { 52, firstCombo, -1, 75, "EG shape", "EG shape", &C::egShape },
    { 53, toggle, -1, 72, "EG repeat", "EG repeat on/off", nullptr },
    { 54, toggle, -1, 72, "EG restart", "EG restart from zero with keypress on/off", nullptr },
    { 56, firstCombo, -1, 70, "EG choice", "EG choice (independent EG or global EG1-EG4)", &C::egChoice },
};

// The component names are the ones the synthesizer's editors have always used: "s" for
// the single-shot and restart toggles, "restart" for the repeat toggle.
const PanelCatalogue::ToggleEntry toggleTable[] {
    { 45, Toggle::singleShotToggle, "s" },
    { 48, Toggle::singleShotToggle, "s" },
    { 53, Toggle::repeatToggle, "restart" },
    { 54, Toggle::restartToggle, "s" },
};

// The Edit tab's list of controls: the module knobs, the three rows of the active
// module, then the preset buttons.
const int listOrder[] { 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                        20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 39, 40, 41, 42, 43,
                        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 34, 35, 36, 37, 38 };

// Only the count is checked: each control number must appear once for every control to be
// reachable from the list.
static_assert (std::size (listOrder) == PanelCatalogue::numControls);

/** A row of controls placed side by side: control first + k at x = (int)(k * step + origin) - 342. */
struct PanelRow
{
    // Inclusive range of control numbers in the row; a control belongs to the first row whose
    // range holds it.
    int firstControl, lastControl;
    // Horizontal spacing between neighbours and the centre of the first control, both in 1/10000
    // units; each position is computed afresh from k, so the fractional step does not accumulate
    // rounding.
    float step, origin;
    // Top edge shared by every control of the row, in the same units.
    int y;
};

// The three rows of the active module share spacing and differ only in height; for control 41, k =
// 2 gives x = (int) (2 * 684.75 + 6225.0) - 342 = 7594 - 342 = 7252 at y 3043. The preset row uses
// a shorter step and starts from 2905.
const PanelRow rows[] {
    { 39, 44, 684.75f, 6225.0f, 3043 },
    { 45, 50, 684.75f, 6225.0f, 4730 },
    { 51, 56, 684.75f, 6225.0f, 6417 },
    { 34, 38, 622.5f, 2905.0f, 90 },
};

// rowControlWidth is twice rowHalfWidth, so subtracting the half width makes the row formula's
// point the control's centre.
constexpr int rowControlWidth = 684, rowControlHeight = 1686, rowHalfWidth = 342;
// The grid cell is as large as the spacing between cells (830 by 1730 units), so neighbouring
// knobs tile without gaps or overlap.
constexpr int gridColumns = 7, gridWidth = 830, gridHeight = 1730;
} // namespace

//==============================================================================
const PanelCatalogue::ControlEntry* PanelCatalogue::findControl (int controlNumber) noexcept
{
    // Numbers outside 1..numControls, including the 0 that controlAtListIndex returns for a bad
    // index, give nullptr.
    if (controlNumber < 1 || controlNumber > numControls)
        return nullptr;

    // Direct indexing: correct only while controlTable stays in number order.
    return &controlTable[controlNumber - 1];
}

juce::Array<const PanelCatalogue::RecordEntry*> PanelCatalogue::recordsOf (int controlNumber)
{
    // A new array on each call, holding pointers into the static table that stay valid for the
    // program's life; controls with no further records, such as 1 or 55, get an empty array.
    juce::Array<const PanelCatalogue::RecordEntry*> found;

    // The linear scan keeps the table's order, which is the build order, e.g. control 3's second
    // combo before its first.
    for (const auto& row : recordTable)
        if (row.controlNumber == controlNumber)
            found.add (&row);

    return found;
}

const PanelCatalogue::ToggleEntry* PanelCatalogue::findToggle (int controlNumber) noexcept
{
    // The first matching row wins; each control appears in toggleTable at most once, and the
    // preset controls, though they have toggle records, have no row here.
    for (const auto& row : toggleTable)
        if (row.controlNumber == controlNumber)
            return &row;

    return nullptr;
}

PanelCatalogue::UnitBounds PanelCatalogue::panelBounds (int controlNumber) noexcept
{
    const auto* entry = findControl (controlNumber);

    if (entry == nullptr)
        return {};

    // Only the two knob kinds use the grid; their position follows from the module number alone,
    // not from the control number.
    if (entry->kind == Kind::knob || entry->kind == Kind::levelKnob)
    {
        // The grid slot follows the module number: modules 30 and 34 have no knob, so
        // their slots stay empty.
        const int slot = entry->moduleNumber - 1;
        // Worked example: control 33 has module 35, so slot 34, column 34 % 7 = 6 and row 34 / 7 =
        // 4; x = 6 * 830 - 415 = 4565 and y = 4 * 1730 + 2000 - 865 = 8055, with the cell 830 by
        // 1730.
        const int column = slot % gridColumns, row = slot / gridColumns;
        // The products give the cell's centre and the half sizes are subtracted after truncation,
        // so x and y are the cell's top-left corner; column 0 therefore starts at x = -415, and
        // PanelControl::layout draws these knobs half a cell right of the centre.
        return { (int) ((float) column * 830.0f) - gridWidth / 2, (int) ((float) row * 1730.0f + 2000.0f) - gridHeight / 2,
                 gridWidth, gridHeight };
    }

    // Every other kind is looked up in the rows; with the tables as they stand, controls 34..56
    // all fall in one of them.
    for (const auto& row : rows)
        if (controlNumber >= row.firstControl && controlNumber <= row.lastControl)
            return { (int) ((float) (controlNumber - row.firstControl) * row.step + row.origin) - rowHalfWidth, row.y,
                     rowControlWidth, rowControlHeight };

    // Reached only by a control that is neither a knob kind nor in a row.
    return {};
}

int PanelCatalogue::controlAtListIndex (int index) noexcept
{
    // An out-of-range index gives 0, which findControl turns into nullptr.
    if (index < 0 || index >= numControls)
        return 0;

    // The list runs through the module knobs 1..33, then the active module's rows 39..56, and ends
    // with the presets 34..38 at indices 51..55.
    return listOrder[index];
}

bool PanelCatalogue::isBipolarParameter (int parameterNumber) noexcept
{
    // A linear search over a fixed list; only the parameter number counts, whatever the module.
    for (int p : { 5, 20, 26, 30, 31, 35, 36, 40, 41, 45, 46, 50, 51, 55, 56 })
        if (p == parameterNumber)
            return true;

    return false;
}
} // namespace kelpo
