#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "panel/PanelArtwork.h"

namespace kelpo
{
/** What a panel control builds besides its icon. */
enum class PanelControlKind : int
{
    knob = 0,
    levelKnob = 1,
    modulationAmount = 2,
    lfoWaveform = 3,
    lfoEgKnob = 4,
    depthKnob = 5,
    presetButton = 10,
    inert = 20
};

/** Index and role of a parameter record within its control. */
enum PanelParameterRole : int
{
    mainSlider = 0,
    secondSlider = 1,
    firstCombo = 2,
    toggle = 3,
    secondCombo = 4,
    numPanelParameterRoles = 5
};

/** The radio group of a control's icon. The groups are per parent, and every icon is a
    child of the same panel, so each group spans the whole panel. */
enum PanelIconGroup : int
{
    none = 0,
    moduleSelect = 1,
    sectionSelect = 2,
    presetSelect = 3
};

/** The items of one combo box, ids 1, 2, 3 ... in this order. */
struct PanelVocabulary
{
    const char* const* items;
    int numItems;
};

/** One control of the panel: its kind, name, main record's address, icon and the knob's
    value before the first patch arrives. */
struct PanelControlEntry
{
    int controlNumber;
    PanelControlKind kind;
    const char* name;
    int moduleNumber;
    int parameterNumber;
    PanelArtwork::Icon icon;
    int initialSliderValue;
};

/** One parameter record that a control fills besides its main one (second slider, combo
    boxes, toggle, preset index). Module -1 is the active module; the addresses of controls
    34..56 are placeholders resolved by the Edit tab when it sends. */
struct PanelRecordEntry
{
    int controlNumber;
    PanelParameterRole role;
    int moduleNumber;
    int parameterNumber;
    const char* name;
    const char* tooltip;              // nullptr: none
    const PanelVocabulary* items;     // combo records only
};

/** A control's toggle: its glyph and the component name it carries. */
struct PanelToggleEntry
{
    int controlNumber;
    PanelArtwork::Toggle glyph;
    const char* componentName;
};

/** The panel's control catalogue, held once: the controls are built from these tables. */
struct PanelCatalogue
{
    static constexpr int numControls = 56;
    static constexpr int firstPresetControl = 34;
    static constexpr int lastPresetControl = 38;

    /** The control whose first combo chooses a clock-sync division in place of a frequency. */
    static constexpr int clockSyncControl = 46;
    /** The control whose first combo chooses the envelope that controls 51..55 edit. */
    static constexpr int egChoiceControl = 56;
    /** The EG-choice record's wire value for the active module's own envelope
        (0..3 are the global EG1..EG4). */
    static constexpr int ownEnvelope = 4;

    static const PanelVocabulary alternateModDestination;
    static const PanelVocabulary lfoWaveform;
    static const PanelVocabulary clockSyncDivision;
    static const PanelVocabulary lfoTrigger;
    static const PanelVocabulary lfoxChoice;
    static const PanelVocabulary lfoCrossModulation;
    static const PanelVocabulary egTrigger;
    static const PanelVocabulary egShape;
    static const PanelVocabulary egChoice;
    static const PanelVocabulary noteTracking;

    /** The entry of a control number 1..56, or nullptr. */
    static const PanelControlEntry* findControl (int controlNumber) noexcept;

    /** The records a control fills besides its main one, in the order it builds them. */
    static juce::Array<const PanelRecordEntry*> recordsOf (int controlNumber);

    /** The control's toggle, or nullptr. */
    static const PanelToggleEntry* findToggle (int controlNumber) noexcept;

    /** The whole tables, for walking them. */
    static const PanelControlEntry* controls (int& count) noexcept;
    static const PanelRecordEntry* records (int& count) noexcept;

    /** The control's area in 1/10000 units of the panel's width and height, as the Edit
        tab places it; empty for a number outside 1..56. */
    static juce::Rectangle<int> panelBounds (int controlNumber) noexcept;

    /** The control number at each position of the Edit tab's list of controls. */
    static int controlAtListIndex (int index) noexcept;

    /** The icons switched on as the panel is built: the first module knob and the first preset. */
    static bool iconStartsOn (int controlNumber) noexcept { return controlNumber == 1 || controlNumber == firstPresetControl; }

    /** Whether an address carries a bipolar amount (minimum -4095). */
    static bool isBipolarParameter (int parameterNumber) noexcept;
};
} // namespace kelpo
