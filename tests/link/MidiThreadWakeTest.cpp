#include <gtest/gtest.h>

#include "link/MIDIConnection.h"
#include "link/MidiThreadWake.h"
#include "support/AllocationCounter.h"
#include "support/LinkTestRig.h"

#include <atomic>
#include <thread>

namespace kelpo
{
namespace
{
constexpr int longWaitMs = 60000;   // far beyond every deadline: only a wake ends it

/** A link thread that sleeps between passes as the MIDI thread does, only far longer. */
class SleepyLinkThread : public MIDIConnection
{
public:
    ~SleepyLinkThread() override { stopThread (20000); }

    void start() { startThread(); }
    bool stop (int timeoutMs) { return stopThread (timeoutMs); }

    std::atomic<int> passes { 0 };

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            ++passes;
            waitForWake (longWaitMs);
        }
    }
};
} // namespace

TEST (MIDIThreadWake, AWakeBeforeTheWaitEndsItAndWakesDoNotPileUp)
{
    MidiThreadWake wake;
    wake.wake();
    wake.wake();
    wake.wake();

    EXPECT_TRUE (wake.wait (longWaitMs));   // at once: the wakes came first
    EXPECT_FALSE (wake.wait (1));           // all three were used up by that one wait
}

TEST (MIDIThreadWake, NoWakeIsLostBetweenTwoThreads)
{
    // Ping-pong: each side wakes the other and waits for its answer, so wakes meet the
    // other thread both awake and asleep.
    MidiThreadWake toWorker, toTest;
    constexpr int rounds = 20000;
    std::atomic<int> lost { 0 };

    // A wait may end early without a wake (a signal, or a spurious return of the futex):
    // only a wake that never comes within the deadline is lost.
    auto wokenWithin = [] (MidiThreadWake& wake, juce::uint32 deadlineMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + deadlineMs;

        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= end)
                return false;

            if (wake.wait ((int) (end - now)))
                return true;
        }
    };

    std::thread worker ([&]
    {
        for (int i = 0; i < rounds && lost.load() == 0; ++i)
        {
            if (! wokenWithin (toWorker, 20000))
                ++lost;

            toTest.wake();
        }
    });

    for (int i = 0; i < rounds && lost.load() == 0; ++i)
    {
        toWorker.wake();

        if (! wokenWithin (toTest, 20000))
            ++lost;
    }

    toWorker.wake();
    worker.join();
    EXPECT_EQ (lost.load(), 0);
}

TEST (MIDIThreadWake, WakingNeitherLocksNorAllocates)
{
    MidiThreadWake wake;
    std::atomic<bool> done { false };
    std::atomic<int> woken { 0 };

    std::thread sleeper ([&]
    {
        while (! done.load())
            if (wake.wait (longWaitMs))
                ++woken;
    });

    // Wakes that find the sleeper asleep and wakes that find it awake alike.
    std::size_t allocations = 0, locks = 0;

    for (int i = 0; i < 1000; ++i)
    {
        const auto before = woken.load();
        {
            test::AllocationCounter counter;
            wake.wake();
            allocations += counter.getAllocations();
            locks += counter.getLocks();
        }
        ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return woken.load() > before; }));
    }

    done = true;
    wake.wake();
    sleeper.join();

    EXPECT_EQ (allocations, 0u);

    if (test::AllocationCounter::seesEverything())
        EXPECT_EQ (locks, 0u);
}

TEST (MIDIThreadWake, EveryWakeOfTheLinkEndsItsWait)
{
    SleepyLinkThread link;
    link.start();
    ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return link.passes.load() >= 1; }));

    for (int i = 0; i < 50; ++i)
    {
        const auto before = link.passes.load();
        link.wake();
        ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return link.passes.load() > before; })) << i;
    }

    EXPECT_TRUE (link.stop (20000));
}

TEST (MIDIThreadWake, StoppingTheThreadEndsItsWaitAtOnce)
{
    // The framework's stop signals its own event, on which the link never sleeps: the exit
    // signal must wake the link's sleep too, or the stop gives up and kills the thread.
    SleepyLinkThread link;
    link.start();
    ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return link.passes.load() >= 1; }));

    EXPECT_TRUE (link.stop (20000));
    EXPECT_FALSE (link.isThreadRunning());
}
} // namespace kelpo
