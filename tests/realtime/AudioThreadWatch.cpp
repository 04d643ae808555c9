// Interposes the allocation and blocking functions for this test binary only: a symbol defined in the
// executable wins over the C library's, for JUCE, the plug-in code and the C++ runtime alike.
#include "AudioThreadWatch.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizer builds intercept allocation and locking themselves, so the interposers below are
 // compiled out and isAvailable reports false.
 #define TAMBERLO_WATCH_AUDIO_THREAD 0
#else
 #define TAMBERLO_WATCH_AUDIO_THREAD 1
#endif

namespace
{
    // Per thread, so only calls made by the thread that set it are counted; the message thread's
    // allocations during the same test never reach the counters.
    thread_local bool insideCallback = false;
    // Atomic because the audio thread increments while another thread may reset or read.
    std::atomic<long> allocationCount { 0 };
    std::atomic<long> blockingCount { 0 };
}

namespace tamberlo::realtime
{

bool AudioThreadWatch::isAvailable() noexcept { return TAMBERLO_WATCH_AUDIO_THREAD != 0; }
void AudioThreadWatch::setInsideCallback (bool inside) noexcept { insideCallback = inside; }
long AudioThreadWatch::allocations() noexcept { return allocationCount.load(); }
long AudioThreadWatch::blockingCalls() noexcept { return blockingCount.load(); }

// Clears only the counts; a thread's inside flag is left as it is.
void AudioThreadWatch::resetCounts() noexcept
{
    allocationCount = 0;
    blockingCount = 0;
}

} // namespace tamberlo::realtime

#if TAMBERLO_WATCH_AUDIO_THREAD

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
    void noteAllocation() noexcept
    {
        if (insideCallback)
            ++allocationCount;
    }

    void noteBlockingCall() noexcept
    {
        if (insideCallback)
            ++blockingCount;
    }

    // The C library's own entry points; the interposers below forward to them.
    template <typename Function>
    Function next (const char* name) noexcept
    {
        // RTLD_NEXT skips this executable's own definition and returns the next one in lookup
        // order, the library's real function.
        return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    }
}

extern "C"
{
// Allocation forwards straight to these entry points, so the allocator never has to be looked up
// through dlsym.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void __libc_free (void*);

void* malloc (size_t size) { noteAllocation(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { noteAllocation(); return __libc_calloc (count, size); }
void* realloc (void* p, size_t size) { noteAllocation(); return __libc_realloc (p, size); }
void* memalign (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { noteAllocation(); return __libc_memalign (alignment, size); }
void* valloc (size_t size) { noteAllocation(); return __libc_valloc (size); }
// Frees are forwarded but not counted: in the watch test, make_unique of a vector gives two
// allocations, the vector object and its 100 floats, and malloc adds one, for 3 in all.
void free (void* p) { __libc_free (p); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    // The alignment must be a power of two and a multiple of the pointer size: on a 64-bit build
    // 16 passes, while 12 fails both tests and returns 22.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    *result = __libc_memalign (alignment, size);
    // A zero-size request succeeds even if the allocator returns null.
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    noteBlockingCall();
    // Resolved once, on the first call from any thread, then reused.
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    return real (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    noteBlockingCall();
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    noteBlockingCall();
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    return real (lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    noteBlockingCall();
    static const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    return real (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    noteBlockingCall();
    static const auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> (
        "pthread_cond_timedwait");
    return real (condition, mutex, until);
}

int sem_wait (sem_t* semaphore)
{
    noteBlockingCall();
    static const auto real = next<int (*) (sem_t*)> ("sem_wait");
    return real (semaphore);
}

// A spin lock that gives up its time slice, or a sleep, is a wait as well.
int sched_yield() noexcept
{
    // Counted even though it never blocks, so a spin loop that yields shows up as waiting.
    noteBlockingCall();
    static const auto real = next<int (*)()> ("sched_yield");
    return real();
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    noteBlockingCall();
    static const auto real = next<int (*) (const struct timespec*, struct timespec*)> ("nanosleep");
    return real (duration, remaining);
}

int usleep (useconds_t microseconds)
{
    noteBlockingCall();
    static const auto real = next<int (*) (useconds_t)> ("usleep");
    return real (microseconds);
}
}

#endif
