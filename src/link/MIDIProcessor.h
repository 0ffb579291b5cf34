#pragma once

#include <juce_core/juce_core.h>

#include "core/RingBuffer.h"
#include "link/MidiJob.h"

#include <atomic>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;

/** The synth link's active object: the MIDI thread "KelpoMIDIThread" with its job slot.

    One job at a time goes through the slot. While an editor is open a second job is
    refused; without one a new job replaces the pending one. A pending job waits until
    the link has an output to send it on.
*/
class MIDIProcessor : private juce::Thread
{
public:
    static constexpr int idleWaitMs = 500;
    static constexpr int defaultSendRate = 11000;
    static constexpr int setupSize = 256;
    static constexpr int minimumFirmwareSize = 64;
    static constexpr int presetNameSize = 16;

    explicit MIDIProcessor (KelpoEditPluginAudioProcessor& owner);
    ~MIDIProcessor() override;

    /** Any of the program's own threads. True when the job was taken, false when refused. */
    bool postJob (int type, const juce::uint8* data, int numBytes);

    /** Wakes the MIDI thread: its current wait ends at once. */
    using juce::Thread::notify;
    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    /** Takes up the link's options from the plug-in state's settings. */
    void loadSettings();

    /** Published by the editor window: the MIDI thread learns from these, never from a
        pointer to a window the host may be deleting. */
    void setEditorState (bool isOpen, int currentTabIndex) noexcept;
    bool isEditorOpen() const noexcept { return editorOpen.load(); }
    int getEditorTabIndex() const noexcept { return editorTabIndex.load(); }

    /** The send-rate choice (1 = fastest .. 7 = slowest) in bytes per second, never below 1. */
    static int sendRateForChoice (int choice) noexcept;

    //==============================================================================
    // The link's options, written by loadSettings on the message thread and read whole
    // by the MIDI thread.
    std::atomic<int> sendRate { defaultSendRate };
    std::atomic<bool> thruEnabled { false };
    std::atomic<bool> forwardSysExtoDAW { false };
    std::atomic<bool> hideNonKelpo { true };
    std::atomic<bool> autoConnectKelpo { false };
    std::atomic<bool> liveScreenshot { false };
    std::atomic<bool> autoPageChange { false };
    std::atomic<bool> inputAutoConnected { false };
    std::atomic<bool> outputAutoConnected { false };

    std::atomic<bool> outputOpen { false };
    std::atomic<bool> patchChanged { false };
    std::atomic<bool> panelRefreshRequest { false };

    const juce::uint8 channelByte = 1;

    // Producers: the editor (channel messages, NRPN entries); consumer: the MIDI thread.
    RingBuffer editorMessageFifo { 1024 };
    RingBuffer editorNrpnFifo { 1024 };

    //==============================================================================
    /** The pending job, as the MIDI thread sees it. */
    struct Job
    {
        int code = 0;
        juce::MemoryBlock data;
    };

    bool isJobPending() const noexcept { return jobPending.load(); }

    /** MIDI thread: moves the pending job out of the slot, so that a job posted meanwhile
        is kept and the one being dispatched is never touched by postJob. */
    bool takePendingJob (Job& job);

private:
    void run() override;

    KelpoEditPluginAudioProcessor& processor;

    juce::CriticalSection jobLock;      // every writer of the slot holds it
    std::atomic<bool> jobPending { false };
    Job pendingJob;

    std::atomic<bool> editorOpen { false };
    std::atomic<int> editorTabIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};
} // namespace kelpo
