/*
 * Implements the panel owner's callbacks by logging each call in public vectors and counters,
 * which tests read directly and reset with clearRecords. buildAllControls must run before control
 * 1 or the active parameter is used: it creates the controls from the catalogue and points
 * activeParameter at control 1's main slider.
 */
#include "support/RecordingPanelOwner.h"

namespace kelpo::test
{
RecordingPanelOwner::RecordingPanelOwner() = default;

RecordingPanelOwner::~RecordingPanelOwner()
{
    // The widgets leave this component as the controls go.
    controls.clear();
}

void RecordingPanelOwner::buildAllControls()
{
    for (int i = 0; i < PanelCatalogue::numControls; ++i)
    {
        const int number = PanelCatalogue::controlAtListIndex (i);
        const auto b = PanelCatalogue::panelBounds (number);
        controls.add (new PanelControl (*this, number, { b.x, b.y, b.width, b.height }));
    }

    // Requires the catalogue to contain control number 1; control returns nullptr otherwise.
    activeParameter = &control (1)->parameters[mainSlider];
}

PanelControl* RecordingPanelOwner::control (int controlNumber) const
{
    // Searches by control number, not by list index, so control (5) need not be controls[5].
    for (auto* c : controls)
        if (c->getControlNumber() == controlNumber)
            return c;

    return nullptr;
}

void RecordingPanelOwner::clearRecords()
{
    sent.clear();
    restored.clear();
    moduleSelections.clear();
    programChanges.clear();
    valueDisplayUpdates = 0;
    refreshRequests = 0;
}

void RecordingPanelOwner::sendParameter (PanelParameter& p)
{
    if (onSend)
        onSend (p);

    // Recorded after onSend has run, so any address it resolved into p appears in the record.
    sent.push_back ({ p.controlNumber, p.role, p.moduleNumber, p.parameterNumber, p.wireMsb, p.wireLsb, p.value });
    activeParameter = &p;
}

void RecordingPanelOwner::restoreParameterFromPatch (PanelParameter& p, bool second)
{
    restored.push_back ({ p.controlNumber, p.role, second });

    if (onRestore)
        onRestore (p, second);
}

void RecordingPanelOwner::setActiveModule (int moduleNumber)
{
    activeModule = moduleNumber;
    moduleSelections.push_back (moduleNumber);
}

bool RecordingPanelOwner::postProgramChange (juce::uint8 program)
{
    // The program is recorded even when refuseJobs makes the call report failure.
    programChanges.push_back (program);
    return ! refuseJobs;
}
} // namespace kelpo::test
