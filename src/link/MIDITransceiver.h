#pragma once

#include "link/MIDIConnection.h"

#include <atomic>
#include <deque>

namespace kelpo
{
class KelpoPluginParameter;

/** What a send is: decides which activity lamp a successful send lights. */
enum SendKind : int
{
    editorNrpn = 1,
    editorNote,
    editorController,
    programChange,
    sysExData,
    firmwarePacket,
    sysExRequest,
    dawNote,
    dawController,
    dawPitchWheel,
    dawOther,
    dawNrpn,
    dawSysEx
};

/** Where an incoming message came from. */
enum MidiSource : int { daw = 0, synth = 1, editor = 2 };

/** The link's sending and receiving: everything to the synthesizer goes through
    sendToSynth, at once or paced at the send rate; incoming messages are passed on,
    shown, assembled into NRPN or collected into SysEx replies.
*/
class MIDITransceiver : public MIDIConnection
{
public:
    static constexpr juce::uint32 busyWindowCapMs = 300000;
    static constexpr juce::uint32 pacingLeadMs = 20;
    static constexpr int maximumSysExBlock = 1048575;
    static constexpr int nrpnCacheMs = 450;

    MIDITransceiver();
    ~MIDITransceiver() override;

    /** True only when refused as busy (nothing sent). Sample positions are byte offsets. */
    bool sendToSynth (const juce::MidiBuffer& messages, bool sendNow, juce::uint32 byteOffset,
                      int sendKind, const juce::String& statusMessage);

    /** Sends a block of SysEx messages paced from startOffset; returns the offset after the
        last message sent, or 0 when the block cannot be sent. */
    juce::uint32 sendSysExData (const juce::uint8* data, juce::uint32 length, juce::uint32 startOffset);

    /** The same; `refused` tells whether a message was refused as busy, which ends the
        block there (the returned offset then tells only how far it got). */
    juce::uint32 sendSysExData (const juce::uint8* data, juce::uint32 length, juce::uint32 startOffset, bool& refused);

    /** Sends a 10-byte request at once; true when refused as busy. */
    bool sendRequest (const juce::String& name, int command, int value);

    /** True while an output still has paced messages queued: a new transfer waits. */
    bool isPacedTransferQueued() const;

    /** Any thread (the timer): shows on the output's status line the paced messages that
        an output refused since the last look. */
    void reportPacedRefusals();

    /** MIDI thread: one NRPN entry as controllers 99, 98, 6 and 38, leaving out the
        controllers whose value the synthesizer already has. False when no output took it
        (none is open, or a transfer is going out). */
    bool sendNRPN (const juce::uint8* nrpn, int sendKind);

    /** MIDI thread: one parsed message from one of the three sources. */
    void handleMidiMessage (const juce::MidiMessage& message, int source);

    /** MIDI thread: writes one NRPN entry into the current working preset. */
    virtual void applyNRPNToPatch (const juce::uint8* nrpn) = 0;

    //==============================================================================
    const juce::uint8 deviceByte = 6;
    const juce::uint8 channelByte = 1;

    std::atomic<int> sendRate { 11000 };
    std::atomic<bool> thruEnabled { false };         // stored only: the DAW's MIDI always passes
    std::atomic<bool> forwardSysExtoDAW { false };   // stored only: nothing goes to the host
    std::atomic<bool> awaitingReply { false };
    std::atomic<juce::uint32> awaitingReplySince { 0 };   // the request, or the last reply packet

    // The collected replies, for the decoder on the MIDI thread. Replies that complete
    // while an earlier one still waits for the decoder queue up behind it (up to
    // maximumWaitingReplies), so a quick run of replies loses none; the oldest is up.
    static constexpr int maximumWaitingReplies = 8;
    bool replyReady = false;
    juce::uint8 replyCommand = 0;
    juce::Array<juce::uint8>& getCompletedReply() noexcept { return completedReplies.front().bytes; }

    /** MIDI thread: the oldest completed reply has been taken; the next one is up. */
    void completedReplyTaken();

    /** Any thread: the reply collected so far will never be completed. */
    void outdatePartialReply() noexcept { partialReplyOutdated = true; }

protected:
    /** Any thread: the reply collected so far will never be completed; it is dropped
        before the next SysEx from the synthesizer is collected. */
    std::atomic<bool> partialReplyOutdated { false };

    void outputOpened() override;
    void inputClosed() override;

    /** MIDI thread: an NRPN from the synthesizer was queued in synthNrpnFifo. */
    virtual void synthNrpnQueued() {}

private:
    enum class SendResult { sent, busy, noOutput, refused, invalid };

    SendResult send (const juce::MidiBuffer& messages, bool sendNow, juce::uint32 byteOffset,
                     int sendKind, const char* statusMessage, size_t statusLength);

    /** The one critical section of every send; deliver (entry, firstDue, rate) hands the
        messages to one open output. */
    template <typename Deliver>
    SendResult sendThrough (bool sendNow, juce::uint32 byteOffset, int sendKind,
                            const char* statusMessage, size_t statusLength, Deliver&& deliver);
    void receiveSysEx (const juce::uint8* bytes, int numBytes);
    void abortCollection();
    void discardPartialReply() noexcept;
    void assembleNrpn (int controller, int value, bool fromSynth);
    void passThrough (const juce::MidiMessage& message, int sendKind, const juce::String& text);
    void resetNrpnCache (juce::uint32 now) noexcept;

    juce::CriticalSection sendLock;
    // The busy window as its start and length: elapsed time since the start is an unsigned
    // difference, right across the counter's wrap and however long ago the window was.
    juce::uint32 busyStart = 0;
    juce::uint32 busyLength = 0;

    // Used by sendNRPN on the MIDI thread only; other threads ask for a reset.
    juce::uint8 sentNrpnCache[3] { 255, 255, 255 };
    juce::uint32 nrpnCacheResetTime = 0;
    std::atomic<bool> nrpnCacheResetRequested { false };

    // Reply collection, MIDI thread only.
    struct CompletedReply
    {
        juce::Array<juce::uint8> bytes;
        juce::uint8 command = 0;
    };

    void completeReply (juce::uint8 command);

    juce::Array<juce::uint8> receiveBuffer;
    juce::Array<juce::uint8>* currentReceiveBuffer = &receiveBuffer;
    std::deque<CompletedReply> completedReplies;
    int receiveCount = 0;
    int lastF0Index = -1;

    juce::uint8 synthNrpnAssembly[4] {};
    int synthNrpnSeen = 0;
    juce::uint8 dawNrpnAssembly[4] {};
    int dawNrpnSeen = 0;

    JUCE_DECLARE_NON_COPYABLE (MIDITransceiver)
};
} // namespace kelpo
