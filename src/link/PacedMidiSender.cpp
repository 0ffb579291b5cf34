/*
 * Runs one thread per output that takes messages from a time-ordered queue and hands each one to
 * the port when it falls due. Due times sit on a 64-bit millisecond line, anchored by a reference
 * pair (counter value and key) that moves with the clock, so the 32-bit counter's wrap never
 * reorders the queue. schedule adds entries and wakes the thread. run sends each message with the
 * lock released and then signals progress, which waitUntilSentUpTo waits on. run and schedule
 * touch the queue, the reference pair, sending and observedTime only under queueLock.
 */
#include "link/PacedMidiSender.h"

#include <cmath>

namespace kelpo
{
namespace
{
// Example: position 5500 at 11000 bytes per second gives floor (500.0) = 500 ms after the start.
// Position 11 gives 1 ms.
juce::int64 delayForPosition (int samplePosition, double bytesPerSecond) noexcept
{
    // Only the delay is worked out in floating point; the start time stays an exact integer.
    return (juce::int64) std::floor (1000.0 * juce::jmax (0, samplePosition) / bytesPerSecond);
}

double limitedRate (double bytesPerSecond) noexcept
{
    // A NaN fails every comparison, so the negated test catches it along with rates below 1. For
    // example, 0 becomes 1 and 300000 becomes 200000.
    if (! (bytesPerSecond >= PacedMidiSender::slowestRate))   // NaN as well
        return PacedMidiSender::slowestRate;

    return juce::jmin (bytesPerSecond, PacedMidiSender::fastestRate);
}
} // namespace

PacedMidiSender::PacedMidiSender (MidiOutputPort& portToUse, LinkClock& clockToUse)
    : juce::Thread ("KelpoPacedSend"),
      port (portToUse),
      clock (clockToUse),
      referenceTime (clockToUse.getMillisecondCounter()),
      observedTime (referenceTime)
{
    // The thread runs from construction, so schedule can be called at once.
    startThread (juce::Thread::Priority::high);
}

PacedMidiSender::~PacedMidiSender()
{
    // The thread may be waiting on wakeEvent with no timeout, so it is signalled to notice the
    // exit request. stopThread then waits up to stopTimeoutMs.
    signalThreadShouldExit();
    wakeEvent.signal();
    stopThread (stopTimeoutMs);
}

void PacedMidiSender::schedule (const juce::MidiBuffer& messages, juce::uint32 startTime, double bytesPerSecond)
{
    const auto rate = limitedRate (bytesPerSecond);

    {
        const juce::ScopedLock sl (queueLock);

        // An empty queue holds no places on the line, so it can start afresh from here:
        // the reference never goes stale however long the sender has been idle.
        if (queue.empty())
        {
            referenceTime = startTime;
            referenceKey = 0;
        }

        // Converts the start time onto the 64-bit line relative to the current reference, so a
        // start time before or after a wrap keeps its order.
        const auto startKey = unwrap (startTime);

        // Hinting the end makes appending later times constant, and puts a message after
        // those already queued for the same millisecond.
        for (const auto metadata : messages)
            queue.emplace_hint (queue.end(),
                                startKey + delayForPosition (metadata.samplePosition, rate),
                                metadata.getMessage());
    }

    wakeEvent.signal();
}

bool PacedMidiSender::hasPendingMessages() const
{
    const juce::ScopedLock sl (queueLock);
    return sending || ! queue.empty();
}

void PacedMidiSender::clear()
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.clear();
    }

    progressEvent.signal();
}

bool PacedMidiSender::waitUntilSentUpTo (juce::uint32 time, int timeoutMs)
{
    // The deadline is on the real-time counter, not the link clock, so the timeout holds even when
    // a test clock stands still.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        {
            const juce::ScopedLock sl (queueLock);

            if (isSentUpTo (time))
                return true;
        }

        // The signed difference stays correct across the counter's wrap.
        const auto remaining = (juce::int32) (deadline - juce::Time::getMillisecondCounter());

        if (remaining <= 0)
            return false;

        progressEvent.wait ((int) remaining);
    }
}

void PacedMidiSender::run()
{
    while (! threadShouldExit())
    {
        const auto now = clock.getMillisecondCounter();
        juce::MidiMessage message;
        bool hasMessage = false;
        bool hasWakeTime = false;
        juce::uint32 wakeTime = 0;

        {
            const juce::ScopedLock sl (queueLock);
            // Brings the reference up to now, so referenceKey is the current time on the 64-bit
            // line and any key at or below it is due.
            moveReferenceTo (now);

            if (! queue.empty() && queue.begin()->first <= referenceKey)
            {
                message = std::move (queue.begin()->second);
                queue.erase (queue.begin());
                sending = hasMessage = true;
            }
            else
            {
                // Nothing is due at now; isSentUpTo uses this to know the sender has seen the
                // clock reach a time.
                observedTime = now;

                if (! queue.empty())
                {
                    hasWakeTime = true;
                    // Capping the wait at 2^30 ms keeps the 32-bit wake time well inside the
                    // wrap-safe range. A longer wait simply ends in an empty pass.
                    wakeTime = now + (juce::uint32) juce::jmin (queue.begin()->first - referenceKey, longestWaitMs);
                }
            }
        }

        if (hasMessage)
        {
            // Never under the queue lock: the port may take its time.
            if (! port.sendNow (message.getRawData(), message.getRawDataSize()))
                ++numRefused;

            const juce::ScopedLock sl (queueLock);
            // Cleared under the lock so that hasPendingMessages and isSentUpTo never see an empty
            // queue while a message is still with the port.
            sending = false;
        }

        // Signalled on every pass, sent or not, so a waiter re-checks once observedTime has moved.
        progressEvent.signal();

        // Loops straight back after a send, so messages already late go out one after another
        // without sleeping.
        if (hasMessage)
            continue;

        if (hasWakeTime)
            clock.waitUntil (wakeEvent, wakeTime);
        else
            wakeEvent.wait();
    }
}

juce::int64 PacedMidiSender::unwrap (juce::uint32 time) const noexcept
{
    // Example: referenceTime 0xFFFFFFF0, referenceKey 100, time 0x10 give a difference of 32, so
    // the key is 132. The time must lie within ±2^31 ms of the reference.
    return referenceKey + (juce::int32) (time - referenceTime);
}

void PacedMidiSender::moveReferenceTo (juce::uint32 time) noexcept
{
    referenceKey = unwrap (time);
    referenceTime = time;
}

bool PacedMidiSender::isSentUpTo (juce::uint32 time) const noexcept
{
    if (sending)
        return false;

    if (queue.empty())
        return true;

    // Both conditions are needed: the sender must have seen its clock reach the time, and the
    // first queued message must fall due after it.
    return LinkClock::hasReached (observedTime, time) && queue.begin()->first > unwrap (time);
}
} // namespace kelpo
