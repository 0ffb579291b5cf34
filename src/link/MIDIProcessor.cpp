#include "link/MIDIProcessor.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "link/PatchParameterMap.h"

namespace kelpo
{
namespace
{
bool isDataFreeJob (int type) noexcept
{
    switch (type)
    {
        case requestBulk: case requestInfo: case requestSetup: case requestPatch:
        case requestPattern: case requestSequence: case sendEditBuffer:
            return true;
        default:
            return false;
    }
}

bool isFirmwareImageSendable (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < MIDIProcessor::minimumFirmwareSize)
        return false;

    for (int i = 0; i < numBytes; ++i)
        if (data[i] >= 0x80)
            return false;

    return true;
}
} // namespace

MIDIProcessor::MIDIProcessor (KelpoEditPluginAudioProcessor& owner)
    : processor (owner),
      jobs (*this, owner, editBuffer),
      replies (*this, clock, owner.pluginState, jobSlot, jobs, editBuffer, liveScreenshot),
      timer (*this, clock, owner, jobSlot, replies, editBuffer, autoPageChange),
      replyForUI (replies.replyForUI),
      panelRefreshPending (editBuffer.panelRefreshPending),
      patchChanged (editBuffer.patchChanged),
      panelRefreshRequest (editBuffer.panelRefreshRequest)
{
}

void MIDIProcessor::start()
{
    messageThread.startTimer (timerPeriodMs);
    startThread (juce::Thread::Priority::high);
}

MIDIProcessor::~MIDIProcessor()
{
    stop();
    closeAllDevices();
}

void MIDIProcessor::stop()
{
    stopMidiThread();

    // Waits for a tick under way on the message thread; none comes after this.
    messageThread.detach();
}

void MIDIProcessor::stopMidiThread()
{
    // The thread checks for this between packets and transfers, so it ends promptly.
    signalThreadShouldExit();
    wake();
    stopThread (2000);
}

void MIDIProcessor::run()
{
    while (! threadShouldExit())
    {
        drainNrpnEntries (readBuffer, editorNrpnFifo.read (readBuffer, NrpnEntryQueue::entrySize), editorNrpn);
        drainHostParameterChanges();
        drainMessages (editorMessageFifo, 3, editor);
        drainMessages (synthInputFifo, 1, synth);
        drainMessages (processor.dawMidiFifo, 1, daw);

        runHostRequests();
        runPendingJob();

        if (threadShouldExit())
            break;

        replies.handle (editorPresence.getOpenTab());
        editBuffer.handOver (processor.pluginState, editorPresence.isOpen());
        presetValues.refresh (processor.pluginState);

        // Any producer cuts the wait short by waking the thread.
        waitForWake (panelRefreshPending.load() || currentPresetOwed ? refreshWaitMs : idleWaitMs);
    }
}

void MIDIProcessor::drainNrpnEntries (const juce::uint8* entries, int numBytes, int sendKind)
{
    applyingEditorNRPN = sendKind == editorNrpn;

    for (int i = 0; i + NrpnEntryQueue::entrySize <= numBytes; i += NrpnEntryQueue::entrySize)
    {
        sendNRPN (entries + i, sendKind);
        applyNRPNToPatch (entries + i);
    }

    applyingEditorNRPN = false;
}

void MIDIProcessor::drainHostParameterChanges()
{
    auto& state = processor.pluginState;
    int numBytes = 0;

    if (! processor.hostParameterFifo.hasEntries())
        return;

    {
        // Taken and applied under the preset lock, so that a saved state finds each change
        // either applied or still waiting, and a restore finds none half way.
        const juce::ScopedLock lock (state.getPresetLock());
        numBytes = processor.hostParameterFifo.read (readBuffer, hostChangePresets);

        for (int i = 0; i + NrpnEntryQueue::entrySize <= numBytes; i += NrpnEntryQueue::entrySize)
            applyNRPNToPreset (readBuffer + i, hostChangePresets[i / NrpnEntryQueue::entrySize]);
    }

    // The synthesizer holds the current preset: a change made on a program that is not
    // current yet reaches it with that preset's send. One that cannot go now (no output,
    // or a preset going out) is in the current preset, which is then sent once it can be:
    // without an editor nothing else would bring it to the synthesizer.
    const auto current = state.getCurrentIndex();

    for (int i = 0; i + NrpnEntryQueue::entrySize <= numBytes; i += NrpnEntryQueue::entrySize)
    {
        const auto preset = hostChangePresets[i / NrpnEntryQueue::entrySize];

        if (preset == HostParameterChangeQueue::noPreset || preset == current)
            if (! sendNRPN (readBuffer + i, dawNrpn))
                currentPresetOwed = true;
    }
}

