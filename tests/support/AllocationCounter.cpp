/*
 * Counts heap allocations and mutex locks per thread by replacing the program's allocation and
 * locking entry points. On glibc without a sanitizer, the malloc family and the two mutex lock
 * functions are taken over; each bumps a thread-local counter, then forwards to glibc's __libc_
 * functions or to the next definition found through dlsym. Every operator new form runs through
 * allocate or allocateAligned, and every delete form through freeUncounted, so frees never count.
 * AllocationCounter snapshots the calling thread's counters when built and reports the difference.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC announces sanitizers through these macros. Clang uses __has_feature, checked below, which
 // also covers the memory sanitizer.
 #define KELPO_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define KELPO_SANITIZED 1
 #endif
#endif

// Replacing malloc and the mutex functions needs glibc's own entry points to forward to;
// a sanitizer's runtime replaces them itself.
#if defined(__GLIBC__) && ! defined(KELPO_SANITIZED)
 #define KELPO_COUNTS_LIBC 1
 #include <dlfcn.h>
 #include <pthread.h>
#else
 // Here malloc and the mutex functions stay the library's own, and only operator new is counted.
 #define KELPO_COUNTS_LIBC 0
#endif

namespace
{
// Constant-initialised and trivial: reading them never allocates, even inside malloc.
thread_local std::size_t allocationsOnThisThread = 0;
// Each thread has its own pair, so one thread's work never shows in another's counts.
thread_local std::size_t locksOnThisThread = 0;
} // namespace

#if KELPO_COUNTS_LIBC
// The __libc_ entry points reach glibc's allocator directly. Going through the malloc defined
// below would make it call itself.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size) noexcept
{
    // The count goes up before forwarding, so a call that fails still counts.
    ++allocationsOnThisThread;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_calloc (count, size);
}

// Every call counts, a shrinking one too: none belongs on the audio thread.
void* realloc (void* memory, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_realloc (memory, size);
}

// glibc's memalign serves aligned_alloc, with the alignment and size passed as given.
void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    // Counted before the alignment check, so a call refused with EINVAL is counted too.
    ++allocationsOnThisThread;

    // The alignment must be a power of two no smaller than a pointer. 64 passes because 64 & 63 is
    // 0, while 48 fails because 48 & 47 is 32.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    // *result is written only on success; on failure the caller's pointer keeps its old value.
    if (auto* memory = __libc_memalign (alignment, size))
    {
        *result = memory;
        return 0;
    }

    return ENOMEM;
}

void free (void* memory) noexcept
{
    // Freeing is never counted, whichever allocator handed out the memory.
    __libc_free (memory);
}
} // extern "C"

namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);

// The C library's own function behind the name this file takes over; found once, by the
// dynamic linker, which locks nothing through these names while it looks.
MutexFunction nextMutexFunction (const char* name) noexcept
{
    // RTLD_NEXT skips this executable's own definitions and returns the next one in the search
    // order.
    return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}

// A size of 0 is raised to 1 so that new of zero bytes always gets a real, distinct pointer.
void* allocateUncounted (std::size_t size) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
void* allocateAlignedUncounted (std::size_t size, std::size_t alignment) noexcept
{
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}
void freeUncounted (void* memory) noexcept { __libc_free (memory); }

// Found on first use without a guarded static, whose guard could itself lock; two threads
// that both look it up find the same function.
std::atomic<MutexFunction> nextLock { nullptr };
// nullptr means not yet looked up; callNext fills it in on demand.
std::atomic<MutexFunction> nextTryLock { nullptr };

// Counts the lock, then calls the real function, looking it up on first use. Two threads racing
// through the lookup both store the same pointer.
int callNext (std::atomic<MutexFunction>& next, const char* name, pthread_mutex_t* mutex) noexcept
{
    // A trylock that does not get the mutex still counts.
    ++locksOnThisThread;
    auto function = next.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        function = nextMutexFunction (name);
        next.store (function, std::memory_order_release);
    }

    return function (mutex);
}

// Looked up while the program starts, so that no counted thread pays for the lookup (the
// dynamic linker allocates while it looks).
const bool nextFunctionsFound = []
{
    // Runs during static initialisation, before main and so before any test builds an
    // AllocationCounter.
    nextLock.store (nextMutexFunction ("pthread_mutex_lock"));
    nextTryLock.store (nextMutexFunction ("pthread_mutex_trylock"));
    // The value exists only to run the lambda; nothing reads it.
    return true;
}();
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept { return callNext (nextLock, "pthread_mutex_lock", mutex); }
int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept { return callNext (nextTryLock, "pthread_mutex_trylock", mutex); }
} // extern "C"
#else
namespace
{
void* allocateUncounted (std::size_t size) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* allocateAlignedUncounted (std::size_t size, std::size_t alignment) noexcept
{
    void* memory = nullptr;
    // posix_memalign rejects alignments below sizeof(void*), so they are raised to it; any failure
    // becomes nullptr.
    return posix_memalign (&memory, alignment < sizeof (void*) ? sizeof (void*) : alignment, size == 0 ? 1 : size) == 0
               ? memory : nullptr;
}
void freeUncounted (void* memory) noexcept { std::free (memory); }
} // namespace
#endif

namespace
{
void* allocate (std::size_t size)
{
    // Counted before the attempt, so a new that throws still counts once.
    ++allocationsOnThisThread;

    // Null here means failure only, since a zero size has already been raised to 1.
    if (auto* memory = allocateUncounted (size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationsOnThisThread;

    if (auto* memory = allocateAlignedUncounted (size, static_cast<std::size_t> (alignment)))
        return memory;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms reuse allocate and turn its bad_alloc into nullptr, counting exactly as
    // the throwing forms do.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

// Every delete form, sized and aligned ones included, frees the same way, since glibc's free
// accepts memory from memalign and from posix_memalign alike.
void operator delete (void* memory) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory) noexcept { freeUncounted (memory); }
void operator delete (void* memory, std::size_t) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { freeUncounted (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { freeUncounted (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { freeUncounted (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { freeUncounted (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { freeUncounted (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { freeUncounted (memory); }

namespace kelpo::test
{
// Snapshots the calling thread's totals. The getters subtract them from whichever thread calls, so
// the counter must be read on the thread that built it.
AllocationCounter::AllocationCounter() noexcept
    : allocationsAtStart (allocationsOnThisThread), locksAtStart (locksOnThisThread)
{
}

std::size_t AllocationCounter::getAllocations() const noexcept { return allocationsOnThisThread - allocationsAtStart; }
std::size_t AllocationCounter::getLocks() const noexcept { return locksOnThisThread - locksAtStart; }

// Totals since the thread began, for probes that take their own differences on another thread.
std::size_t AllocationCounter::allocationsSoFarOnThisThread() noexcept { return allocationsOnThisThread; }
std::size_t AllocationCounter::locksSoFarOnThisThread() noexcept { return locksOnThisThread; }

// Fixed at compile time: true only on glibc builds without a sanitizer.
bool AllocationCounter::seesEverything() noexcept { return KELPO_COUNTS_LIBC != 0; }
} // namespace kelpo::test
