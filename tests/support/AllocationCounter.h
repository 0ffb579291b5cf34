#pragma once

#include <cstddef>

namespace kelpo::test
{
/** Counts what the current thread does while an instance lives: heap allocations (malloc,
    calloc, realloc, the aligned allocations and every form of operator new) and mutex
    locks (pthread_mutex_lock and pthread_mutex_trylock, under juce::CriticalSection,
    std::mutex and juce::WaitableEvent alike).

    The test executable replaces those functions. The counts are kept per thread, so the
    work of other threads (the live MIDI thread, the message thread) never shows in them.

    Sanitizer builds own malloc and the mutex functions themselves: there only operator
    new is counted, and seesEverything() is false.
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    std::size_t getAllocations() const noexcept;
    std::size_t getLocks() const noexcept;

    /** The calling thread's running totals, for a probe that runs on another thread (for
        example a port's receiver, called on the MIDI thread while it sends). */
    static std::size_t allocationsSoFarOnThisThread() noexcept;
    static std::size_t locksSoFarOnThisThread() noexcept;

    /** True when malloc and the mutex functions are counted too. */
    static bool seesEverything() noexcept;

private:
    std::size_t allocationsAtStart, locksAtStart;
};
} // namespace kelpo::test
