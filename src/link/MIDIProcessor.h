#pragma once

#include <juce_core/juce_core.h>

#include "core/LinkSettingsListener.h"
#include "core/MessageThreadCallbacks.h"
#include "link/EditBufferHandOver.h"
#include "link/EditorPresence.h"
#include "link/HostRequests.h"
#include "link/JobRunner.h"
#include "link/JobSlot.h"
#include "link/LinkEditorView.h"
#include "link/MIDITransceiver.h"
#include "link/MidiJob.h"
#include "link/PresetParameterValues.h"
#include "link/ReplyHandler.h"
#include "link/TimerHandOver.h"

#include <atomic>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;

/** The synth link's active object: the MIDI thread "KelpoMIDIThread" with its job slot.

    Each pass of the thread drains the FIFOs that the other threads fill (the editor's
    NRPN, the host parameters' NRPN, the editor's channel messages, the synthesizer's
    bytes and the DAW's bytes, in that order) and then waits 500 ms or until woken.

    After the drains the pass runs the pending job (JobRunner), handles a completed reply
    or the screenshot poll (ReplyHandler) and hands the refreshed edit buffer to the panel
    (EditBufferHandOver).

    One job at a time goes through the slot (JobSlot). While an editor is open a second
    job is refused; without one a new job replaces the pending one. A job that sends waits
    until the link has an output; what a job changes in the plug-in itself happens at once.

    A 40 ms timer on the message thread hands the results over (TimerHandOver): the
    synthesizer's NRPN to the host parameters, and everything else to an open editor's view.
    Without an editor it ticks once a second, for the device rescan and the status request,
    and the synthesizer's NRPN reach the host parameters through a message of their own.
*/
class MIDIProcessor : public MIDITransceiver,
                      public LinkSettingsListener,
                      private MessageThreadCallbacks::Client
{
public:
    // Settings the parts read (loaded by loadSettings).
    std::atomic<bool> liveScreenshot { false };
    std::atomic<bool> autoPageChange { false };

private:
    // The parts come first: the references below name their members.
    KelpoEditPluginAudioProcessor& processor;
    EditorPresence editorPresence;
    HostRequests hostRequests;
    JobSlot jobSlot;
    EditBufferHandOver editBuffer;
    JobRunner jobs;
    ReplyHandler replies;
    TimerHandOver timer;

public:
    static constexpr int idleWaitMs = 500;
    static constexpr int refreshWaitMs = 10;
    static constexpr int timerPeriodMs = 40;
    /** Without an editor the timer has only the once-a-second step to do. */
    static constexpr int timerPeriodWithoutEditorMs = 1001;
    static constexpr juce::uint32 onceASecondMs = TimerHandOver::onceASecondMs;
    static constexpr juce::uint32 screenshotIntervalMs = ReplyHandler::screenshotIntervalMs;
    static constexpr juce::uint32 replyTimeoutMs = ReplyHandler::replyTimeoutMs;
    static constexpr int encodeBufferSize = JobRunner::encodeBufferSize;
    static constexpr int setupSize = 256;
    static constexpr int minimumFirmwareSize = 64;
    static constexpr int presetNameSize = 16;

    explicit MIDIProcessor (KelpoEditPluginAudioProcessor& owner);
    ~MIDIProcessor() override;

    /** Starts the timer and the MIDI thread, once the processor that owns the link is
        whole: both reach its parameters, which the host may be reading meanwhile. */
    void start();

    /** Ends the MIDI thread and the timer, waiting for a tick under way on the message
        thread; the owner calls it before it lets go of the link, since both reach the
        owner through its pointer to the link. Idempotent. */
    void stop();

    /** Any of the program's own threads. True when the job was taken, false when refused. */
    bool postJob (int type, const juce::uint8* data, int numBytes);

    /** Any thread: the host's program change. Never refused: the latest program asked for
        wins, and getRequestedProgram answers it until the MIDI thread has made it current
        (and sent it, and told the host). While an editor's view is open the timer hands
        it to the view first, which selects it as its user would; it never waits, locks or
        allocates on the calling thread. */
    void requestProgram (int index);
    int getRequestedProgram() const noexcept { return hostRequests.getProgramAskedFor(); }

    /** Any thread: the MIDI thread makes the preset current, sends it and tells the host,
        as for the host's program change, whatever job is pending. */
    void selectProgram (int index);

    /** Any thread: the host restored its state: the hand-over refreshes the edit buffer
        and the panel from the restored current preset, which goes to the synthesizer once
        an output is open. Never refused. */
    void requestEditBufferSend();
    bool isEditBufferSendRequested() const noexcept { return hostRequests.isEditBufferSendRequested(); }

    /** Any thread: a state restore replaces what the host asked for before it. */
    void forgetRequestedProgram() noexcept { hostRequests.forgetPrograms(); }

    /** What each host parameter shows for each preset, for a program change on any thread. */
    PresetParameterValues& getPresetParameterValues() noexcept { return presetValues; }

    /** Message thread: once after each new preset, the host parameters take its values. */
    void updateHostParametersIfOutdated() { timer.updateHostParametersIfOutdated(); }

    /** Any thread: preset `index` was rewritten in the plug-in state (a restore of its
        working copy, a librarian drop into it). The hand-over refreshes the edit buffer and
        the panel; when it is the current preset, the host parameters follow it too. Nothing
        is sent. Never refused. */
    void presetRewritten (int index);

    /** Asks the MIDI thread to end and waits for it (2 s at most); it ends between two
        packets, never inside a send. The link then queues and keeps, but sends nothing. */
    void stopMidiThread();

    /** Takes up the link's options from the plug-in state's settings. */
    void loadSettings() override;
    void presetsWritten() override;

    /** Published by the editor window: the MIDI thread learns from these, never from a
        pointer to a window the host may be deleting. */
    void setEditorState (bool isOpen, int currentTabIndex) noexcept { editorPresence.set (isOpen, currentTabIndex); }
    bool isEditorOpen() const noexcept { return editorPresence.isOpen(); }
    int getEditorTabIndex() const noexcept { return editorPresence.getTabIndex(); }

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
    LinkEditorView* getEditorView() const noexcept { return editorView; }

    //==============================================================================
    // Handed from the MIDI thread to the timer: each flag publishes its data and is
    // cleared by the timer when it has taken it.
    std::atomic<bool>& replyForUI;
    std::atomic<bool>& panelRefreshPending;

    int getReplyKind() const noexcept { return replies.getReplyKind(); }
    const juce::Array<juce::uint8>& getDecodedReply() const noexcept { return replies.getDecodedReply(); }
    juce::uint32 getLastSentPatchCrc() const noexcept { return jobs.getLastSentPatchCrc(); }

    std::atomic<bool>& patchChanged;
    std::atomic<bool>& panelRefreshRequest;

    //==============================================================================
    /** The pending job, as the MIDI thread sees it. */
    using Job = JobSlot::Job;

    bool isJobPending() const noexcept { return jobSlot.isPending(); }

    /** MIDI thread: moves the pending job out of the slot, so that a job posted meanwhile
        is kept and the one being dispatched is never touched by postJob. Without an open
        output only a job that changes the plug-in itself is taken. */
    bool takePendingJob (Job& job, bool outputIsOpen = true) { return jobSlot.take (job, outputIsOpen); }

private:
    void run() override;
    void drainNrpnEntries (const juce::uint8* entries, int numBytes, int sendKind);
    void drainMessages (RingBuffer& fifo, int itemSize, int source);
    void drainHostParameterChanges();
    void applyNRPNToPreset (const juce::uint8* nrpn, int preset);
    void runHostRequests();
    void runPendingJob();

    void timerTicked() override;
    void synthNrpnQueued() override;
    void asyncUpdateArrived() override;

    void handProgramToEditor();

    LinkEditorView* editorView = nullptr;   // message thread only
    std::atomic<bool> editorViewAttached { false };
    bool applyingEditorNRPN = false;
    bool currentPresetOwed = false;   // MIDI thread only

    // Made once: the read buffer, as large as the largest FIFO (a read takes all that is
    // ready), and the preset of each host parameter change read into it.
    juce::HeapBlock<juce::uint8> readBuffer { (size_t) synthInputFifoSize };
    int hostChangePresets[HostParameterTable::numParameters];

    PresetParameterValues presetValues;

    // The host may build and destroy the link on any thread while the message thread runs.
    MessageThreadCallbacks messageThread { *this };

    JUCE_DECLARE_NON_COPYABLE (MIDIProcessor)
};
} // namespace kelpo