void MIDIProcessor::drainMessages (RingBuffer& fifo, int itemSize, int source)
{
    const auto numBytes = fifo.read (readBuffer, itemSize);

    for (int position = 0; position < numBytes;)
    {
        int used = 0;
        const juce::MidiMessage message (readBuffer + position, numBytes - position, used, 0, 0.0, false);

        // A data byte where a status byte belongs ends the drain: the rest is dropped.
        if (used <= 0)
            break;

        handleMidiMessage (message, source);
        position += used;
    }
}

void MIDIProcessor::requestProgram (int index)
{
    if (editorViewAttached.load())
    {
        hostRequests.requestProgramThroughEditor (index);

        if (editorViewAttached.load())
            return;

        // The view went meanwhile: the program is taken back here unless setEditorView
        // took it first, so exactly one of the two passes it on.
        index = hostRequests.takeProgramForEditor();

        if (index == HostRequests::noProgram)
            return;
    }

    selectProgram (index);
}

void MIDIProcessor::selectProgram (int index)
{
    hostRequests.requestProgram (index);
    wake();
}

void MIDIProcessor::handProgramToEditor()
{
    const auto program = hostRequests.getProgramForEditor();

    if (program == HostRequests::noProgram)
        return;

    // Passed on before it is cleared, so the host sees its program all along.
    if (editorView == nullptr || ! editorView->selectProgram (program))
        selectProgram (program);

    hostRequests.programForEditorDone (program);
}

void MIDIProcessor::requestEditBufferSend()
{
    editBuffer.markNewPreset();
    hostRequests.requestEditBufferSend();
    wake();
}

void MIDIProcessor::presetRewritten (int index)
{
    // Another preset's rewrite changes nothing the host parameters show.
    if (index == processor.pluginState.getCurrentIndex())
        editBuffer.markNewPreset();
    else
        editBuffer.markChanged (true);

    wake();
}

void MIDIProcessor::runHostRequests()
{
    // The host's requests never wait behind a job. A program changes the plug-in at once,
    // with or without an output; a program asked for meanwhile is taken on the next pass.
    const auto program = hostRequests.getRequestedProgram();

    if (program != HostRequests::noProgram)
    {
        jobs.selectPreset (program);
        hostRequests.programDone (program);
        currentPresetOwed = true;
    }

    // A restore's send waits for an output, as a job would.
    if (hostRequests.isEditBufferSendRequested() && isOutputOpen() && hostRequests.takeEditBufferSend())
        currentPresetOwed = true;

    // While the packets of an earlier preset are still going out, the send is refused: it
    // stays owed and goes once they are out, so the synthesizer ends on the latest preset.
    // Without an output a new program is still tried (which says so), and the send stays
    // owed until one opens: without an editor nothing else would tell a synthesizer
    // connected later what the host has chosen.
    if (currentPresetOwed && (isOutputOpen() || program != HostRequests::noProgram))
        currentPresetOwed = ! jobs.sendCurrentPreset() || ! isOutputOpen();

    // The host hears of its program once the send has been tried.
    if (program != HostRequests::noProgram)
        processor.programChangedOnTheMidiThread();
}

void MIDIProcessor::runPendingJob()
{
    // A job that only changes the plug-in runs at once; one that sends waits for an output.
    if (! jobSlot.isPending())
        return;

    Job job;

    if (jobSlot.take (job, isOutputOpen()))
        jobs.dispatch (job);
}

void MIDIProcessor::applyNRPNToPatch (const juce::uint8* nrpn)
{
    applyNRPNToPreset (nrpn, HostParameterChangeQueue::noPreset);
}

void MIDIProcessor::applyNRPNToPreset (const juce::uint8* nrpn, int preset)
{
    const int module = nrpn[0];
    const int parameter = nrpn[1];
    auto& state = processor.pluginState;

    {
        const juce::ScopedLock lock (state.getPresetLock());

        if (! juce::isPositiveAndBelow (preset, PluginState::numPresets))
            preset = state.getCurrentIndex();

        auto* patch = state.getWorkingPreset (preset);
        PatchParameterMap::writeNrpn (patch, nrpn);
        Records::renewHeader (patch, Records::patch);

        // Another preset's list entry shows it as modified; the panel shows the current one.
        if (preset != state.getCurrentIndex())
        {
            state.presetsChanged = true;
            return;
        }
    }

    // The panel already shows what it sent itself, but a choice of envelope or LFO changes
    // which values it shows.
    editBuffer.markChanged ((module >= 1 && (parameter == 70 || parameter == 80)) || ! applyingEditorNRPN);
}

