/*
 * Tests the allocation counter itself. Each way of allocating and each kind of mutex lock must
 * raise the calling thread's count, and work done on another thread must not. Cases that only the
 * replaced malloc and mutex functions can see are skipped where seesEverything() is false.
 */
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

// The tests that rely on the counter are only as strong as what it sees: every way the
// code under test may reach the heap or a mutex must show.
namespace kelpo::test
{
namespace
{
// Keeps the compiler from dropping an allocation whose result is never used.
void* volatile sink = nullptr;

// Storing through a volatile pointer is a side effect the compiler must keep, so the allocation
// feeding it stays too.
void keep (void* memory) { sink = memory; }

// Its 64-byte alignment is above the usual default for new, so new picks the align_val_t forms.
struct alignas (64) OverAligned
{
    char bytes[64];
};

struct Case
{
    const char* name;
    bool needsLibc;   // only seen where malloc and the mutex functions are replaced
    std::function<void()> action;
};
} // namespace

TEST (AllocationCounter, SeesEveryWayOfAllocating)
{
    // Each action frees what it allocates, through sink where needed. Frees never count, so only
    // the allocation shows. juce::String is expected to show without the libc replacements, while
    // HeapBlock and MidiBuffer are flagged needsLibc.
    const Case cases[] {
        { "malloc", true, [] { keep (std::malloc (24)); std::free (sink); } },
        { "calloc", true, [] { keep (std::calloc (3, 8)); std::free (sink); } },
        { "realloc of nothing", true, [] { keep (std::realloc (nullptr, 24)); std::free (sink); } },
        { "aligned_alloc", true, [] { keep (aligned_alloc (64, 128)); std::free (sink); } },
        { "posix_memalign", true, [] { void* m = nullptr; if (posix_memalign (&m, 64, 128) == 0) keep (m); std::free (sink); } },
        { "new", false, [] { auto* p = new int (3); keep (p); delete p; } },
        { "new[]", false, [] { auto* p = new int[7]; keep (p); delete[] p; } },
        { "nothrow new", false, [] { auto* p = new (std::nothrow) int (3); keep (p); delete p; } },
        { "nothrow new[]", false, [] { auto* p = new (std::nothrow) int[7]; keep (p); delete[] p; } },
        { "over-aligned new", false, [] { auto* p = new OverAligned(); keep (p); delete p; } },
        { "over-aligned new[]", false, [] { auto* p = new OverAligned[2]; keep (p); delete[] p; } },
        { "juce::String", false, [] { juce::String text ("a status text that is built"); keep ((void*) text.toRawUTF8()); } },
        { "juce::HeapBlock", true, [] { juce::HeapBlock<char> block (100); keep (block.get()); } },
        { "juce::MidiBuffer", true, [] { juce::MidiBuffer buffer; const juce::uint8 m[3] { 0xB0, 99, 1 }; buffer.addEvent (m, 3, 1); keep (&buffer); } },
    };

    for (const auto& c : cases)
    {
        if (c.needsLibc && ! AllocationCounter::seesEverything())
            continue;

        // Built right before the action, so only the action's allocations fall between the
        // snapshot and the read.
        AllocationCounter counter;
        c.action();
        // At least one, not exactly one, since a library type may allocate more than once.
        EXPECT_GE (counter.getAllocations(), 1u) << c.name;
    }
}

TEST (AllocationCounter, SeesEveryMutexLock)
{
    if (! AllocationCounter::seesEverything())
        GTEST_SKIP() << "the sanitizer's runtime owns the mutex functions here";

    // Built before the cases so that their own construction is not counted.
    juce::CriticalSection section;
    std::mutex mutex;
    juce::WaitableEvent event;

    // tryEnter counts whether or not it gets the section. The WaitableEvent case expects signal
    // and reset to lock inside the event.
    const Case cases[] {
        { "juce::CriticalSection", true, [&] { const juce::ScopedLock lock (section); } },
        { "juce::CriticalSection::tryEnter", true, [&] { if (section.tryEnter()) section.exit(); } },
        { "std::mutex", true, [&] { const std::lock_guard<std::mutex> lock (mutex); } },
        { "juce::WaitableEvent::signal", true, [&] { event.signal(); event.reset(); } },
    };

    for (const auto& c : cases)
    {
        AllocationCounter counter;
        c.action();
        EXPECT_GE (counter.getLocks(), 1u) << c.name;
    }
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    // go releases the worker once counting has begun; done tells this thread the worker has
    // finished its loop.
    std::atomic<bool> go { false }, done { false };

    // Started before counting: creating a thread allocates on this one.
    std::thread busy ([&]
    {
        while (! go.load())
            std::this_thread::yield();

        // Built on the worker, so its construction falls on that thread's counters.
        juce::CriticalSection section;

        for (int i = 0; i < 1000; ++i)
        {
            // A thousand allocations and locks on the worker make any leak into this thread's
            // counts plain.
            auto* p = new int (i);
            keep (p);
            delete p;
            const juce::ScopedLock lock (section);
        }

        done = true;
    });

    AllocationCounter counter;
    go = true;

    // Waiting by spinning on an atomic keeps this thread from locking while the counter runs, as a
    // join or condition variable might.
    while (! done.load())
        std::this_thread::yield();

    // Read before join, so nothing join does on this thread can enter the counts.
    EXPECT_EQ (counter.getAllocations(), 0u);
    EXPECT_EQ (counter.getLocks(), 0u);
    busy.join();
}
} // namespace kelpo::test
