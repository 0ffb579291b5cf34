#pragma once

#include "link/LinkClock.h"

namespace kelpo::test
{
/** A clock that stands still until a test moves it. Moving it wakes every thread waiting
    in waitUntil, which then returns so that the caller looks at the time again; so does a
    wait by a thread whose last reading of the clock is out of date, since that thread
    decided to wait on a time that has passed. */
class ManualLinkClock final : public LinkClock
{
public:
    explicit ManualLinkClock (juce::uint32 startTime = 0) noexcept : now (startTime) {}

    juce::uint32 getMillisecondCounter() override;
    juce::uint32 getApproximateMillisecondCounter() override;

    /** Returns at once if dueTime is reached or the clock moved since this thread last read
        it, otherwise when the event is signalled or the clock is moved. No real-time
        timeout. */
    void waitUntil (juce::WaitableEvent& event, juce::uint32 dueTime) override;

    void setTime (juce::uint32 time);
    void advance (juce::uint32 milliseconds);

    /** Threads inside waitUntil right now. */
    int getNumWaiting() const;

    /** Blocks (real time) until exactly `count` threads are inside waitUntil. */
    bool waitForNumWaiting (int count, int timeoutMs = 10000);

    /** Waits asked for a time that the caller's own last reading had already reached: a
        caller doing that in a loop spins. */
    int getNumWaitsForTimesReached() const;

private:
    juce::CriticalSection lock;
    juce::uint32 now;
    juce::uint64 numMoves = 0;
    int numWaitsForTimesReached = 0;
    juce::Array<juce::WaitableEvent*> waiting;
    juce::WaitableEvent waitingChanged;

    JUCE_DECLARE_NON_COPYABLE (ManualLinkClock)
};
} // namespace kelpo::test
