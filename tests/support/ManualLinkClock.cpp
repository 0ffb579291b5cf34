#include "support/ManualLinkClock.h"

namespace kelpo::test
{
namespace
{
/** What this thread saw at its last reading, to tell whether the clock moved since. */
struct Reading
{
    const ManualLinkClock* clock = nullptr;
    juce::uint64 numMoves = 0;
};

thread_local Reading lastReading;
} // namespace

juce::uint32 ManualLinkClock::getMillisecondCounter()
{
    const juce::ScopedLock sl (lock);
    lastReading = { this, numMoves };
    return now;
}

juce::uint32 ManualLinkClock::getApproximateMillisecondCounter()
{
    return getMillisecondCounter();
}

void ManualLinkClock::waitUntil (juce::WaitableEvent& event, juce::uint32 dueTime)
{
    bool returnAtOnce = false;

    // Registered before the time is checked: a move in between signals the event, so the
    // wait below returns at once instead of missing it.
    {
        const juce::ScopedLock sl (lock);
        waiting.add (&event);
        const auto movedSinceRead = lastReading.clock == this && lastReading.numMoves != numMoves;
        const auto reached = hasReached (now, dueTime);

        if (reached && ! movedSinceRead)
            ++numWaitsForTimesReached;

        returnAtOnce = movedSinceRead || reached;
    }

    waitingChanged.signal();

    if (! returnAtOnce)
        event.wait();

    // Deliberately not a scope guard: a thread killed inside the wait stays counted, which
    // is how a test sees that a sender failed to wake up and stop.
    {
        const juce::ScopedLock sl (lock);
        waiting.removeFirstMatchingValue (&event);
    }

    waitingChanged.signal();
}

void ManualLinkClock::setTime (juce::uint32 time)
{
    const juce::ScopedLock sl (lock);
    now = time;
    ++numMoves;

    for (auto* event : waiting)
        event->signal();
}

void ManualLinkClock::advance (juce::uint32 milliseconds)
{
    const juce::ScopedLock sl (lock);
    setTime (now + milliseconds);
}

int ManualLinkClock::getNumWaiting() const
{
    const juce::ScopedLock sl (lock);
    return waiting.size();
}

int ManualLinkClock::getNumWaitsForTimesReached() const
{
    const juce::ScopedLock sl (lock);
    return numWaitsForTimesReached;
}

bool ManualLinkClock::waitForNumWaiting (int count, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (getNumWaiting() != count)
    {
        const auto remaining = (juce::int32) (deadline - juce::Time::getMillisecondCounter());

        if (remaining <= 0)
            return false;

        waitingChanged.wait ((int) remaining);
    }

    return true;
}
} // namespace kelpo::test
