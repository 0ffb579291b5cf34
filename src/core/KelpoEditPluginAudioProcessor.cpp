#include "core/KelpoEditPluginAudioProcessor.h"

#include "core/FactoryBanks.h"
#include "core/HostParameterTable.h"
#include "core/KelpoPluginParameter.h"
#include "core/PatchLayout.h"
#include "core/Records.h"
#include "core/SavedStateBlock.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/PatchParameterMap.h"

#include <map>
#include <utility>

namespace kelpo
{
KelpoEditPluginAudioProcessor::KelpoEditPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The patch layout's tables are built here, once, and not by the MIDI thread's first
    // NRPN entry: its drains allocate nothing.
    int numFields = 0;
    PatchLayout::getModuleFields (numFields);
    PatchLayout::getGlobalFields (numFields);

    midiProcessor = std::make_unique<MIDIProcessor> (*this);
    pluginState.setLinkSettingsListener (midiProcessor.get());
    midiProcessor->loadSettings();

    for (const auto& module : HostParameterTable::modules)
        addModuleParameters (module.name, module.module);

    for (const auto& global : HostParameterTable::globals)
        addGlobalParameter (global.name, global.parameterNumber);

    // A host reads the parameters right after making the instance: they show its preset.
    midiProcessor->getPresetParameterValues().refresh (pluginState);
    showPresetOnHostParametersAtOnce (pluginState.getCurrentIndex());

    // Only now: the link's timer and thread reach everything above.
    midiProcessor->start();
}

KelpoEditPluginAudioProcessor::~KelpoEditPluginAudioProcessor()
{
    // The host may destroy the processor on its own thread: an update under way on the
    // message thread ends first, and none comes after this.
    messageThread.detach();

    // The MIDI thread and the link's timer read the state, the FIFOs and the parameters,
    // and reach the link through midiProcessor: both stop before any of it goes.
    pluginState.setLinkSettingsListener (nullptr);
    midiProcessor->stop();
    midiProcessor.reset();
}

namespace
{
/** A parameter starts where the first preset of a fresh instance has it, so the defaults
    that hosts are told (and that the LV2 description lists) are the sound they hear. */
int firstPresetValue (int module, int parameterNumber, int minimum, int maximum)
{
    const auto wire = PatchParameterMap::wireValueOf (FactoryBanks::getPatch (0, 0), module, parameterNumber);
    return wire >= 0 ? KelpoPluginParameter::valueForWire (module, parameterNumber, minimum, maximum, wire)
                     : HostParameterTable::defaultValue;
}
} // namespace

void KelpoEditPluginAudioProcessor::addModuleParameters (const juce::String& moduleName, int module)
{
    for (const auto& entry : HostParameterTable::modules)
    {
        if (entry.module != module)
            continue;

        for (int k = 0; k < HostParameterTable::parametersPerModule; ++k)
        {
            const auto& kind = HostParameterTable::moduleParameters[k];
            const auto name = k == 0 ? moduleName : moduleName + "-" + kind.suffix;
            const auto minimum = k == 0 ? entry.minimum : kind.minimum;
            const auto maximum = k == 0 ? entry.maximum : kind.maximum;

            registerParameter (std::make_unique<KelpoPluginParameter> (*this, HostParameterTable::idFromName (name), name,
                                                                       module, kind.parameterNumber, minimum, maximum,
                                                                       firstPresetValue (module, kind.parameterNumber, minimum, maximum)));
        }
    }
}

void KelpoEditPluginAudioProcessor::addGlobalParameter (const juce::String& name, int parameterNumber)
{
    registerParameter (std::make_unique<KelpoPluginParameter> (*this, HostParameterTable::idFromName (name), name,
                                                               0, parameterNumber, 0, 4095,
                                                               firstPresetValue (0, parameterNumber, 0, 4095)));
}

void KelpoEditPluginAudioProcessor::registerParameter (std::unique_ptr<KelpoPluginParameter> parameter)
{
    nrpnParameterMap.set (HostParameterTable::nrpnKey (parameter->getModule(), parameter->getParameterNumber()),
                          parameter.get());
    hostParameters.push_back (parameter.get());
    addParameter (parameter.release());
}

