#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "link/MIDIProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LinkTestRig.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace kelpo
{
namespace
{
// The value LSB that marks the entry queued first, ahead of each batch.
constexpr int primerLsb = 127;

/** Sits on the synthesizer's output and notes, on the sending thread (the MIDI thread),
    each controller message with that thread's allocation total at that moment. Records
    into fixed arrays, so it adds no allocation of its own.

    While holdAtPrimer is set, the MIDI thread is kept inside the send of the primer's
    last controller, after it has read the FIFO: what is queued meanwhile comes in the
    next drain, whole. */
class DrainProbe
{
public:
    static constexpr int capacity = 4096;

    void record (const juce::uint8* bytes, int numBytes) noexcept
    {
        const auto i = count.load (std::memory_order_relaxed);

        if (i >= capacity || numBytes != 3)
            return;

        messages[(size_t) i] = { bytes[0], bytes[1], bytes[2] };
        totals[(size_t) i] = test::AllocationCounter::allocationsSoFarOnThisThread();
        count.store (i + 1, std::memory_order_release);

        if (bytes[1] == 38 && bytes[2] == primerLsb)
            while (holdAtPrimer.load())
                std::this_thread::yield();
    }

    std::atomic<bool> holdAtPrimer { false };

    /** The position of the first controller 38 with this value at or after from, or -1. */
    int findLsb (int value, int from) const noexcept
    {
        const auto n = count.load (std::memory_order_acquire);

        for (int i = from; i < n; ++i)
            if (messages[(size_t) i][1] == 38 && messages[(size_t) i][2] == value)
                return i;

        return -1;
    }

    int size() const noexcept { return count.load (std::memory_order_acquire); }
    std::size_t totalAt (int i) const noexcept { return totals[(size_t) i]; }

private:
    std::array<std::array<juce::uint8, 3>, capacity> messages {};
    std::array<std::size_t, capacity> totals {};
    std::atomic<int> count { 0 };
};

struct MIDIThreadDrains : ::testing::Test
{
    MIDIThreadDrains()
    {
        rig.connect();
        rig.ports.setReceiver (rig.synthOutput, [this] (const juce::uint8* bytes, int numBytes)
                               {
                                   probe.record (bytes, numBytes);
                               });
    }

    ~MIDIThreadDrains() override
    {
        probe.holdAtPrimer = false;
        rig.ports.setReceiver (rig.synthOutput, nullptr);
    }

    /** Queues a batch that one drain takes whole, and returns what the MIDI thread
        allocated from the batch's first message to its last. queue (n) queues entry n,
        whose value LSB is n; queue (-1) queues the primer, whose LSB is primerLsb. */
    std::size_t allocationsWhileDraining (int numEntries, const std::function<void (int)>& queue)
    {
        const auto start = probe.size();
        probe.holdAtPrimer = true;
        queue (-1);

        int primer = -1;
        EXPECT_TRUE (test::LinkTestRig::waitFor ([&] { return (primer = probe.findLsb (primerLsb, start)) >= 0; }));
        const auto batchStart = primer + 1;

        for (int n = 0; n < numEntries; ++n)
            queue (n);

        probe.holdAtPrimer = false;

        int last = -1;
        EXPECT_TRUE (test::LinkTestRig::waitFor ([&] { return (last = probe.findLsb (numEntries - 1, batchStart)) >= 0; }));

        if (primer < 0 || last < batchStart)
            return (std::size_t) -1;

        return probe.totalAt (last) - probe.totalAt (batchStart);
    }

    test::LinkTestRig rig;
    DrainProbe probe;
};
} // namespace

// A drain of 2N entries allocates no more than one of N: nothing is allocated per entry.
TEST_F (MIDIThreadDrains, EditorNrpnAllocatesNothingPerEntry)
{
    const auto queueEditorEntry = [this] (int n)
    {
        // Every byte differs from the entry before, so each entry sends all four controllers.
        const juce::uint8 entry[4] { (juce::uint8) (n < 0 ? 20 : 1 + n % 2), (juce::uint8) (n < 0 ? 50 : 1 + n % 2),
                                     (juce::uint8) (n < 0 ? 10 : 64 + n % 2), (juce::uint8) (n < 0 ? primerLsb : n) };
        EXPECT_TRUE (rig.link().postJob (MidiJob::queueEditorNrpn, entry, 4));
    };

    constexpr int n = 40;
    const auto forN = allocationsWhileDraining (n, queueEditorEntry);
    const auto for2N = allocationsWhileDraining (2 * n, queueEditorEntry);

    EXPECT_EQ (for2N, forN) << n << " entries: " << forN << " allocations, " << 2 * n << ": " << for2N;
}

TEST_F (MIDIThreadDrains, HostParameterChangesAllocateNothingPerEntry)
{
    auto& processor = rig.getProcessor();

    const auto queueHostChange = [&processor] (int n)
    {
        // Distinct parameters, each with a value whose wire LSB is n.
        const auto index = n < 0 ? 353 : (n * 3) % 350;
        auto& parameter = *dynamic_cast<KelpoPluginParameter*> (processor.getParameters()[index]);
        juce::AudioProcessorParameter& asSeenByTheHost = parameter;
        asSeenByTheHost.setValue (parameter.convertTo0to1 ((float) (384 + (n < 0 ? primerLsb : n))));
    };

    constexpr int n = 40;
    const auto forN = allocationsWhileDraining (n, queueHostChange);
    const auto for2N = allocationsWhileDraining (2 * n, queueHostChange);

    EXPECT_EQ (for2N, forN) << n << " entries: " << forN << " allocations, " << 2 * n << ": " << for2N;
}
} // namespace kelpo
