#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "link/LinkClock.h"
#include "link/MidiOutputPort.h"

#include <atomic>
#include <map>

namespace kelpo
{
/** Sends blocks of messages to one output at a given byte rate, on its own thread
    "KelpoPacedSend" (Linux shows thread names of up to 15 characters).

    A block handed over with start time T and rate R sends the message at sample position
    p (a byte offset) at T + floor (1000 * p / R) milliseconds. Messages go out in due-time
    order, those due at the same millisecond in the order they were scheduled, and late
    ones are sent as soon as possible: nothing is ever dropped for being late.

    A start time must lie within about 24 days (2^31 ms) of the clock's time; the messages
    may fall due any time after it, across the wrap of the 32-bit counter. The port must
    outlive the sender.
*/
class PacedMidiSender : private juce::Thread
{
public:
    static constexpr double slowestRate = 1.0;
    static constexpr double fastestRate = 200000.0;

    PacedMidiSender (MidiOutputPort& port, LinkClock& clock);

    /** Stops the thread (it finishes a send in progress) and drops what is still queued. */
    ~PacedMidiSender() override;

    /** Any thread. Queues every message of the block; the rate is kept within
        slowestRate .. fastestRate, and a negative position counts as 0. */
    void schedule (const juce::MidiBuffer& messages, juce::uint32 startTime, double bytesPerSecond);

    /** True while a scheduled message has not yet been handed to the port in full. */
    bool hasPendingMessages() const;

    /** Drops every queued message; a send already under way still finishes. */
    void clear();

    /** Sends the port refused; those messages are not tried again. */
    int getNumRefusedMessages() const noexcept { return numRefused.load(); }

    /** Blocks until every message due at or before `time` has been handed to the port and,
        while anything is queued, the sender has seen its clock reach `time`. The timeout is
        real time. True on success. For one waiting thread at a time (tests). */
    bool waitUntilSentUpTo (juce::uint32 time, int timeoutMs);

    using juce::Thread::getThreadName;

private:
    /** Due times in queue order: milliseconds on a 64-bit line that does not wrap. */
    using Queue = std::multimap<juce::int64, juce::MidiMessage>;

    static constexpr juce::int64 longestWaitMs = 1 << 30;   // well inside the wrap-safe range
    static constexpr int stopTimeoutMs = 2000;

    void run() override;

    juce::int64 unwrap (juce::uint32 time) const noexcept;
    void moveReferenceTo (juce::uint32 time) noexcept;
    bool isSentUpTo (juce::uint32 time) const noexcept;

    MidiOutputPort& port;
    LinkClock& clock;

    juce::CriticalSection queueLock;   // guards everything down to observedTime
    Queue queue;
    juce::uint32 referenceTime = 0;    // a counter value and its place on the 64-bit line
    juce::int64 referenceKey = 0;
    bool sending = false;              // a message taken from the queue is with the port
    juce::uint32 observedTime = 0;     // the last time at which nothing due was left

    juce::WaitableEvent wakeEvent;     // new messages, or the thread should exit
    juce::WaitableEvent progressEvent; // a send finished or the sender saw the clock move
    std::atomic<int> numRefused { 0 };

    JUCE_DECLARE_NON_COPYABLE (PacedMidiSender)
};
} // namespace kelpo
