#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/PanelControl.h"
#include "panel/PanelControlOwner.h"

#include <functional>
#include <vector>

namespace kelpo::test
{
/** A panel owner for tests: a component that parents the controls' widgets and records
    every call the controls make. sendParameter records the record's address and wire bytes
    as they stand (it resolves nothing) and makes it the active parameter; a test that needs
    a resolved address sets onSend, which runs first. */
class RecordingPanelOwner : public juce::Component,
                            public PanelControlOwner
{
public:
    struct Sent
    {
        int control, role, module, parameter, msb, lsb, value;
        bool operator== (const Sent& o) const noexcept
        {
            return control == o.control && role == o.role && module == o.module && parameter == o.parameter
                   && msb == o.msb && lsb == o.lsb && value == o.value;
        }
    };

    struct Restored
    {
        int control, role;
        bool second;
    };

    RecordingPanelOwner();
    ~RecordingPanelOwner() override;

    /** Builds the 56 controls in the Edit tab's order, with the catalogue's bounds. */
    void buildAllControls();
    /** The control of a number, or nullptr. */
    PanelControl* control (int controlNumber) const;
    void clearRecords();

    juce::Component& getPanelComponent() override { return *this; }
    void sendParameter (PanelParameter&) override;
    void restoreParameterFromPatch (PanelParameter&, bool second) override;
    void updateValueDisplay() override { ++valueDisplayUpdates; }
    int getActiveModule() const override { return activeModule; }
    void setActiveModule (int moduleNumber) override;
    PanelParameter* getActiveParameter() const override { return activeParameter; }
    void setActiveParameter (PanelParameter* p) override { activeParameter = p; }
    bool postProgramChange (juce::uint8 program) override;
    void requestPanelRefresh() override { ++refreshRequests; }
    int getNumPanelControls() const override { return controls.size(); }
    PanelControl* getPanelControl (int index) const override { return controls[index]; }

    juce::OwnedArray<PanelControl> controls;

    std::vector<Sent> sent;
    std::vector<Restored> restored;
    std::vector<int> moduleSelections;
    std::vector<int> programChanges;
    int valueDisplayUpdates = 0;
    int refreshRequests = 0;
    int activeModule = 1;
    PanelParameter* activeParameter = nullptr;
    bool refuseJobs = false;

    std::function<void (PanelParameter&)> onSend;
    std::function<void (PanelParameter&, bool)> onRestore;
};
} // namespace kelpo::test
