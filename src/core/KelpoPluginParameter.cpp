#include "core/KelpoPluginParameter.h"

#include "core/HostParameterTable.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/PatchLayout.h"

namespace kelpo
{
KelpoPluginParameter::KelpoPluginParameter (KelpoEditPluginAudioProcessor& owner, const juce::String& id,
                                            const juce::String& name, int moduleNumber, int parameter,
                                            int minimum, int maximum)
    : juce::AudioParameterInt (juce::ParameterID { id, 1 }, name, minimum, maximum, HostParameterTable::defaultValue),
      processor (owner),
      module (moduleNumber),
      parameterNumber (parameter)
{
}

KelpoPluginParameter::~KelpoPluginParameter() = default;

void KelpoPluginParameter::valueChanged (int newValue)
{
    if (echoToIgnore.exchange (noEcho) == newValue)
        return;

    const auto wire = HostParameterTable::toWireValue (module, parameterNumber, newValue);
    const juce::uint8 entry[4] { (juce::uint8) module, (juce::uint8) parameterNumber,
                                 (juce::uint8) ((wire / 128) & 0x7F), (juce::uint8) (wire % 128) };

    // Only the latest value of each parameter waits, so none is ever lost; the MIDI
    // thread is woken when the parameter starts to wait.
    if (processor.hostParameterFifo.post (getParameterIndex(), entry))
        processor.wakeMidiThread();
}

float KelpoPluginParameter::normalisedFromNRPN (int v) const noexcept
{
    if (HostParameterTable::isOscillatorPitch (module, parameterNumber))
        return (float) v / 12000.0f;

    const auto signedValue = v - PatchLayout::wireOffset;

    // A parameter whose range reaches below 0 is shown centred on its zero.
    if (getRange().getStart() < 0)
        return (float) signedValue / 8190.0f + 0.5f;

    return (float) signedValue / 4095.0f;
}

void KelpoPluginParameter::setValueFromNRPN (juce::uint8 valueMsb, juce::uint8 valueLsb)
{
    const auto wire = (int) (valueMsb & 0x7F) * 128 + (int) (valueLsb & 0x7F);

    // Hosts must only be told values in 0..1; an out-of-range value lands on the limit.
    const auto normalised = juce::jlimit (0.0f, 1.0f, normalisedFromNRPN (wire));
    const auto target = juce::roundToInt (convertFrom0to1 (normalised));

    echoToIgnore = target;
    setValueNotifyingHost (normalised);   // our own valueChanged swallows this one
    echoToIgnore = target;                // and a host that echoes it back is ignored too
}
} // namespace kelpo