void KelpoEditPluginAudioProcessor::showPresetOnHostParameters (int index, bool tellHost, const bool* leaveAlone)
{
    const auto& values = midiProcessor->getPresetParameterValues();

    for (size_t i = 0; i < hostParameters.size(); ++i)
        if (const auto wire = values.getWireValue (index, (int) i); wire >= 0 && (leaveAlone == nullptr || ! leaveAlone[i]))
            hostParameters[i]->showWireValue (wire, tellHost);
}

void KelpoEditPluginAudioProcessor::showPresetOnHostParametersAtOnce (int index)
{
    showPresetOnHostParameters (index, false, nullptr);
}

void KelpoEditPluginAudioProcessor::showCurrentPresetToHost()
{
    // A change the host made that still waits for the MIDI thread is newer than the preset:
    // those parameters keep the host's value. Under the preset lock each change is either
    // waiting or already in the preset the values are derived from.
    bool hostsOwn[HostParameterTable::numParameters] {};
    int current = 0;

    {
        const juce::ScopedLock lock (pluginState.getPresetLock());
        midiProcessor->getPresetParameterValues().refresh (pluginState);
        current = pluginState.getCurrentIndex();

        hostParameterFifo.forEachWaiting ([&] (const juce::uint8* entry, int preset)
        {
            if (preset == current || preset == HostParameterChangeQueue::noPreset)
                if (auto* parameter = findParameterForNRPN (entry[0], entry[1]))
                    hostsOwn[parameter->getParameterIndex()] = true;
        });
    }

    showPresetOnHostParameters (current, true, hostsOwn);
}

void KelpoEditPluginAudioProcessor::showRestoredPresetToHost()
{
    // A change that reached the plug-in while the state was being restored belongs to the
    // state it replaces, as one made before does: every parameter shows the restored sound.
    int current = 0;

    {
        const juce::ScopedLock lock (pluginState.getPresetLock());
        hostParameterFifo.discardWaiting();
        midiProcessor->getPresetParameterValues().refresh (pluginState);
        current = pluginState.getCurrentIndex();
    }

    showPresetOnHostParameters (current, true, nullptr);
}

KelpoPluginParameter* KelpoEditPluginAudioProcessor::findParameterForNRPN (int module, int parameterNumber) const
{
    return nrpnParameterMap[HostParameterTable::nrpnKey (module, parameterNumber)];
}

void KelpoEditPluginAudioProcessor::wakeMidiThread() noexcept
{
    if (midiProcessor != nullptr)
        midiProcessor->wake();
}

//==============================================================================
const juce::String KelpoEditPluginAudioProcessor::getName() const { return "KelpoEditPlugin"; }
void KelpoEditPluginAudioProcessor::prepareToPlay (double, int) {}
void KelpoEditPluginAudioProcessor::releaseResources() {}
double KelpoEditPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KelpoEditPluginAudioProcessor::acceptsMidi() const { return true; }
bool KelpoEditPluginAudioProcessor::producesMidi() const { return false; }
bool KelpoEditPluginAudioProcessor::isMidiEffect() const { return false; }
bool KelpoEditPluginAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* KelpoEditPluginAudioProcessor::createEditor()
{
    return new HoldingWindowComponent (*this);
}

bool KelpoEditPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() > 0 && ! layout.getMainInputChannelSet().isDisabled())
        return false;

    const auto output = layout.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KelpoEditPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! midi.isEmpty())
    {
        // An event that does not fit is lost; a shorter one after it may still go in.
        for (const auto event : midi)
            dawMidiFifo.write (event.data, event.numBytes);

        wakeMidiThread();
    }

    midi.clear();
    buffer.clear();
}

//==============================================================================
int KelpoEditPluginAudioProcessor::getNumPrograms() { return numPrograms; }

