#include "link/MidiThreadWake.h"

#if JUCE_LINUX
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <ctime>
 #include <unistd.h>
#endif

namespace kelpo
{
#if JUCE_LINUX
namespace
{
static_assert (sizeof (std::atomic<int>) == sizeof (int) && std::atomic<int>::is_always_lock_free,
               "the futex word must be a plain 32-bit integer");

int* futexWord (std::atomic<int>& word) noexcept
{
    return reinterpret_cast<int*> (&word);
}
} // namespace
#endif

void MidiThreadWake::wake() noexcept
{
    // Whoever finds the thread awake leaves it to see the flag before it sleeps again.
    if (state.exchange (woken, std::memory_order_acq_rel) != sleeping)
        return;

   #if JUCE_LINUX
    syscall (SYS_futex, futexWord (state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
   #else
    sleepEnded.signal();
   #endif
}

bool MidiThreadWake::wait (int timeoutMs) noexcept
{
    auto expected = (int) idle;

    if (state.compare_exchange_strong (expected, sleeping, std::memory_order_acq_rel))
    {
       #if JUCE_LINUX
        const auto ms = juce::jmax (0, timeoutMs);
        const timespec timeout { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000L };
        // Returns at once unless the word still says sleeping; an interruption only ends
        // this wait early, and the pass that follows finds nothing to do.
        syscall (SYS_futex, futexWord (state), FUTEX_WAIT_PRIVATE, (int) sleeping, &timeout, nullptr, 0);
       #else
        sleepEnded.wait (timeoutMs);
       #endif
    }

    // Acquires what every waker wrote before its wake.
    return state.exchange (idle, std::memory_order_acq_rel) == woken;
}
} // namespace kelpo
