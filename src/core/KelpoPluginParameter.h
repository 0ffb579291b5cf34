#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <climits>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;

/** One host parameter, bound to one NRPN address of the synthesizer.

    A value the host sets goes to the synthesizer as that NRPN (through the processor's
    host-parameter queue and the MIDI thread). A value that comes from the synthesizer or
    the panel moves the parameter without being sent back.
*/
class KelpoPluginParameter : public juce::AudioParameterInt
{
public:
    KelpoPluginParameter (KelpoEditPluginAudioProcessor& owner, const juce::String& id, const juce::String& name,
                          int module, int parameterNumber, int minimum, int maximum);
    ~KelpoPluginParameter() override;

    /** Message thread: shows the synthesizer's value (two 7-bit bytes) to the host. The
        caller wraps it in a change gesture. */
    void setValueFromNRPN (juce::uint8 valueMsb, juce::uint8 valueLsb);

    /** The normalised value for a 14-bit NRPN value, before clamping to 0..1. */
    float normalisedFromNRPN (int wireValue) const noexcept;

    int getModule() const noexcept { return module; }
    int getParameterNumber() const noexcept { return parameterNumber; }

protected:
    void valueChanged (int newValue) override;

private:
    static constexpr int noEcho = INT_MIN;

    KelpoEditPluginAudioProcessor& processor;
    const int module;
    const int parameterNumber;

    // The value just taken from the synthesizer: the change that carries it is its own
    // echo and is not sent back. Any other value is a genuine host change.
    std::atomic<int> echoToIgnore { noEcho };

    JUCE_DECLARE_NON_COPYABLE (KelpoPluginParameter)
};
} // namespace kelpo
