#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/HostParameterChangeQueue.h"
#include "core/HostParameterTable.h"
#include "core/MessageThreadCallbacks.h"
#include "core/PluginState.h"
#include "core/RingBuffer.h"

#include <memory>
#include <vector>

namespace kelpo
{
class KelpoPluginParameter;
class MIDIProcessor;

/** The object the host creates for each instance. It makes no sound: its output is
    cleared on every block. It hands the host's MIDI and parameter changes to the MIDI
    thread, shows the 50 presets as programs, and saves and restores the plug-in state.
*/
class KelpoEditPluginAudioProcessor : public juce::AudioProcessor,
                                      private MessageThreadCallbacks::Client
{
public:
    static constexpr int numPrograms = PluginState::numPresets;

    KelpoEditPluginAudioProcessor();
    ~KelpoEditPluginAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    /** Any thread, the audio thread included: wakes the MIDI thread after something was
        queued for it, without a lock. */
    void wakeMidiThread() noexcept;

    /** The MIDI thread made another preset current: the host is told on the message thread. */
    void programChangedOnTheMidiThread();

    KelpoPluginParameter* findParameterForNRPN (int module, int parameterNumber) const;

    /** Any thread, the audio thread included: every host parameter answers preset
        `index` (0..49) at once, without a lock; the host is told later, on the message
        thread, once the preset is current. */
    void showPresetOnHostParametersAtOnce (int index);

    /** Any thread but the audio thread: every host parameter takes the current preset's
        value, and the host is told. Nothing goes back to the synthesizer. */
    void showCurrentPresetToHost();

    //==============================================================================
    // Producers: the host's audio thread (MIDI bytes) and the parameters (the latest NRPN
    // entry of each, by parameter index); consumer: the MIDI thread.
    RingBuffer dawMidiFifo { 1024 };
    HostParameterChangeQueue hostParameterFifo { HostParameterTable::numParameters };

    /** NRPN address (module × 128 + parameter number) → host parameter; filled during
        construction, read only afterwards. The framework owns the parameters. */
    juce::HashMap<int, KelpoPluginParameter*> nrpnParameterMap { 1750 };

    PluginState pluginState;
    std::unique_ptr<MIDIProcessor> midiProcessor;

private:
    /** Message thread: re-applies the settings to an open editor after a restore, and
        tells the host of a program change. */
    void asyncUpdateArrived() override;

    std::atomic<bool> editorSettingsOutdated { false };
    std::atomic<bool> programChanged { false };
    MessageThreadCallbacks messageThread { *this };

    void addModuleParameters (const juce::String& moduleName, int module);
    void addGlobalParameter (const juce::String& name, int parameterNumber);
    void registerParameter (std::unique_ptr<KelpoPluginParameter> parameter);
    void showPresetOnHostParameters (int index, bool tellHost, const bool* leaveAlone);
    void showRestoredPresetToHost();

    // In host order; the framework owns them.
    std::vector<KelpoPluginParameter*> hostParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelpoEditPluginAudioProcessor)
};
} // namespace kelpo
