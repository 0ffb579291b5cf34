#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kelpo
{
/** Wakes the MIDI thread from any thread without taking a lock.

    juce::Thread::notify signals a juce::WaitableEvent, which locks a mutex and makes a
    system call on every wake; the host's audio thread wakes the MIDI thread on every block
    that carries MIDI and was seen blocked on that mutex while the MIDI thread held it.
    Here a wake is one atomic exchange; only a wake that finds the MIDI thread asleep also
    makes the system call that ends its sleep (a futex on Linux), and the kernel takes no
    lock that the sleeping side could hold for long.

    Wakes do not pile up: any number of wakes before the next wait end that one wait.
*/
class MidiThreadWake
{
public:
    MidiThreadWake() = default;

    /** Any thread, the audio thread included: never locks, allocates or waits. */
    void wake() noexcept;

    /** The MIDI thread only: returns at once when woken since the last wait, otherwise
        after timeoutMs or at the next wake. True when it was woken; it may also return
        early without a wake (an interrupted sleep), which costs only an empty pass. */
    bool wait (int timeoutMs) noexcept;

private:
    // The futex word: 32 bits, changed only through the atomic.
    enum : int { idle = 0, woken = 1, sleeping = 2 };
    std::atomic<int> state { idle };

   #if ! JUCE_LINUX
    // Elsewhere the sleep is a framework event; its lock is taken only by the one wake
    // that finds the thread asleep.
    juce::WaitableEvent sleepEnded;
   #endif

    JUCE_DECLARE_NON_COPYABLE (MidiThreadWake)
};
} // namespace kelpo
