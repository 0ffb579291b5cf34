/*
 * Turns each job taken from the slot into MIDI sends or changes to the current preset. dispatch
 * first matches the request jobs in a table, then the edit-buffer send, and then the jobs that
 * need data. The jobs that touch the preset read or write it under the preset lock and then send
 * it; sendCurrentPreset stores the CRC of what it encoded in lastSentPatchCrc. Large images are
 * cut into packets or transfers sent at growing offsets, and they stop at the first refusal or
 * when the link is stopping.
 */
#include "link/JobRunner.h"

#include "core/Crc32.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/EditBufferHandOver.h"
#include "link/MIDITransceiver.h"
#include "link/MidiJob.h"
#include "link/PatchParameterMap.h"
#include "link/SysExCodec.h"
#include "link/SysExCommand.h"

namespace kelpo
{
JobRunner::JobRunner (MIDITransceiver& transceiver, KelpoEditPluginAudioProcessor& owner, EditBufferHandOver& handOver)
    : link (transceiver), processor (owner), editBuffer (handOver)
{
}

void JobRunner::dispatch (const JobSlot::Job& job)
{
    const auto* d = static_cast<const juce::uint8*> (job.data.getData());
    const auto n = (int) job.data.getSize();

    // Each row ties a job code to its log name and command byte, and says whether the job's first
    // data byte goes with the request; the other rows send 0.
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

        // d[0] is read only when takesValue holds, and that case has already been checked against
        // empty data.
        link.sendRequest (request.name, request.command, request.takesValue ? d[0] : 0);
        return;
    }

    // sendEditBuffer needs no data, so it is handled before the empty-data check.
    if (job.code == sendEditBuffer)
    {
        sendCurrentPreset();
        return;
    }

    // Every job below reads from d, so a job with no data is dropped here.
    if (n == 0)
        return;

    switch (job.code)
    {
        case MidiJob::sendFirmware:      sendFirmwareImage (d, n); break;
        case MidiJob::sendBulk:          sendBulkImage (d, n); break;
        case MidiJob::sendSetup:         sendSetupBlock (d, n); break;
        case MidiJob::sendProgramChange: sendProgram (d[0]); break;
        case MidiJob::resetModule:       resetModuleOfCurrentPreset (d[0]); break;
        case MidiJob::selectPreset:      selectPresetAndSend (d[0]); break;
        case MidiJob::renamePreset:      renameCurrentPreset (d); break;
        default: break;
    }
}

bool JobRunner::sendCurrentPreset()
{
    auto& state = processor.pluginState;
    int length = 0;

    {
        const juce::ScopedLock lock (state.getPresetLock());
        const auto* patch = state.getCurrentPreset();
        // The CRC is taken under the same lock as the encoding, so it matches the bytes that go
        // out even if another thread edits the preset right after.
        lastSentPatchCrc = crcOfPatchBody (patch);
        // currentProgram is the program last set by sendProgram, masked to one byte.
        length = SysExCodec::encodeSysEx (encodeBuffer, patch, PluginState::patchSize, patchData, 0x7E,
                                          currentProgram & 0xFF, 0, link.deviceByte, link.channelByte);
    }

    bool refused = false;
    link.sendSysExData (encodeBuffer, (juce::uint32) length, 0, refused);
    // A refusal is only reported; nothing is retried.
    return ! refused;
}

void JobRunner::sendProgram (juce::uint8 program)
{
    currentProgram = program;
    // The channel byte counts from 1: channel 1 gives status 0xC0, 0 is clamped to 0xC0 and 20 to
    // 0xCF. The program keeps 7 bits, so 130 goes out as 2.
    const juce::uint8 message[2] { (juce::uint8) (0xC0 | juce::jlimit (0, 15, link.channelByte - 1)), (juce::uint8) (program & 0x7F) };
    juce::MidiBuffer buffer;
    buffer.addEvent (message, 2, 1);
    link.sendToSynth (buffer, true, 0, programChange, "program change " + juce::String (program));
}