int KelpoEditPluginAudioProcessor::getCurrentProgram()
{
    // A program the host asked for is its current program at once.
    if (midiProcessor != nullptr)
        if (const auto requested = midiProcessor->getRequestedProgram(); requested >= 0)
            return requested;

    return pluginState.getCurrentIndex();
}

const juce::String KelpoEditPluginAudioProcessor::getProgramName (int index)
{
    // The patch keeps its 16-character space-padded name; hosts list it without the padding.
    return juce::isPositiveAndBelow (index, numPrograms) ? pluginState.getPresetName (index).trimEnd() : juce::String();
}

void KelpoEditPluginAudioProcessor::changeProgramName (int index, const juce::String& name)
{
    pluginState.changePresetName (index, name);
}

void KelpoEditPluginAudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, numPrograms))
        return;

    // With an editor open, the link's timer has its Edit tab's patch chooser select the
    // program on the message thread, as its user would; this thread only leaves the index
    // for it, without waiting for the message thread, locking or allocating. The MIDI
    // thread makes the preset current, sends it and tells the host; the request is never
    // refused, so no job in the slot can lose it. The parameters answer the new preset
    // at once.
    showPresetOnHostParametersAtOnce (index);
    midiProcessor->requestProgram (index);
}

//==============================================================================
void KelpoEditPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The MIDI thread takes and applies the host's changes under the preset lock: each is
    // either applied or still waiting here, where it is written into a copy of its preset.
    const juce::ScopedLock lock (pluginState.getPresetLock());
    std::map<int, PluginState::Patch> withWaitingChanges;

    // A program the host asked for is its current program before the MIDI thread has made
    // it current: the project reopens with it.
    const auto requested = midiProcessor->getRequestedProgram();
    const auto current = requested >= 0 ? requested : pluginState.getCurrentIndex();

    hostParameterFifo.forEachWaiting ([&] (const juce::uint8* entry, int preset)
    {
        if (! juce::isPositiveAndBelow (preset, numPrograms))
            preset = current;

        auto [copy, isNew] = withWaitingChanges.try_emplace (preset);

        if (isNew)
            std::memcpy (copy->second.data(), std::as_const (pluginState).getWorkingPreset (preset), PluginState::patchSize);

        PatchParameterMap::writeNrpn (copy->second.data(), entry);
    });

    for (auto& [preset, patch] : withWaitingChanges)
        Records::renewHeader (patch.data(), Records::patch);

    if (const auto xml = pluginState.createStateXml (withWaitingChanges, requested))
        SavedStateBlock::write (*xml, destination);
}

void KelpoEditPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = SavedStateBlock::read (data, sizeInBytes))
    {
        // What the host changed before this is of the state it replaces: nothing still
        // waiting reaches the restored presets, nor does a program it asked for before.
        const juce::ScopedLock lock (pluginState.getPresetLock());
        hostParameterFifo.discardWaiting();
        midiProcessor->forgetRequestedProgram();
        pluginState.restoreFromStateXml (*xml);
    }

    midiProcessor->loadSettings();

    // The parameters answer the restored sound when this returns.
    showRestoredPresetToHost();

    // A host thread never waits for the message thread: an open editor is updated there.
    editorSettingsOutdated = true;

    if (juce::MessageManager::existsAndIsCurrentThread())
        asyncUpdateArrived();
    else
        messageThread.triggerAsyncUpdate();

    // The synthesizer gets the restored current preset; a pending job cannot refuse it.
    midiProcessor->requestEditBufferSend();
}

void KelpoEditPluginAudioProcessor::programChangedOnTheMidiThread()
{
    programChanged = true;
    messageThread.triggerAsyncUpdate();
}

void KelpoEditPluginAudioProcessor::asyncUpdateArrived()
{
    if (editorSettingsOutdated.exchange (false))
        if (auto* window = dynamic_cast<HoldingWindowComponent*> (getActiveEditor()))
            window->applySettings();

    if (programChanged.exchange (false))
    {
        midiProcessor->updateHostParametersIfOutdated();
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}
} // namespace kelpo
