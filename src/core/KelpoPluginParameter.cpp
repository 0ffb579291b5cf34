#include "core/KelpoPluginParameter.h"

#include "core/HostParameterTable.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/PatchLayout.h"

namespace kelpo
{
KelpoPluginParameter::KelpoPluginParameter (KelpoEditPluginAudioProcessor& owner, const juce::String& id,
                                            const juce::String& name, int moduleNumber, int parameter,
                                            int minimum, int maximum, int defaultValue)
    : juce::AudioParameterInt (juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue),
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
    // thread is woken when the parameter starts to wait. The change belongs to the
    // program the host sees, even when the MIDI thread has yet to make it current.
    if (processor.hostParameterFifo.post (getParameterIndex(), entry, processor.getCurrentProgram()))
        processor.wakeMidiThread();
}

float KelpoPluginParameter::normalisedFromNRPN (int module, int parameterNumber, int minimum, int v) noexcept
{
    if (HostParameterTable::isOscillatorPitch (module, parameterNumber))
        return (float) v / 12000.0f;

    const auto signedValue = v - PatchLayout::wireOffset;

    // A parameter whose range reaches below 0 is shown centred on its zero.
    if (minimum < 0)
        return (float) signedValue / 8190.0f + 0.5f;

    return (float) signedValue / 4095.0f;
}

float KelpoPluginParameter::normalisedFromNRPN (int v) const noexcept
{
    return normalisedFromNRPN (module, parameterNumber, getRange().getStart(), v);
}

int KelpoPluginParameter::valueForWire (int moduleNumber, int parameter, int minimum, int maximum, int wire) noexcept
{
    // As the framework's integer parameter turns a normalised value into its integer.
    const auto normalised = juce::jlimit (0.0f, 1.0f, normalisedFromNRPN (moduleNumber, parameter, minimum, wire));
    const auto start = (float) minimum, end = (float) maximum;
    return juce::roundToInt (juce::jlimit (start, end, normalised * (end - start) + start));
}

void KelpoPluginParameter::setValueFromNRPN (juce::uint8 valueMsb, juce::uint8 valueLsb)
{
    showWireValue ((int) (valueMsb & 0x7F) * 128 + (int) (valueLsb & 0x7F), true);
}

void KelpoPluginParameter::showWireValue (int wire, bool tellHost)
{
    // Hosts must only be told values in 0..1; an out-of-range value lands on the limit.
    const auto normalised = juce::jlimit (0.0f, 1.0f, normalisedFromNRPN (wire));
    const auto target = juce::roundToInt (convertFrom0to1 (normalised));

    // Our own valueChanged swallows the change either way.
    echoToIgnore = target;

    if (! tellHost)
    {
        static_cast<juce::AudioProcessorParameter&> (*this).setValue (normalised);
        return;
    }

    setValueNotifyingHost (normalised);
    echoToIgnore = target;   // and a host that echoes what it was told is ignored too
}
} // namespace kelpo
