// The audio-thread counter for code this program loads, not links: a plug-in opened
// with dlopen calls malloc, operator new and pthread_mutex_lock through its own
// relocations, which --wrap never sees. This program defines those functions itself
// and exports them (interposed-symbols.list); the dynamic linker binds every
// library's references to the executable's definitions first, so the plug-in's calls
// come through here, and so do those it makes through libstdc++ (operator new) and
// libc (strdup and the like call malloc). Each one forwards to glibc's implementation
// and, while a counter is open on the calling thread, counts the call.

#include "InterposingCounter.h"
#include "../AudioThreadCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Keeps a tally per thread of allocations, frees and lock calls, which AudioThreadCounter reads as
// differences. Every replaced function passes through note(), which counts only while
// countingDepth is above zero on the calling thread and records a stack for the first event of a
// kind. The operator new and delete forms go through malloc, posix_memalign and free defined here,
// so they are counted there, once. Allocator calls then go to the __libc_ names, while lock calls
// find libc's function with dlsym. takeFirstTraces() turns the recorded stacks into text and
// clears them.
extern "C"
{
// glibc's allocator under the names it exports for programs that replace malloc.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
}

namespace
{
// Indexes counts, firstTraces and the names in takeFirstTraces(), so the order must match in all
// three; numKinds stays last because it sizes them.
enum Kind
{
    allocation,
    release,
    lock,
    numKinds
};

// One recorded stack. numFrames == 0 means nothing is recorded yet, which is what lets note() fill
// it.
struct Trace
{
    // A deeper stack loses its outermost callers, since backtrace() fills the array from the
    // innermost frame.
    static constexpr int maxFrames = 32;
    void* frames[maxFrames];
    int numFrames = 0;
};

// A depth and not a flag, so that counters may nest: closing the inner one leaves the outer one
// counting.
thread_local int countingDepth = 0;
thread_local bool tracing = false;
// Only ever grows. Counters remember where it stood when they opened, so nothing has to be reset
// between them.
thread_local std::size_t counts[numKinds] {};
thread_local Trace firstTraces[numKinds];

void note (Kind kind) noexcept
{
    // What backtrace() does below is the counter's own doing, not the caller's.
    if (countingDepth <= 0 || tracing)
        return;

    ++counts[kind];
    auto& trace = firstTraces[kind];

    // Only the first event of a kind pays for a stack walk; later ones just add to the count until
    // takeFirstTraces() sets numFrames back to 0.
    if (trace.numFrames == 0)
    {
        // An allocation or lock made inside backtrace() comes back into note(); this flag makes it
        // return at once, neither counted nor recursing.
        tracing = true;
        trace.numFrames = backtrace (trace.frames, Trace::maxFrames);
        tracing = false;
    }
}

// backtrace() loads libgcc's unwinder on its first call, which allocates: that
// first call happens here, before any counter is open.
[[maybe_unused]] const bool unwinderLoaded = [] {
    void* frame[1];
    return backtrace (frame, 1) >= 0;
}();

/** The pthread function of this name after ours in the search order: libc's. */
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    auto function = cache.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        // RTLD_NEXT starts the search after this program. A plain lookup of the name would find
        // the wrapper itself, which would then call itself without end.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));

        if (function == nullptr)
        {
            std::fprintf (stderr, "InterposingCounter: no %s after this program's\n", name);
            std::abort();
        }

        // Two threads may both find the cache empty and both look the name up; they store the same
        // address, so no lock is needed here.
        cache.store (function, std::memory_order_release);
    }

    return function;
}

/** A lock of the object, counted, then done by libc's function of that name. */
template <typename Object, typename... Rest>
int countedLock (std::atomic<int (*) (Object*, Rest...)>& real, const char* name, Object* object, Rest... rest)
{
    // Counted before the call, so this is a count of attempts: a trylock that returns EBUSY counts
    // like a lock that was taken.
    note (lock);
    return next (real, name) (object, rest...);
}

void* allocateOrThrow (std::size_t size)
{
    // malloc may return null for size 0, which would look like a failure here; asking for one byte
    // keeps null to mean out of memory.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;

    // posix_memalign refuses alignments below a pointer's size, so a smaller one is raised: with
    // 8-byte pointers, 4 becomes 8 and 64 stays 64.
    if (posix_memalign (&p, std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size) == 0)
        return p;

    throw std::bad_alloc();
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    // Calls glibc's function by name instead of through next(), because dlsym may itself allocate
    // and would end up back here.
    note (allocation);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note (allocation);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Counted as one allocation whatever it does, even when the block is resized in place or
    // moved; no release is noted for the old block.
    note (allocation);
    return __libc_realloc (p, size);
}

void* reallocarray (void* p, std::size_t count, std::size_t size)
{
    std::size_t total = 0;

    // A product that does not fit returns before anything is counted, and p stays valid. With a
    // 64-bit size_t, 2^33 items of 2^33 bytes would need 2^66.
    if (__builtin_mul_overflow (count, size, &total))
    {
        errno = ENOMEM;
        return nullptr;
    }

    // Binds to the realloc above, which does the counting; a note() here would count the call
    // twice.
    return realloc (p, total);
}