void JobRunner::resetModuleOfCurrentPreset (int module)
{
    auto& state = processor.pluginState;

    {
        const juce::ScopedLock lock (state.getPresetLock());
        auto* patch = state.getCurrentPreset();
        PatchParameterMap::resetModule (patch, module);
        // The header is renewed while the lock is still held, so the send below never pairs the
        // reset values with an old header.
        Records::renewHeader (patch, Records::patch);
    }

    // New values outside the NRPN path: the host parameters follow them too.
    editBuffer.markNewPreset();
    sendCurrentPreset();
}

void JobRunner::selectPreset (int index)
{
    // The edit buffer is the hand-over's to fill, at the end of this pass.
    processor.pluginState.selectCurrentPreset (index);
    editBuffer.markNewPreset();
}

void JobRunner::selectPresetAndSend (int index)
{
    selectPreset (index);
    sendCurrentPreset();
    // The host is told only after the new preset has gone out.
    processor.programChangedOnTheMidiThread();
}

void JobRunner::renameCurrentPreset (const juce::uint8* name16)
{
    auto& state = processor.pluginState;
    state.renameCurrentPreset (reinterpret_cast<const char*> (name16));

    // Nothing is sent now: the next status reply finds the synthesizer's copy differing
    // and the patch sync sends the renamed preset.
    const juce::ScopedLock lock (state.getPresetLock());
    // The lock keeps another thread from changing the preset between the rename and the checksum.
    lastSentPatchCrc = crcOfPatchBody (state.getCurrentPreset());
}

void JobRunner::sendFirmwareImage (const juce::uint8* image, int length)
{
    juce::uint32 offset = 0;

    // packet runs from 0 to length / 64 inclusive, so a 130-byte image gives packets 0, 1 and 2.
    for (int packet = 0; packet <= length / 64; ++packet)
    {
        if (link.isStopping())
            return;

        const auto size = SysExCodec::makeFirmwarePacket (encodeBuffer, image, length, packet, link.deviceByte, link.channelByte);
        juce::MidiBuffer buffer;
        buffer.addEvent (encodeBuffer.get(), size, 0);

        // A true result from sendToSynth ends the image there.
        if (link.sendToSynth (buffer, false, offset, firmwarePacket, "Sending Firmware data SysEx"))
            return;

        // Each packet is placed after the previous packet's bytes.
        offset += (juce::uint32) size;
    }
}

void JobRunner::sendBulkImage (const juce::uint8* image, int length)
{
    constexpr int sectorsPerTransfer = 96;
    juce::HeapBlock<juce::uint8> packets ((size_t) SysExCodec::encodedSize (bulkTransferSize));
    juce::uint32 offset = 0;

    for (int k = 0; k < 8; ++k)
    {
        // A transfer that the image does not cover in full is not sent.
        if (link.isStopping() || (k + 1) * bulkTransferSize > length)
            return;

        // The start sector splits into two 7-bit bytes: for k = 2 the sector is 192, sent as 1 and
        // 64.
        const auto sector = sectorsPerTransfer * k;
        const auto n = SysExCodec::encodeSysEx (packets, image + k * bulkTransferSize, bulkTransferSize, bulkWrite,
                                                sector >> 7, sector & 0x7F, sectorsPerTransfer, link.deviceByte, link.channelByte);

        if (n == 0)
            return;

        // A refused transfer ends the restore: the later ones must not go out without it,
        // and its refusal stays on the output's status line.
        bool refused = false;
        const auto end = link.sendSysExData (packets, (juce::uint32) n, offset, refused);

        if (refused)
            return;

        // The next transfer starts bulkTransferGap after the end that sendSysExData returned.
        offset = end + bulkTransferGap;
    }
}

void JobRunner::sendSetupBlock (const juce::uint8* setupBytes, int length)
{
    // The whole setup block is encoded in one message, and its refusal is not checked.
    const auto n = SysExCodec::encodeSysEx (encodeBuffer, setupBytes, (juce::uint32) length, setupData, 0, 0, 0,
                                            link.deviceByte, link.channelByte);
    link.sendSysExData (encodeBuffer, (juce::uint32) n, 0);
}
} // namespace kelpo
