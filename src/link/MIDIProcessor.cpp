#include "link/MIDIProcessor.h"

#include "core/KelpoEditPluginAudioProcessor.h"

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
    : juce::Thread ("KelpoMIDIThread"),
      processor (owner)
{
    startThread (juce::Thread::Priority::high);
}

MIDIProcessor::~MIDIProcessor()
{
    signalThreadShouldExit();
    notify();
    stopThread (2000);
}

void MIDIProcessor::run()
{
    // Each pass ends in a wait of 500 ms that any producer cuts short by waking the thread.
    while (! threadShouldExit())
        wait (idleWaitMs);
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

bool MIDIProcessor::takePendingJob (Job& job)
{
    const juce::ScopedLock lock (jobLock);

    if (! jobPending.load())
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
} // namespace kelpo
