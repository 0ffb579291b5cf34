#pragma once

#include <juce_core/juce_core.h>

#include "panel/PanelArtwork.h"
#include "panel/PanelParameterRole.h"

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

/** The radio group of a control's icon. The groups are per parent, and every icon is a
    child of the same panel, so each group spans the whole panel. */
enum PanelIconGroup : int
{
    none = 0,
    moduleSelect = 1,
    sectionSelect = 2,
    presetSelect = 3
};

/** The panel's control catalogue, held once: the controls are built from these tables.
    Ranges, defaults, steps, the unsigned pitches and the fixed addresses follow from the
    addresses by the records' rules (PanelParameter::setAddress, PanelControl). */
class PanelCatalogue
{
public:
    /** The items of one combo box, ids 1, 2, 3 ... in this order. */
    struct Vocabulary
    {
        const char* const* items;
        int numItems;
    };

    /** One control of the panel: its kind, name, main record's address, icon and the knob's
        value before the first patch arrives. */
    struct ControlEntry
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
    struct RecordEntry
    {
        int controlNumber;
        PanelParameterRole role;
        int moduleNumber;
        int parameterNumber;
        const char* name;
        const char* tooltip;         // nullptr: none
        const Vocabulary* items;     // combo records only
    };

    /** A control's area in 1/10000 units of the panel's width and height. */
    struct UnitBounds
    {
        int x, y, width, height;
        bool operator== (const UnitBounds& o) const noexcept
        {
            return x == o.x && y == o.y && width == o.width && height == o.height;
        }
    };

    /** A control's toggle: its glyph and the component name it carries. */
    struct ToggleEntry
    {
        int controlNumber;
        PanelArtwork::Toggle glyph;
        const char* componentName;
    };

    static constexpr int numControls = 56;
    static constexpr int firstPresetControl = 34;

    /** The control whose first combo chooses a clock-sync division in place of a frequency. */
    static constexpr int clockSyncControl = 46;
    /** The control whose first combo chooses the envelope that controls 51..55 edit. */
    static constexpr int egChoiceControl = 56;
    /** The EG-choice record's wire value for the active module's own envelope
        (0..3 are the global EG1..EG4). */
    static constexpr int ownEnvelope = 4;

    static const Vocabulary alternateModDestination;
    static const Vocabulary lfoWaveform;
    static const Vocabulary clockSyncDivision;
    static const Vocabulary lfoTrigger;
    static const Vocabulary lfoxChoice;
    static const Vocabulary lfoCrossModulation;
    static const Vocabulary egTrigger;
    static const Vocabulary egShape;
    static const Vocabulary egChoice;
    static const Vocabulary noteTracking;

    /** The entry of a control number 1..56, or nullptr. */
    static const ControlEntry* findControl (int controlNumber) noexcept;

    /** The records a control fills besides its main one, in the order it builds them. */
    static juce::Array<const RecordEntry*> recordsOf (int controlNumber);

    /** The control's toggle, or nullptr. */
    static const ToggleEntry* findToggle (int controlNumber) noexcept;

    /** The control's area as the Edit tab places it; all zero for a number outside 1..56. */
    static UnitBounds panelBounds (int controlNumber) noexcept;

    /** The control number at each position of the Edit tab's list of controls. */
    static int controlAtListIndex (int index) noexcept;

    /** The icons switched on as the panel is built: the first module knob and the first preset. */
    static bool iconStartsOn (int controlNumber) noexcept { return controlNumber == 1 || controlNumber == firstPresetControl; }

    /** Whether an address carries a bipolar amount (minimum -4095). */
    static bool isBipolarParameter (int parameterNumber) noexcept;
};
} // namespace kelpo