bool MIDIProcessor::postJob (int type, const juce::uint8* data, int numBytes)
{
    if (numBytes < 0 || (numBytes > 0 && data == nullptr))
        return false;

    switch (type)
    {
        case queueEditorMessage:
        {
            if (numBytes != 3)
                return false;

            const juce::uint8 message[3] { (juce::uint8) (data[0] | channelByte), data[1], data[2] };
            editorMessageFifo.write (message, 3);  // a full FIFO drops the message
            wake();
            return true;
        }

        case queueEditorNrpn:
            if (numBytes != 4)
                return false;

            editorNrpnFifo.write (data, 4);
            wake();
            return true;

        case refreshPanel:
            editBuffer.markChanged (true);
            wake();
            return true;

        default:
            break;
    }

    // Everything is checked before the slot is touched, so a refused job leaves a
    // pending one as it was.
    if (type < sendFirmware || type > renamePreset)
        return false;

    if (type == sendFirmware && ! isFirmwareImageSendable (data, numBytes))
        return false;

    if (type == sendSetup && numBytes != setupSize)
        return false;

    juce::MemoryBlock jobData;

    if (type == renamePreset)
    {
        // Always a whole name: bytes past a short name read as NULs, which name as spaces.
        jobData.setSize (presetNameSize + 1, true);
        jobData.copyFrom (data, 0, (size_t) juce::jmin (numBytes, presetNameSize));
    }
    else if (! isDataFreeJob (type) && numBytes > 0)
    {
        // The setup bytes are kept as they are; the dispatcher frames them for sending.
        jobData.append (data, (size_t) numBytes);
    }

    if (! jobSlot.post (type, jobData, editorPresence.isOpen()))
        return false;

    wake();
    return true;
}

int MIDIProcessor::sendRateForChoice (int choice) noexcept
{
    // Each factor is applied in single precision, as the synthesizer's tables were made.
    float rate = 200000.0f;

    for (int i = 0; i < choice && rate >= 1.0f; ++i)
        rate = rate * 0.55f;

    // A stored choice far down the list would give 0 bytes per second and stall the pacing.
    return juce::jmax (1, (int) rate);
}

void MIDIProcessor::loadSettings()
{
    const auto& state = processor.pluginState;

    thruEnabled = state.getBoolSetting (SettingId::thruEnabled);
    autoConnectKelpo = state.getBoolSetting (SettingId::autoConnectKelpo);
    forwardSysExtoDAW = state.getBoolSetting (SettingId::forwardSysExtoDAW);
    hideNonKelpo = state.getBoolSetting (SettingId::hideNonKelpo);
    sendRate = sendRateForChoice (state.getIntSetting (SettingId::MIDIsendRate));
    autoPageChange = state.getBoolSetting (SettingId::autoPageChange);
    liveScreenshot = state.getBoolSetting (SettingId::liveScreenshot);

    // Turning auto-connect on again connects anew.
    if (! autoConnectKelpo.load())
    {
        inputAutoConnected = false;
        outputAutoConnected = false;
    }
}

void MIDIProcessor::presetsWritten()
{
    presetValues.refresh (processor.pluginState);
}

//==============================================================================
KelpoPluginParameter* MIDIProcessor::getParameterForNRPN (int module, int parameter) const
{
    return processor.findParameterForNRPN (module, parameter);
}

void MIDIProcessor::sendParameterChange (int type, const juce::uint8* nrpn)
{
    const juce::uint8 entry[4] { nrpn[0], nrpn[1], nrpn[2], nrpn[3] };

    if (type == queueEditorNrpn)
    {
        if (auto* parameter = getParameterForNRPN (entry[0], entry[1]))
        {
            parameter->beginChangeGesture();
            parameter->setValueFromNRPN (entry[2], entry[3]);
            parameter->endChangeGesture();
        }
    }

    postJob (type, entry, 4);
}
//==============================================================================
void MIDIProcessor::timerTicked()
{
    messageThread.stopTimer();
    handProgramToEditor();
    timer.tick (editorView);
    messageThread.startTimer (editorView != nullptr ? timerPeriodMs : timerPeriodWithoutEditorMs);
}

void MIDIProcessor::setEditorView (LinkEditorView* view)
{
    editorView = view;
    editorViewAttached = view != nullptr;

    if (view != nullptr)
    {
        messageThread.startTimer (timerPeriodMs);
        return;
    }

    // A program the host asked for while the view was open goes to the MIDI thread.
    const auto program = hostRequests.takeProgramForEditor();

    if (program != HostRequests::noProgram)
        selectProgram (program);
}

void MIDIProcessor::synthNrpnQueued()
{
    // The host parameters follow at once, not only at the next tick, which without an
    // editor is a second away.
    messageThread.triggerAsyncUpdate();
}

void MIDIProcessor::asyncUpdateArrived()
{
    timer.mirrorSynthNrpnToHostParameters();
}
} // namespace kelpo