void free (void* p)
{
    // Freeing null does nothing, so it is not counted; this also covers delete of a null pointer.
    if (p != nullptr)
        note (release);

    __libc_free (p);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    // A power of two shares no bit with the number below it: 32 & 31 is 0 and passes, 24 & 23 is
    // 16 and is refused. A refused call is not counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    note (allocation);
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note (allocation);
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note (allocation);
    return __libc_memalign (alignment, size);
}

void* valloc (std::size_t size)
{
    note (allocation);
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size)
{
    note (allocation);
    return __libc_pvalloc (size);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Each wrapper needs a cache of its own: several share a signature, so a static inside
    // countedLock() would be shared between them too. The null start value is a constant, so no
    // initialisation guard runs on the first call.
    static std::atomic<int (*) (pthread_mutex_t*)> real { nullptr };
    return countedLock (real, "pthread_mutex_lock", m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static std::atomic<int (*) (pthread_mutex_t*)> real { nullptr };
    return countedLock (real, "pthread_mutex_trylock", m);
}

int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t)
{
    static std::atomic<int (*) (pthread_mutex_t*, const timespec*)> real { nullptr };
    return countedLock (real, "pthread_mutex_timedlock", m, t);
}

int pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t c, const timespec* t)
{
    static std::atomic<int (*) (pthread_mutex_t*, clockid_t, const timespec*)> real { nullptr };
    return countedLock (real, "pthread_mutex_clocklock", m, c, t);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    return countedLock (real, "pthread_rwlock_rdlock", l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    return countedLock (real, "pthread_rwlock_wrlock", l);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    return countedLock (real, "pthread_rwlock_tryrdlock", l);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* l)
{
    static std::atomic<int (*) (pthread_rwlock_t*)> real { nullptr };
    return countedLock (real, "pthread_rwlock_trywrlock", l);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    // One wait counts as one lock, noted on entry; the mutex being taken again on wake-up adds
    // nothing here.
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*)> real { nullptr };
    return countedLock (real, "pthread_cond_wait", c, m);
}

int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
{
    static std::atomic<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> real { nullptr };
    return countedLock (real, "pthread_cond_timedwait", c, m, t);
}

int pthread_spin_lock (pthread_spinlock_t* s)
{
    static std::atomic<int (*) (pthread_spinlock_t*)> real { nullptr };
    return countedLock (real, "pthread_spin_lock", s);
}

int sem_wait (sem_t* s)
{
    static std::atomic<int (*) (sem_t*)> real { nullptr };
    return countedLock (real, "sem_wait", s);
}

int sem_timedwait (sem_t* s, const timespec* t)
{
    static std::atomic<int (*) (sem_t*, const timespec*)> real { nullptr };
    return countedLock (real, "sem_timedwait", s, t);
}
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms report failure by returning null, so they hand malloc's result straight back.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
// Every form of delete ends in the same free: glibc finds a block's size from the block itself,
// also for memory from memalign, so the size and alignment arguments are not needed.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

//==============================================================================
AudioThreadCounter::AudioThreadCounter()
    : startAllocations (counts[allocation]), startFrees (counts[release]), startLocks (counts[lock])
{
    // The start values are taken before counting opens. The depth belongs to this thread, so a
    // counter must be destroyed on the thread that made it.
    ++countingDepth;
}

AudioThreadCounter::~AudioThreadCounter() { --countingDepth; }

// With the tally at 10 when an outer counter opens and 13 when an inner one does, a tally of 15
// reads as 5 outside and 2 inside. Ask on the counter's own thread, since counts is that thread's.
std::size_t AudioThreadCounter::allocations() const noexcept { return counts[allocation] - startAllocations; }
std::size_t AudioThreadCounter::frees() const noexcept { return counts[release] - startFrees; }
std::size_t AudioThreadCounter::locks() const noexcept { return counts[lock] - startLocks; }

// Building the text allocates, so call it with no counter open on this thread, or its own
// allocations are counted too.
std::string InterposingCounter::takeFirstTraces()
{
    static constexpr const char* names[numKinds] = { "allocation", "free", "lock" };
    std::string text;

    for (int kind = 0; kind < numKinds; ++kind)
    {
        auto& trace = firstTraces[kind];

        if (trace.numFrames == 0)
            continue;

        text += std::string ("first counted ") + names[kind] + ":\n";

        for (int f = 0; f < trace.numFrames; ++f)
        {
            Dl_info info {};
            char line[512];

            // The offset is the address less the library's load address, so it stays the same
            // wherever the library is loaded: 0x7f0000001234 in one loaded at 0x7f0000000000 gives
            // +0x1234. A frame that dladdr cannot place is printed as a bare address.
            if (dladdr (trace.frames[f], &info) != 0 && info.dli_fname != nullptr)
                std::snprintf (line, sizeof (line), "    %s+0x%zx\n", info.dli_fname,
                               (std::size_t) ((const char*) trace.frames[f] - (const char*) info.dli_fbase));
            else
                std::snprintf (line, sizeof (line), "    %p\n", trace.frames[f]);

            text += line;
        }

        // Lets note() record the next event of this kind; the counts themselves are left alone.
        trace.numFrames = 0;
    }

    return text;
}
