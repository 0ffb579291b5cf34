#pragma once

#include <juce_core/juce_core.h>

#include "link/LinkEditorView.h"
#include "link/MIDITransceiver.h"
#include "link/MidiJob.h"
#include "link/ReplyDecoder.h"
#include "link/SysExCommand.h"

#include <atomic>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;

/** The synth link's active object: the MIDI thread "KelpoMIDIThread" with its job slot.

    Each pass of the thread drains the FIFOs that the other threads fill (the editor's
    NRPN, the host parameters' NRPN, the editor's channel messages, the synthesizer's
    bytes and the DAW's bytes, in that order) and then waits 500 ms or until woken.

    After the drains the pass runs the pending job, decodes a completed reply (or asks for
    a screenshot) and hands the refreshed edit buffer to the panel.

    One job at a time goes through the slot. While an editor is open a second job is
    refused; without one a new job replaces the pending one. A job that sends waits until
    the link has an output; what a job changes in the plug-in itself happens at once.

    A 40 ms timer on the message thread hands the results over: the synthesizer's NRPN to
    the host parameters, and everything else to an open editor's view. Without an editor
    it ticks once a second, for the device rescan and the status request, and the
    synthesizer's NRPN reach the host parameters through a message of their own.
*/
class MIDIProcessor : public MIDITransceiver,
                      private juce::Timer,
                      private juce::AsyncUpdater
{
public:
    static constexpr int idleWaitMs = 500;
    static constexpr int refreshWaitMs = 10;
    static constexpr int timerPeriodMs = 40;
    /** Without an editor the timer has only the once-a-second step to do. */
    static constexpr int timerPeriodWithoutEditorMs = 1001;
    static constexpr juce::uint32 onceASecondMs = 1001;
    static constexpr juce::uint32 screenshotIntervalMs = 1001;
    static constexpr juce::uint32 replyTimeoutMs = 3000;
    static constexpr int encodeBufferSize = 1048576;
    static constexpr int setupSize = 256;
    static constexpr int minimumFirmwareSize = 64;
    static constexpr int presetNameSize = 16;

    explicit MIDIProcessor (KelpoEditPluginAudioProcessor& owner);
    ~MIDIProcessor() override;

    /** Any of the program's own threads. True when the job was taken, false when refused. */
    bool postJob (int type, const juce::uint8* data, int numBytes);

    /** Asks the MIDI thread to end and waits for it (2 s at most); it ends between two
        packets, never inside a send. The link then queues and keeps, but sends nothing. */
    void stopMidiThread();

    /** Takes up the link's options from the plug-in state's settings. */
    void loadSettings();

    /** Published by the editor window: the MIDI thread learns from these, never from a
        pointer to a window the host may be deleting. */
    void setEditorState (bool isOpen, int currentTabIndex) noexcept;
    bool isEditorOpen() const noexcept { return editorOpen.load(); }
    int getEditorTabIndex() const noexcept { return editorTabIndex.load(); }

    /** The send-rate choice (1 = fastest .. 7 = slowest) in bytes per second, never below 1. */
    static int sendRateForChoice (int choice) noexcept;

    /** MIDI thread: writes one NRPN entry into the current working preset. */
    void applyNRPNToPatch (const juce::uint8* nrpn) override;

    /** The host parameter of an NRPN address, or nullptr. */
    KelpoPluginParameter* getParameterForNRPN (int module, int parameter) const;

    /** Message thread: the panel's path for one NRPN entry: the host parameter follows it
        (inside a change gesture, not sent back), then it is queued for the synthesizer. */
    void sendParameterChange (int type, const juce::uint8* nrpn);

    /** Message thread: the open editor's view, or nullptr when it closes. An editor
        that opens gets the timer's hand-over at its 40 ms pace at once. */
    void setEditorView (LinkEditorView* view);

    //==============================================================================
    // Handed from the MIDI thread to the timer: each flag publishes its data and is
    // cleared by the timer when it has taken it.
    std::atomic<bool> replyForUI { false };
    std::atomic<bool> panelRefreshPending { false };

    int getReplyKind() const noexcept { return replyKind; }
    const juce::Array<juce::uint8>& getDecodedReply() const noexcept { return decodedReply; }
    juce::uint32 getLastSentPatchCrc() const noexcept { return lastSentPatchCrc.load(); }

    //==============================================================================
    std::atomic<bool> liveScreenshot { false };
    std::atomic<bool> autoPageChange { false };
    std::atomic<bool> patchChanged { false };
    std::atomic<bool> panelRefreshRequest { false };

    //==============================================================================
    /** The pending job, as the MIDI thread sees it. */
    struct Job
    {
        int code = 0;
        juce::MemoryBlock data;
    };

    bool isJobPending() const noexcept { return jobPending.load(); }

    /** MIDI thread: moves the pending job out of the slot, so that a job posted meanwhile
        is kept and the one being dispatched is never touched by postJob. Without an open
        output only a job that changes the plug-in itself is taken. */
    bool takePendingJob (Job& job, bool outputIsOpen = true);

private:
    void run() override;
    void drainNrpnEntries (const juce::uint8* entries, int numBytes, int sendKind);
    void drainMessages (RingBuffer& fifo, int itemSize, int source);

    // The pending job.
    static bool changesThePluginItself (int jobCode) noexcept;
    void dispatch (const Job& job);
    void sendCurrentPreset();
    void sendProgram (juce::uint8 program);
    void resetModuleOfCurrentPreset (int module);
    void makePresetCurrentAndSend (int index);
    void renameCurrentPreset (const juce::uint8* name16);
    void sendFirmwareImage (const juce::uint8* image, int length);
    void sendBulkImage (const juce::uint8* image, int length);
    void sendSetupBlock (const juce::uint8* setupBytes, int length);

    // Replies and screenshots.
    void handleReplies();
    void decodeReply();
    void runReplyAction (int command, int tab);
    void syncPatch();
    void requestScreenshotNow (int tab);
    void pollScreenshot (int tab);
    void setStatus (const juce::String& text) { statusLines.write (synthInput, text); }

    void handOverEditBuffer();

    // The timer, on the message thread.
    void timerCallback() override;
    void mirrorSynthNrpnToHostParameters();
    void synthNrpnQueued() override;
    void handleAsyncUpdate() override;
    void handOverToEditor (LinkEditorView& view);
    void rescanAndConnect();
    void autoConnect (bool isInput);

    KelpoEditPluginAudioProcessor& processor;

    juce::CriticalSection jobLock;      // every writer of the slot holds it
    std::atomic<bool> jobPending { false };
    Job pendingJob;

    std::atomic<bool> editorOpen { false };
    std::atomic<int> editorTabIndex { -1 };
    LinkEditorView* editorView = nullptr;   // message thread only
    bool applyingEditorNRPN = false;

    // MIDI thread state.
    std::atomic<juce::uint32> lastSentPatchCrc { 0 };
    int patchResendCount = 0;
    int currentProgram = 0;
    int replyKind = noData;
    juce::Array<juce::uint8> decodedReply;
    juce::uint8 screenshotBitmap[ReplyDecoder::screenshotSize] {};
    juce::uint32 lastScreenshotRequestMs = 0;
    bool screenshotRetry = false;
    int previousTabIndex = 0;

    // Timer state.
    juce::uint32 lastDeviceScanMs = 0;
    bool deviceScanDone = false;
    bool rememberedCurrentModified = false;

    // Large buffers are made once: the read buffer (as large as the largest FIFO) and the
    // area the jobs encode into.
    juce::uint8 readBuffer[16384];
    juce::HeapBlock<juce::uint8> encodeBuffer { (size_t) encodeBufferSize };

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};
} // namespace kelpo
