#include <gtest/gtest.h>

#include "link/SystemLinkClock.h"
#include "support/ManualLinkClock.h"

#include <thread>

namespace kelpo
{
TEST (LinkClock, HasReachedAcrossTheWrap)
{
    struct Case { juce::uint32 now, time; bool reached; };
    const Case cases[] {
        { 0, 0, true },
        { 1, 0, true },
        { 0, 1, false },
        { 5, 0xFFFFFFF0u, true },          // the counter has wrapped since
        { 0xFFFFFFF0u, 5, false },         // due just after the wrap
        { 0x7FFFFFFFu, 0, true },          // the furthest past it can tell
        { 0x80000000u, 0, false },         // half the range on reads as the future
        { 3000000000u, 2999999999u, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LinkClock::hasReached (c.now, c.time), c.reached) << c.now << " vs " << c.time;
}

TEST (LinkClock, TheDefaultIsTheSystemClockUnlessOneIsInstalled)
{
    EXPECT_NE (dynamic_cast<SystemLinkClock*> (&LinkClock::getDefault()), nullptr);

    test::ManualLinkClock manual;
    LinkClock::setDefault (&manual);
    EXPECT_EQ (&LinkClock::getDefault(), &manual);

    LinkClock::setDefault (nullptr);
    EXPECT_NE (dynamic_cast<SystemLinkClock*> (&LinkClock::getDefault()), nullptr);
}

TEST (SystemLinkClock, WaitUntilReturnsAtOnceForATimeReached)
{
    SystemLinkClock clock;
    const auto now = clock.getMillisecondCounter();

    // A wrong sign would make each of these a wait of about 49 days, and a wait for the
    // distance an hour: either is far beyond the deadline.
    for (const auto due : { now, now - 1000, now - 3600000 })
    {
        SCOPED_TRACE (juce::String (now - due) + " ms ago");
        juce::WaitableEvent signalledOnlyToFreeAStuckWait, returned;
        std::thread waiter ([&] { clock.waitUntil (signalledOnlyToFreeAStuckWait, due); returned.signal(); });

        const auto returnedByItself = returned.wait (10000);
        signalledOnlyToFreeAStuckWait.signal();
        waiter.join();

        EXPECT_TRUE (returnedByItself);
        EXPECT_TRUE (LinkClock::hasReached (clock.getMillisecondCounter(), due));
    }
}

TEST (SystemLinkClock, WaitUntilEndsWhenTheEventIsSignalled)
{
    SystemLinkClock clock;
    juce::WaitableEvent wake, returned;
    const auto farAhead = clock.getMillisecondCounter() + 3600000;

    std::thread waiter ([&] { clock.waitUntil (wake, farAhead); returned.signal(); });

    wake.signal();
    const auto woke = returned.wait (10000);
    waiter.join();   // were it still asleep, this would hang rather than pass

    EXPECT_TRUE (woke);
}

TEST (SystemLinkClock, WaitUntilDoesNotReturnBeforeTheDueTime)
{
    SystemLinkClock clock;
    juce::WaitableEvent neverSignalled;

    for (int i = 0; i < 20; ++i)
    {
        const auto due = clock.getMillisecondCounter() + 3;
        clock.waitUntil (neverSignalled, due);
        ASSERT_TRUE (LinkClock::hasReached (clock.getMillisecondCounter(), due));
    }
}

TEST (ManualLinkClock, MovingTheClockWakesAWaiterThatLooksAgain)
{
    test::ManualLinkClock clock { 0xFFFFFFF0u };
    juce::WaitableEvent event, returned;

    std::thread waiter ([&] { clock.waitUntil (event, 0x10u); returned.signal(); });
    ASSERT_TRUE (clock.waitForNumWaiting (1));

    clock.advance (0x20);   // across the wrap, to the due time
    EXPECT_TRUE (returned.wait (10000));
    waiter.join();

    EXPECT_EQ (clock.getMillisecondCounter(), 0x10u);
    EXPECT_EQ (clock.getNumWaiting(), 0);
}

TEST (ManualLinkClock, AWaitDecidedOnAnOutOfDateReadingReturnsAtOnce)
{
    test::ManualLinkClock clock { 100 };
    juce::WaitableEvent neverSignalled;

    const auto seen = clock.getMillisecondCounter();
    clock.advance (5);                         // moved between the reading and the wait
    clock.waitUntil (neverSignalled, seen + 10);   // would sleep for good otherwise

    EXPECT_EQ (clock.getNumWaiting(), 0);
    EXPECT_EQ (clock.getNumWaitsForTimesReached(), 0);   // the caller could not have known

    clock.waitUntil (neverSignalled, clock.getMillisecondCounter());
    EXPECT_EQ (clock.getNumWaitsForTimesReached(), 1);
}
} // namespace kelpo
