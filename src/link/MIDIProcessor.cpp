#include "link/MIDIProcessor.h"

#include "core/Crc32.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/PatchLayout.h"
#include "core/Records.h"
#include "link/SysExCodec.h"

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
    : processor (owner)
{
    startTimer (timerPeriodMs);
    startThread (juce::Thread::Priority::high);
}

MIDIProcessor::~MIDIProcessor()
{
    stopMidiThread();
    cancelPendingUpdate();
    stopTimer();
    closeAllDevices();
}

void MIDIProcessor::stopMidiThread()
{
    // The thread checks for this between packets and transfers, so it ends promptly.
    signalThreadShouldExit();
    notify();
    stopThread (2000);
}

void MIDIProcessor::run()
{
    while (! threadShouldExit())
    {
        drainNrpnEntries (readBuffer, editorNrpnFifo.read (readBuffer, NrpnEntryQueue::entrySize), editorNrpn);
        drainNrpnEntries (readBuffer, processor.hostParameterFifo.read (readBuffer), dawNrpn);
        drainMessages (editorMessageFifo, 3, editor);
        drainMessages (synthInputFifo, 1, synth);
        drainMessages (processor.dawMidiFifo, 1, daw);

        // A job that only changes the plug-in runs at once; one that sends waits for an output.
        if (jobPending.load())
        {
            Job job;

            if (takePendingJob (job, isOutputOpen()))
                dispatch (job);
        }

        if (threadShouldExit())
            break;

        handleReplies();
        handOverEditBuffer();

        // Any producer cuts the wait short by waking the thread.
        wait (panelRefreshPending.load() ? refreshWaitMs : idleWaitMs);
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

void MIDIProcessor::applyNRPNToPatch (const juce::uint8* nrpn)
{
    const int module = nrpn[0];
    const int parameter = nrpn[1];
    const int wireValue = (nrpn[2] & 0x7F) * 128 + (nrpn[3] & 0x7F);
    const int value = wireValue - 8192;

    const auto* field = module == 0 ? PatchLayout::findGlobalField (parameter) : PatchLayout::findModuleField (parameter);

    {
        auto& state = processor.pluginState;
        const juce::ScopedLock lock (state.getPresetLock());
        auto* patch = state.getCurrentPreset();

        if (field != nullptr)
        {
            const auto blockOffset = module == 0 ? 0 : PatchLayout::moduleBlockOffset (module);
            auto* location = patch + blockOffset + field->offset;

            switch (field->conversion)
            {
                case PatchLayout::Conversion::clamp:
                    PatchLayout::writeField (location, field->type, juce::jlimit (field->minimum, field->maximum, value));
                    break;

                case PatchLayout::Conversion::envelopeTime:
                    PatchLayout::writeField (location, field->type, PatchLayout::envelopeTimeFromValue (value));
                    break;

                case PatchLayout::Conversion::baseValue:
                {
                    const auto baseOffset = PatchLayout::readField (patch + blockOffset + PatchLayout::baseOffsetField,
                                                                    PatchLayout::FieldType::int16);
                    PatchLayout::writeField (location, field->type, PatchLayout::baseValueFromNrpn (module, wireValue) - baseOffset);
                    break;
                }
            }
        }

        Records::renewHeader (patch, Records::patch);
    }

    // The panel already shows what it sent itself, but a choice of envelope or LFO changes
    // which values it shows.
    if ((module >= 1 && (parameter == 70 || parameter == 80)) || ! applyingEditorNRPN)
        panelRefreshRequest = true;

    patchChanged = true;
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
            notify();
            return true;
        }

        case queueEditorNrpn:
            if (numBytes != 4)
                return false;

            editorNrpnFifo.write (data, 4);
            notify();
            return true;

        case refreshPanel:
            panelRefreshRequest = true;
            patchChanged = true;
            notify();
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

    const juce::ScopedLock lock (jobLock);

    if (editorOpen.load() && jobPending.load())
        return false;

    pendingJob.code = type;
    pendingJob.data.swapWith (jobData);
    jobPending = true;
    notify();
    return true;
}

bool MIDIProcessor::takePendingJob (Job& job, bool outputIsOpen)
{
    const juce::ScopedLock lock (jobLock);

    if (! jobPending.load() || ! (outputIsOpen || changesThePluginItself (pendingJob.code)))
        return false;

    job.code = pendingJob.code;
    job.data.swapWith (pendingJob.data);
    pendingJob.code = 0;
    pendingJob.data.reset();
    jobPending = false;
    return true;
}

void MIDIProcessor::setEditorState (bool isOpen, int currentTabIndex) noexcept
{
    editorTabIndex = isOpen ? currentTabIndex : -1;
    editorOpen = isOpen;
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
bool MIDIProcessor::changesThePluginItself (int jobCode) noexcept
{
    return jobCode == resetModule || jobCode == selectPreset || jobCode == renamePreset;
}

void MIDIProcessor::dispatch (const Job& job)
{
    const auto* d = static_cast<const juce::uint8*> (job.data.getData());
    const auto n = (int) job.data.getSize();

    struct Request { int job; const char* name; int command; bool takesValue; };
    static const Request requests[] {
        { requestBulk, "bulk FLASH data cmd", bulkData, false },
        { requestInfo, "Info request", infoRequest, false },
        { requestStatus, "Status request", statusRequest, true },
        { requestSetup, "global setup data cmd", setupRequest, false },
        { requestPatch, "get patch cmd", patchRequest, false },
        { requestPatchBank, "get bank patches cmd", patchBankRequest, true },
        { requestPattern, "get pattern cmd", patternRequest, false },
        { requestPatternBank, "get patterns bank cmd", patternBankRequest, true },
        { requestSequence, "get sequence cmd", sequenceRequest, false },
        { requestSequenceBank, "get sequence bank cmd", sequenceBankRequest, true },
    };

    for (const auto& request : requests)
    {
        if (request.job != job.code)
            continue;

        // A job that needs its data byte and came without it sends nothing.
        if (request.takesValue && n == 0)
            return;

        sendRequest (request.name, request.command, request.takesValue ? d[0] : 0);
        return;
    }

    if (job.code == sendEditBuffer)
    {
        sendCurrentPreset();
        return;
    }

    if (n == 0)
        return;

    switch (job.code)
    {
        case MidiJob::sendFirmware:      sendFirmwareImage (d, n); break;
        case MidiJob::sendBulk:          sendBulkImage (d, n); break;
        case MidiJob::sendSetup:         sendSetupBlock (d, n); break;
        case MidiJob::sendProgramChange: sendProgram (d[0]); break;
        case MidiJob::resetModule:       resetModuleOfCurrentPreset (d[0]); break;
        case MidiJob::selectPreset:      makePresetCurrentAndSend (d[0]); break;
        case MidiJob::renamePreset:      renameCurrentPreset (d); break;
        default: break;
    }
}

void MIDIProcessor::sendCurrentPreset()
{
    auto& state = processor.pluginState;
    int length = 0;

    {
        const juce::ScopedLock lock (state.getPresetLock());
        const auto* patch = state.getCurrentPreset();
        lastSentPatchCrc = crcOfPatchBody (patch);
        length = SysExCodec::encodeSysEx (encodeBuffer, patch, PluginState::patchSize, patchData, 0x7E,
                                          currentProgram & 0xFF, 0, deviceByte, channelByte);
    }

    sendSysExData (encodeBuffer, (juce::uint32) length, 0);
}

void MIDIProcessor::sendProgram (juce::uint8 program)
{
    currentProgram = program;
    const juce::uint8 message[2] { (juce::uint8) (0xC0 | juce::jlimit (0, 15, channelByte - 1)), (juce::uint8) (program & 0x7F) };
    juce::MidiBuffer buffer;
    buffer.addEvent (message, 2, 1);
    sendToSynth (buffer, true, 0, programChange, "program change " + juce::String (program));
}

void MIDIProcessor::resetModuleOfCurrentPreset (int module)
{
    auto& state = processor.pluginState;

    {
        const juce::ScopedLock lock (state.getPresetLock());
        auto* patch = state.getCurrentPreset();
        const auto blockOffset = PatchLayout::moduleBlockOffset (module);

        if (blockOffset >= 0)
        {
            auto* block = patch + blockOffset;
            const auto baseOffset = PatchLayout::readField (block + PatchLayout::baseOffsetField, PatchLayout::FieldType::int16);
            int numFields = 0;
            const auto* fields = PatchLayout::getModuleFields (numFields);

            for (int i = 0; i < numFields; ++i)
            {
                const auto& field = fields[i];
                auto value = field.resetValue;

                if (field.conversion == PatchLayout::Conversion::baseValue)
                    value = (PatchLayout::isPitchModule (module) ? PatchLayout::pitchResetBaseValue : 0) - baseOffset;

                PatchLayout::writeField (block + field.offset, field.type, value);
            }
        }

        Records::renewHeader (patch, Records::patch);
    }

    patchChanged = true;
    panelRefreshRequest = true;
    sendCurrentPreset();
}

void MIDIProcessor::makePresetCurrentAndSend (int index)
{
    // The edit buffer is the hand-over's to fill, at the end of this pass.
    processor.pluginState.selectCurrentPreset (index);
    patchChanged = true;
    panelRefreshRequest = true;
    sendCurrentPreset();
    processor.programChangedOnTheMidiThread();
}

void MIDIProcessor::renameCurrentPreset (const juce::uint8* name16)
{
    auto& state = processor.pluginState;
    state.renameCurrentPreset (reinterpret_cast<const char*> (name16));

    // Nothing is sent now: the next status reply finds the synthesizer's copy differing
    // and the patch sync sends the renamed preset.
    const juce::ScopedLock lock (state.getPresetLock());
    lastSentPatchCrc = crcOfPatchBody (state.getCurrentPreset());
}

void MIDIProcessor::sendFirmwareImage (const juce::uint8* image, int length)
{
    juce::uint32 offset = 0;

    for (int packet = 0; packet <= length / 64; ++packet)
    {
        if (threadShouldExit())
            return;

        const auto size = SysExCodec::makeFirmwarePacket (encodeBuffer, image, length, packet, deviceByte, channelByte);
        juce::MidiBuffer buffer;
        buffer.addEvent (encodeBuffer.get(), size, 0);

        if (sendToSynth (buffer, false, offset, firmwarePacket, "Sending Firmware data SysEx"))
            return;

        offset += (juce::uint32) size;
    }
}

void MIDIProcessor::sendBulkImage (const juce::uint8* image, int length)
{
    constexpr int transferSize = 393216;    // 96 sectors of 4096 bytes
    constexpr int sectorsPerTransfer = 96;
    juce::HeapBlock<juce::uint8> packets ((size_t) SysExCodec::encodedSize (transferSize));
    juce::uint32 offset = 0;

    for (int k = 0; k < 8; ++k)
    {
        // A transfer that the image does not cover in full is not sent.
        if (threadShouldExit() || (k + 1) * transferSize > length)
            return;

        const auto sector = sectorsPerTransfer * k;
        const auto n = SysExCodec::encodeSysEx (packets, image + k * transferSize, transferSize, bulkWrite,
                                                sector >> 7, sector & 0x7F, sectorsPerTransfer, deviceByte, channelByte);

        if (n == 0)
            return;

        // A gap of 10000 byte times between transfers.
        offset = sendSysExData (packets, (juce::uint32) n, offset) + 10000;
    }
}

void MIDIProcessor::sendSetupBlock (const juce::uint8* setupBytes, int length)
{
    const auto n = SysExCodec::encodeSysEx (encodeBuffer, setupBytes, (juce::uint32) length, setupData, 0, 0, 0, deviceByte, channelByte);
    sendSysExData (encodeBuffer, (juce::uint32) n, 0);
}

//==============================================================================
void MIDIProcessor::handleReplies()
{
    const auto tab = editorOpen.load() ? editorTabIndex.load() : -1;

    // A request whose reply never comes must not pause the screenshots for good, nor leave
    // a reply collected in part to spoil the next one.
    if (awaitingReply.load() && clock.getMillisecondCounter() - awaitingReplySince.load() > replyTimeoutMs)
    {
        awaitingReply = false;
        partialReplyOutdated = true;
        setStatus ("No reply from Kelpo");
    }

    if (tab < 0)
        return;   // replies wait for an editor

    if (replyReady)
    {
        // The previous reply is still with the timer: this one waits for it.
        if (replyForUI.load())
            return;

        decodeReply();
        requestScreenshotNow (tab);
    }
    else if (screenshotRetry)
    {
        requestScreenshotNow (tab);
    }
    else
    {
        pollScreenshot (tab);
    }
}

void MIDIProcessor::decodeReply()
{
    auto& completed = getCompletedReply();
    const auto n = completed.size();
    replyReady = false;

    if (n < 16)
    {
        completed.clearQuick();
        return;
    }

    const int command = replyCommand;
    replyKind = noData;
    decodedReply.swapWith (completed);
    completed.clearQuick();

    const auto length = ReplyDecoder::unpack (decodedReply.getRawDataPointer(), n);
    decodedReply.resize (length);

    const auto expected = ReplyDecoder::expectedLength (command);

    if (expected < 0)
        return;

    const auto isUnawaitedReply = command == screenshotRaw || command == screenshotCompressed || command == statusData;

    if (command != screenshotCompressed && length != expected)
    {
        setStatus ("Incorrect sysex length: " + juce::String (length) + " Expected: " + juce::String (expected));
        return;
    }

    // A reply too short for a checksum, or not of whole words, cannot be checked.
    const auto* bytes = decodedReply.getRawDataPointer();
    const auto checksumIsRight = length >= 4 && length % 4 == 0
                              && Records::readLittleEndian32 (bytes + length - 4) == crc32OfWords (bytes, length - 4);

    if (! checksumIsRight)
    {
        setStatus ("CRC error!");

        if (! isUnawaitedReply)
            awaitingReply = false;

        return;
    }

    runReplyAction (command, editorTabIndex.load());

    replyForUI = true;

    if (! isUnawaitedReply)
        awaitingReply = false;
}

void MIDIProcessor::runReplyAction (int command, int tab)
{
    const auto* data = decodedReply.getRawDataPointer();

    switch (command)
    {
        case bulkData:      setStatus ("Received bulk data"); replyKind = bulk; break;
        case screenshotRaw: setStatus ("Received screenshot (uncompressed)"); replyKind = screenshot; break;
        case infoData:      setStatus ("Received Kelpo info"); replyKind = info; break;
        case setupData:     setStatus ("Received setup data"); replyKind = setup; break;
        case patternData:   setStatus ("Received pattern"); replyKind = singlePattern; break;
        case patternBankData:  setStatus ("Received pattern bank"); replyKind = patternBank; break;
        case sequenceData:     setStatus ("Received sequence"); replyKind = singleSequence; break;
        case sequenceBankData: setStatus ("Received sequence bank"); replyKind = sequenceBank; break;

        case screenshotCompressed:
        {
            setStatus ("Received screenshot");
            const auto decoded = ReplyDecoder::decodeScreenshot (data, decodedReply.size() - 4, screenshotBitmap);

            if (decoded == ReplyDecoder::screenshotSize)
                replyKind = screenshot;
            else
                setStatus ("bitmap  - incorrect num of byes decoded: " + juce::String (decoded));
            break;
        }

        case patchData:
            if (tab == 2)
            {
                setStatus ("Received patch");
                replyKind = singlePatch;
            }
            else if (tab == 0)
            {
                if (processor.pluginState.storeCurrentPreset (data))
                {
                    setStatus ("Received patch");
                    panelRefreshRequest = true;
                    patchChanged = true;
                    notify();
                }
                else
                {
                    setStatus ("Received patch refused: bad magic or CRC");
                }
            }
            break;

        case patchBankData:
            if (tab == 2)
            {
                setStatus ("Received patch bank");
                replyKind = patchBank;
            }
            break;

        case statusData:
            syncPatch();
            setStatus ("Received status");
            break;

        default:
            break;
    }
}

void MIDIProcessor::syncPatch()
{
    const auto synthPatchCrc = Records::readLittleEndian32 (decodedReply.getRawDataPointer() + 4);

    if (synthPatchCrc == lastSentPatchCrc.load())
    {
        patchResendCount = 0;
        return;
    }

    if (patchResendCount > 4)
    {
        patchResendCount = 0;
        return;
    }

    {
        const juce::ScopedLock lock (jobLock);

        if (! editorOpen.load() || ! jobPending.load())
        {
            pendingJob.code = sendEditBuffer;
            pendingJob.data.reset();
            jobPending = true;
            notify();
        }
    }

    ++patchResendCount;
}

void MIDIProcessor::requestScreenshotNow (int tab)
{
    if (awaitingReply.load() || tab != 0 || ! liveScreenshot.load())
        return;

    if (sendRequest ("bitmap cmd", screenshotRequest, 0))
    {
        screenshotRetry = true;
    }
    else
    {
        screenshotRetry = false;
        lastScreenshotRequestMs = clock.getMillisecondCounter();
    }
}

void MIDIProcessor::pollScreenshot (int tab)
{
    if (awaitingReply.load())
        return;

    if (tab != 0 || ! liveScreenshot.load())
    {
        previousTabIndex = tab;
        return;
    }

    const auto now = clock.getMillisecondCounter();

    if (previousTabIndex != 0 || now - lastScreenshotRequestMs >= screenshotIntervalMs)
    {
        previousTabIndex = 0;
        sendRequest ("bitmap cmd", screenshotRequest, 0);
        lastScreenshotRequestMs = now;
    }
}

void MIDIProcessor::handOverEditBuffer()
{
    // Nobody takes the edit buffer while no editor is open.
    if (! editorOpen.load())
        panelRefreshPending = false;

    if (panelRefreshPending.load())
        return;

    if (patchChanged.exchange (false))
        processor.pluginState.refreshEditBuffer();

    if (panelRefreshRequest.exchange (false) && editorOpen.load())
        panelRefreshPending = true;
}

//==============================================================================
void MIDIProcessor::timerCallback()
{
    stopTimer();
    mirrorSynthNrpnToHostParameters();

    if (editorView != nullptr)
    {
        handOverToEditor (*editorView);
    }
    else
    {
        // An editor without a view to take the results: nothing waits for it.
        panelRefreshPending = false;

        if (replyForUI.exchange (false))
            notify();
    }

    rescanAndConnect();
    startTimer (editorView != nullptr ? timerPeriodMs : timerPeriodWithoutEditorMs);
}

void MIDIProcessor::setEditorView (LinkEditorView* view)
{
    editorView = view;

    if (view != nullptr)
        startTimer (timerPeriodMs);
}

void MIDIProcessor::synthNrpnQueued()
{
    // The host parameters follow at once, not only at the next tick, which without an
    // editor is a second away.
    triggerAsyncUpdate();
}

void MIDIProcessor::handleAsyncUpdate()
{
    mirrorSynthNrpnToHostParameters();
}

void MIDIProcessor::mirrorSynthNrpnToHostParameters()
{
    juce::uint8 entries[1024];
    const auto n = synthNrpnFifo.read (entries, 4);

    for (int i = 0; i + 4 <= n; i += 4)
    {
        if (auto* parameter = getParameterForNRPN (entries[i], entries[i + 1]))
        {
            parameter->beginChangeGesture();
            parameter->setValueFromNRPN (entries[i + 2], entries[i + 3]);
            parameter->endChangeGesture();
        }
    }
}

void MIDIProcessor::handOverToEditor (LinkEditorView& view)
{
    auto& state = processor.pluginState;

    if (panelRefreshPending.load())
    {
        view.updateControlsFromPatch();
        panelRefreshPending = false;   // the edit buffer is the MIDI thread's again
        notify();
    }

    const auto modified = state.currentModified.load();

    if (state.presetsChanged.load() || modified != rememberedCurrentModified)
    {
        rememberedCurrentModified = modified;
        state.presetsChanged = false;
        view.updatePatchList();
    }

    for (int port = 0; port < numStatusPorts; ++port)
    {
        juce::String text;

        if (statusLines.takeUnshown (port, text))
            view.showPortMessage (text, port);
    }

    view.showJobPending (jobPending.load());

    std::atomic<bool>* const flags[LinkEditorView::numLamps] { &midiInActive, &midiOutActive, &sysExOutActive, &sysExInActive };

    for (int lamp = 0; lamp < LinkEditorView::numLamps; ++lamp)
        if (flags[lamp]->exchange (false))
            view.lightActivityLamp ((LinkEditorView::Lamp) lamp);

    view.tickIndicators();

    if (replyForUI.load())
    {
        if (replyKind == screenshot)
            view.deliverReply (replyKind, screenshotBitmap, ReplyDecoder::screenshotSize);
        else if (replyKind != noData)
            view.deliverReply (replyKind, decodedReply.getRawDataPointer(), decodedReply.size());

        replyForUI = false;
        notify();   // a reply that completed meanwhile is decoded now
    }

    view.updateValueDisplay();
}

void MIDIProcessor::rescanAndConnect()
{
    const auto now = clock.getMillisecondCounter();

    if (deviceScanDone && now - lastDeviceScanMs < onceASecondMs)
        return;

    deviceScanDone = true;
    lastDeviceScanMs = now;
    updateDeviceList (true);
    updateDeviceList (false);

    if (autoConnectKelpo.load())
    {
        autoConnect (true);
        autoConnect (false);
    }

    // Only into an empty slot, so that a host's program change or state is not replaced;
    // and only with an output to send it on, or it would hold the slot until one opens.
    if (! jobPending.load() && isOutputOpen())
    {
        const juce::uint8 pageFollows = autoPageChange.load() ? 1 : 0;
        postJob (requestStatus, &pageFollows, 1);
    }
}

void MIDIProcessor::autoConnect (bool isInput)
{
    auto& connected = isInput ? inputAutoConnected : outputAutoConnected;

    if (connected.load())
        return;

    int row = -1;

    {
        auto& entries = getEntries (isInput);
        const juce::ScopedLock lock (entries.getLock());

        for (int i = 0; i < entries.size() && row < 0; ++i)
            if (entries.getObjectPointerUnchecked (i)->name.contains ("Kelpo-6"))
                row = i;
    }

    if (row < 0)
        return;

    auto rows = getSelector (isInput).getSelectedRows();
    rows.addRange ({ row, row + 1 });
    getSelector (isInput).setSelectedRows (rows, juce::sendNotification);
    connected = true;
}
} // namespace kelpo
