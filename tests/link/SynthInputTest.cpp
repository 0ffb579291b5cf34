#include <gtest/gtest.h>

#include "support/SimulatorLinkTest.h"

#include <atomic>
#include <thread>
#include <vector>

// The synthesizer's input at full speed: replies far larger than the input FIFO, delivered
// in one go while the MIDI thread is kept from draining, and what happens to a delivery
// that waits for room when its port closes or the MIDI thread stops.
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

    bool aDeliveryWaitsForRoom()
    {
        return LinkTestRig::waitFor ([&] { return link().getSynthInputWriter().isWaitingForRoom(); }, deadlineMs);
    }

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

    /** The full packets that fit into the empty FIFO at once. */
    size_t packetsThatFit() { return (size_t) link().synthInputFifo.getCapacity() / packetSize; }

    static juce::String lossText (size_t messages, size_t bytes)
    {
        return "Input lost: " + juce::String (messages) + " msgs, " + juce::String (bytes) + " bytes";
    }

    static constexpr size_t packetSize = 87;
};

Bytes joined (const std::vector<Bytes>& messages)
{
    Bytes all;

    for (const auto& m : messages)
        all.insert (all.end(), m.begin(), m.end());

    return all;
}
} // namespace

TEST_F (SynthInput, RepliesFarLargerThanTheFifoArriveIntactWhenDeliveredInOneGo)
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
            ASSERT_TRUE (aDeliveryWaitsForRoom());   // the FIFO is full and nothing was lost
        }

        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), c.received);
        EXPECT_TRUE (decodedReply() == withCrc (c.stream));
        EXPECT_EQ (lostMessages(), 0);
        ASSERT_TRUE (handedOver());
        sim.clearLog();
    }
}

TEST_F (SynthInput, ClosingTheInputWhileADeliveryWaitsForRoomReturnsAndTellsTheLoss)
{
    const auto packets = fullPackets (400);
    std::atomic<bool> closed { false };
    std::thread closer;
    {
        const juce::ScopedLock holdTheLock (state().getPresetLock());
        holdTheMidiThread();
        inject (packets);
        ASSERT_TRUE (aDeliveryWaitsForRoom());

        // Closing waits for the delivery under way, which gives up: the MIDI thread, still
        // held, has no part in it.
        closer = std::thread ([&]
        {
            link().closeDevice (true, 0);
            closed = true;
        });
        EXPECT_TRUE (LinkTestRig::waitFor ([&] { return closed.load(); }, deadlineMs));

        EXPECT_FALSE (rig.ports.isStarted (sim.getInputPortId()));
        EXPECT_EQ (link().synthInputFifo.getNumReady(), (int) (packetsThatFit() * packetSize));

        // The waiting packet is lost; so is any the port still delivered while it closed
        // (how many depends on the port's own thread), and never one that fitted.
        const auto lost = lostMessages();
        EXPECT_GE (lost, 1);
        EXPECT_LE (lost, (juce::int64) (packets.size() - packetsThatFit()));
        EXPECT_EQ (lostBytes(), lost * (juce::int64) packetSize);
        // Told after the close's own text, and the MIDI thread has written nothing since.
        EXPECT_EQ (status (synthInput), lossText ((size_t) lost, (size_t) lost * packetSize));
    }

    closer.join();
    const auto lostAtClose = lostMessages();

    // The packets behind it found the port closed; the MIDI thread goes on as before.
    ASSERT_TRUE (rig.ports.waitUntilDelivered (deadlineMs));
    waitForAWholePass();
    EXPECT_EQ (link().synthInputFifo.getNumReady(), 0);
    EXPECT_EQ (lostMessages(), lostAtClose);
}

TEST_F (SynthInput, StoppingTheMidiThreadWhileADeliveryWaitsForRoomReturnsAndTellsTheLoss)
{
    const auto packets = fullPackets (400);
    std::thread stopper;
    {
        const juce::ScopedLock holdTheLock (state().getPresetLock());
        holdTheMidiThread();
        inject (packets);
        ASSERT_TRUE (aDeliveryWaitsForRoom());

        // The delivery gives up as soon as the thread is asked to end, before it has ended.
        stopper = std::thread ([&] { link().stopMidiThread(); });
        EXPECT_TRUE (LinkTestRig::waitFor ([&] { return lostMessages() >= 1; }, deadlineMs));
        EXPECT_TRUE (link().isThreadRunning());

        // Every later message is lost at once: nobody will make room for it.
        EXPECT_TRUE (rig.ports.waitUntilDelivered (deadlineMs));
        const auto lost = packets.size() - packetsThatFit();
        EXPECT_EQ (lostMessages(), (juce::int64) lost);
        EXPECT_EQ (lostBytes(), (juce::int64) (lost * packetSize));
        EXPECT_EQ (status (synthInput), lossText (lost, lost * packetSize));
        EXPECT_FALSE (link().getSynthInputWriter().isWaitingForRoom());
    }

    stopper.join();
    EXPECT_FALSE (link().isThreadRunning());
}
} // namespace kelpo
