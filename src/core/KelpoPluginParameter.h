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
                          int module, int parameterNumber, int minimum, int maximum, int defaultValue);
    ~KelpoPluginParameter() override;

    /** Message thread: shows the synthesizer's value (two 7-bit bytes) to the host. The
        caller wraps it in a change gesture. */
    void setValueFromNRPN (juce::uint8 valueMsb, juce::uint8 valueLsb);

    /** Any thread: takes the value that a 14-bit NRPN value gives, as its own echo, so
        nothing goes back to the synthesizer. With tellHost the host's listeners hear of
        it; without, nothing locks or allocates (the audio thread may call it), and
        getValue answers the new value at once. */
    void showWireValue (int wireValue, bool tellHost);

    /** The integer a parameter of this address and range shows for a 14-bit NRPN value. */
    static int valueForWire (int module, int parameterNumber, int minimum, int maximum, int wireValue) noexcept;

    /** The normalised value for a 14-bit NRPN value, before clamping to 0..1. */
    float normalisedFromNRPN (int wireValue) const noexcept;
    static float normalisedFromNRPN (int module, int parameterNumber, int minimum, int wireValue) noexcept;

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
