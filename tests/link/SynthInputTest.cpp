#include <gtest/gtest.h>

#include "support/SimulatorLinkTest.h"

#include <atomic>
#include <thread>
#include <vector>

// The synthesizer's input at full speed: the largest replies, delivered in one go while the
// MIDI thread is kept from draining, are taken at once and whole; a port that closes or a
// MIDI thread that stops meanwhile waits for no delivery; what does not fit is lost message
// by message, and its text stays until the editor has shown it.
namespace kelpo
{
namespace
{
using test::LinkTestRig;
using test::SimulatedKelpo6;
using test::frameReply;
using test::withCrc;
using Bytes = std::vector<juce::uint8>;

namespace kelpo6 = test::kelpo6;

constexpr int deadlineMs = test::simulatorDeadlineMs;

Bytes joined (const std::vector<Bytes>& messages)
{
    Bytes all;

    for (const auto& m : messages)
        all.insert (all.end(), m.begin(), m.end());

    return all;
}

struct SynthInput : test::SimulatorLinkTest
{
    /** Keeps the MIDI thread inside its first drain, where it waits for the preset lock
        that the caller holds: nothing is taken out of the input FIFO meanwhile. */
    void holdTheMidiThread()
    {
        link().statusLines.write (synthOutput, "before the NRPN");
        const juce::uint8 entry[4] { 2, 1, 64, 0 };
        ASSERT_TRUE (link().postJob (MidiJob::queueEditorNrpn, entry, 4));
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return status (synthOutput) != "before the NRPN"; }, deadlineMs));
    }

    void inject (const std::vector<Bytes>& messages)
    {
        for (const auto& m : messages)
            ASSERT_TRUE (rig.ports.inject (sim.getInputPortId(), m.data(), (int) m.size()));
    }

    /** Every message injected so far has been handed to the link. */
    bool everythingDelivered() { return rig.ports.waitUntilDelivered (deadlineMs); }

    juce::int64 lostMessages() { return link().getSynthInputWriter().getLostMessages(); }
    juce::int64 lostBytes() { return link().getSynthInputWriter().getLostBytes(); }

    Bytes decodedReply()
    {
        const auto& reply = link().getDecodedReply();
        return Bytes (reply.begin(), reply.end());
    }

    /** The first packets of a bank reply: full packets of 87 bytes each. */
    std::vector<Bytes> fullPackets (size_t count)
    {
        auto packets = frameReply (0x33, withCrc (sim.getPatchBank (0)));
        packets.resize (count);

        for (const auto& p : packets)
            EXPECT_EQ (p.size(), packetSize);

        return packets;
    }

    /** Foreign SysEx messages of 60000 bytes, more than the empty FIFO holds, joined two to
        a delivery. */
    static std::vector<Bytes> foreignSysExBeyondTheFifo()
    {
        Bytes message (largeMessageSize, 0x11);
        message.front() = 0xF0;
        message.back() = 0xF7;
        std::vector<Bytes> deliveries;

        for (size_t i = 0; i < largeMessagesInjected / 2; ++i)
            deliveries.push_back (joined ({ message, message }));

        return deliveries;
    }

    static constexpr size_t largeMessageSize = 60000;
    static constexpr size_t largeMessagesInjected = 110;
    static constexpr size_t largeMessagesThatFit = (size_t) (MIDIConnection::synthInputFifoSize - 1) / largeMessageSize;
    static_assert (largeMessagesThatFit == 105, "the deliveries must fill the FIFO, with one of them cut");

    static juce::String lossText (size_t messages, size_t bytes)
    {
        return "Input lost: " + juce::String (messages) + " msgs, " + juce::String (bytes) + " bytes";
    }

    static constexpr size_t packetSize = 87;
};

} // namespace

