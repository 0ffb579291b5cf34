#include "panel/PanelParameter.h"

#include "panel/CustomSlider.h"
#include "panel/PanelCatalogue.h"

namespace kelpo
{
void PanelParameter::updateWire() noexcept
{
    wireValue = value + (unsignedWire ? 0 : wireOffset);
    wireMsb = (juce::uint8) (wireValue / 128);
    wireLsb = (juce::uint8) (wireValue % 128);
}

void PanelParameter::setAddress (int newControlNumber, int newModuleNumber, int newParameterNumber)
{
    controlNumber = newControlNumber;
    moduleNumber = newModuleNumber;
    parameterNumber = newParameterNumber;

    if (role == firstCombo)
        minValue = controlNumber == PanelCatalogue::clockSyncControl ? -33 : 0;

    if (PanelCatalogue::isBipolarParameter (parameterNumber))
        minValue = -4095;
    else if (parameterNumber >= 11 && parameterNumber <= 14)
        defaultValue = 4095;

    // The oscillator pitch knobs move in cents.
    coarseStep = (controlNumber == 3 || controlNumber == 10 || controlNumber == 17) ? 100 : 75;

    if (moduleNumber > 0 && parameterNumber >= 64)
        coarseStep = 1;
}

void PanelParameter::setValue (int v)
{
    const int c = clamp (v);

    if (slider != nullptr)
    {
        // A negative frequency is a clock-sync division: the frequency knob has no say.
        if (controlNumber == PanelCatalogue::clockSyncControl)
            slider->setEnabled (v >= 0);

        slider->setValue ((double) c, juce::dontSendNotification);
    }
    else if (comboBox != nullptr)
    {
        const int n = comboBox->getNumItems();
        int id;

        if (controlNumber == PanelCatalogue::clockSyncControl && role == firstCombo)
            id = c >= 0 ? 1 : 1 - c;
        else if (controlNumber == PanelCatalogue::egChoiceControl && role == firstCombo)
            // The record holds what the synthesizer holds: 0..3 the global EG1..EG4 (items
            // 2..5), anything above the module's own EG (item 1, "EG").
            id = c >= PanelCatalogue::ownEnvelope ? 1 : juce::jmax (c, 0) + 2;
        else
            id = juce::jmin (juce::jmax (c, 0), n - 1) + 1;

        comboBox->setSelectedId (id, juce::dontSendNotification);
    }
    else if (toggleButton != nullptr)
    {
        toggleButton->setToggleState (c > 0, juce::dontSendNotification);
    }

    value = c;
    updateWire();
}
} // namespace kelpo
