#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class PanelControl;
class PanelParameter;

/** What a panel control needs of the tab that holds it. The Edit tab implements it; the
    control never reaches further than this. Message thread only.
*/
class PanelControlOwner
{
public:
    virtual ~PanelControlOwner() = default;

    /** The component that parents every widget of the controls. */
    virtual juce::Component& getPanelComponent() = 0;

    /** Resolves the record's address unless it is fixed, makes it the active parameter
        and sends it, taking its value and wire fields as they stand. */
    virtual void sendParameter (PanelParameter&) = 0;

    /** Sets the record (its alternate-destination amount when second is true) back to the
        stored copy of the current preset, through setValue; sends nothing. */
    virtual void restoreParameterFromPatch (PanelParameter&, bool second) = 0;

    /** Shows the active parameter. */
    virtual void updateValueDisplay() = 0;

    virtual int getActiveModule() const = 0;
    virtual void setActiveModule (int moduleNumber) = 0;
    virtual PanelParameter* getActiveParameter() const = 0;
    virtual void setActiveParameter (PanelParameter*) = 0;

    /** Posts the program change of a preset (0..4) to the MIDI thread; false when the job
        was refused. */
    virtual bool postProgramChange (juce::uint8 program) = 0;

    /** Asks the MIDI thread to refresh the panel from the edit buffer, and wakes it. */
    virtual void requestPanelRefresh() = 0;

    /** The panel's controls, in the tab's order. */
    virtual int getNumPanelControls() const = 0;
    virtual PanelControl* getPanelControl (int index) const = 0;
};
} // namespace kelpo