TEST_F (SynthInput, TheLargestRepliesAreTakenAtOnceAndWholeWhileTheMidiThreadDoesNotDrain)
{
    sim.setMemory (kelpo6::makeBytes (kelpo6::memorySize, 4321));

    struct Case
    {
        const char* what;
        int job;
        Bytes data;
        int request, replyCommand, tab;
        Bytes stream;
        const char* received;
        bool asOneMessage;   // every packet in a single delivered message
    };

    const Case cases[] {
        { "a bank of 50 patches", MidiJob::requestPatchBank, { 2 }, 0x15, 0x33, 2, sim.getPatchBank (2), "Received patch bank", false },
        { "the bulk dump", MidiJob::requestBulk, {}, 0x0C, 0x0C, 1, sim.getMemory(), "Received bulk data", false },
        { "a pattern bank as one message of more than 16 KiB", MidiJob::requestPatternBank, { 4 }, 0x1A, 0x38, 2,
          sim.getPatternBank (4), "Received pattern bank", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        link().setEditorState (true, c.tab);

        SimulatedKelpo6::ReplyFaults silent;
        silent.forRequest = c.request;
        silent.silent = true;
        sim.setNextReplyFaults (silent);
        ASSERT_TRUE (post (c.job, c.data));
        ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));

        auto packets = frameReply (c.replyCommand, withCrc (c.stream));

        if (c.asOneMessage)
        {
            packets = { joined (packets) };
            ASSERT_GT (packets[0].size(), (size_t) 16384);
        }

        {
            const juce::ScopedLock holdTheLock (state().getPresetLock());
            holdTheMidiThread();
            inject (packets);

            // Every delivery is over, nothing has been drained and nothing was lost.
            ASSERT_TRUE (everythingDelivered());
            EXPECT_EQ (link().synthInputFifo.getNumReady(), (int) joined (packets).size());
            EXPECT_EQ (lostMessages(), 0);
        }

        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), c.received);
        EXPECT_TRUE (decodedReply() == withCrc (c.stream));
        EXPECT_EQ (lostMessages(), 0);
        ASSERT_TRUE (handedOver());
        sim.clearLog();
    }
}

TEST_F (SynthInput, ClosingTheInputWhileTheSynthesizerSendsWaitsForNoDrainAndKeepsWhatCame)
{
    // Every port change waits for the delivery under way, as on a system with one lock.
    rig.ports.setOneLockForAllPorts (true);
    const auto packets = fullPackets (400);
    {
        const juce::ScopedLock holdTheLock (state().getPresetLock());
        holdTheMidiThread();
        inject (packets);

        // The MIDI thread, still held, has no part in the close.
        link().closeDevice (true, 0);
        EXPECT_FALSE (rig.ports.isStarted (sim.getInputPortId()));
        EXPECT_EQ (status (synthInput), "Closing device");

        // What came before the close is kept whole; the rest found the port closed.
        ASSERT_TRUE (everythingDelivered());
        const auto kept = link().synthInputFifo.getNumReady();
        EXPECT_EQ (kept % (int) packetSize, 0);
        EXPECT_LE (kept, (int) (packets.size() * packetSize));
        EXPECT_EQ (lostMessages(), 0);
    }

    // The MIDI thread goes on as before and drains what was kept.
    waitForAWholePass();
    EXPECT_EQ (link().synthInputFifo.getNumReady(), 0);
    EXPECT_EQ (lostMessages(), 0);
}

TEST_F (SynthInput, AfterTheMidiThreadStopsTheInputFillsItsFifoAndLosesOnlyWhatDoesNotFit)
{
    link().stopMidiThread();
    ASSERT_FALSE (link().isThreadRunning());
    inject (foreignSysExBeyondTheFifo());
    ASSERT_TRUE (everythingDelivered());

    // One delivery is cut between its two messages; each message lost counts, not each delivery.
    const auto lost = largeMessagesInjected - largeMessagesThatFit;
    EXPECT_EQ (link().synthInputFifo.getNumReady(), (int) (largeMessagesThatFit * largeMessageSize));
    EXPECT_EQ (lostMessages(), (juce::int64) lost);
    EXPECT_EQ (lostBytes(), (juce::int64) (lost * largeMessageSize));
    EXPECT_EQ (status (synthInput), lossText (lost, lost * largeMessageSize));
}

TEST_F (SynthInput, AnInputLossStaysOnTheLineUntilTheEditorHasShownIt)
{
    const auto lost = largeMessagesInjected - largeMessagesThatFit;
    const auto loss = lossText (lost, lost * largeMessageSize);
    {
        const juce::ScopedLock holdTheLock (state().getPresetLock());
        holdTheMidiThread();
        inject (foreignSysExBeyondTheFifo());
        ASSERT_TRUE (everythingDelivered());
        EXPECT_EQ (status (synthInput), loss);
    }

    // The MIDI thread then writes a text of its own for every message it takes.
    waitForAWholePass();
    EXPECT_EQ (link().synthInputFifo.getNumReady(), 0);
    EXPECT_EQ (status (synthInput), loss);

    // The loss comes first, the MIDI thread's latest text at the tick after.
    const juce::String aborted ("aborted - SysEx not received correctly");
    ASSERT_TRUE (pumpTimer ([&] { return view.hasShown (aborted, synthInput); }));
    std::vector<juce::String> shown;

    for (const auto& call : view.callsOf (test::FakeEditorView::Call::showPortMessage))
        if (call.number == synthInput)
            shown.push_back (call.text);

    EXPECT_EQ (shown, (std::vector<juce::String> { loss, aborted }));
    EXPECT_EQ (status (synthInput), aborted);
}
} // namespace kelpo
