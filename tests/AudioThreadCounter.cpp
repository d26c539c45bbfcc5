/*
 * Tallies heap and lock calls per thread through the linker's --wrap: a call to malloc lands in
 * __wrap_malloc, which counts it and passes it on to __real_malloc. The tallies are thread-local
 * and grow only while a counter object is open on that thread; a counter reports the difference
 * from the values it copied when it was made. The replaced operators new and delete call malloc
 * and free, so they pass the same wrappers and are counted there, once.
 */
#include "AudioThreadCounter.h"

#include <pthread.h>
#include <semaphore.h>

#include <cstdlib>
#include <new>

extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void __real_free (void*);
int __real_posix_memalign (void**, std::size_t, std::size_t);
int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_mutex_trylock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
int __real_sem_wait (sem_t*);
}

namespace
{
// A depth rather than a flag, so that an inner counter closing does not stop an outer one: 2 goes
// down to 1 and counting continues.
thread_local int countingDepth = 0;
thread_local std::size_t allocationCount = 0, freeCount = 0, lockCount = 0;

void note (std::size_t& count) noexcept
{
    if (countingDepth > 0)
        ++count;
}
} // namespace

extern "C"
{
void* __wrap_malloc (std::size_t size)
{
    note (allocationCount);
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t count, std::size_t size)
{
    note (allocationCount);
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* p, std::size_t size)
{
    // One allocation whatever becomes of the block, and never a free, even when the old block is
    // given up.
    note (allocationCount);
    return __real_realloc (p, size);
}

int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
{
    note (allocationCount);
    return __real_posix_memalign (p, alignment, size);
}

void __wrap_free (void* p)
{
    // free (nullptr) does nothing, so counting it would report a release that never happened.
    if (p != nullptr)
        note (freeCount);

    __real_free (p);
}

int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
{
    note (lockCount);
    return __real_pthread_mutex_lock (m);
}

int __wrap_pthread_mutex_trylock (pthread_mutex_t* m)
{
    note (lockCount);
    return __real_pthread_mutex_trylock (m);
}

int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    note (lockCount);
    return __real_pthread_rwlock_rdlock (l);
}

int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    note (lockCount);
    return __real_pthread_rwlock_wrlock (l);
}

int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    note (lockCount);
    return __real_pthread_cond_wait (c, m);
}

int __wrap_sem_wait (sem_t* s)
{
    note (lockCount);
    return __real_sem_wait (s);
}
}

namespace
{
void* allocate (std::size_t size)
{
    // malloc (0) may return null without being out of memory, which would throw here by mistake;
    // asking for one byte avoids that.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

AudioThreadCounter::AudioThreadCounter()
    : startAllocations (allocationCount), startFrees (freeCount), startLocks (lockCount)
{
    ++countingDepth;
}

AudioThreadCounter::~AudioThreadCounter() { --countingDepth; }

std::size_t AudioThreadCounter::allocations() const noexcept { return allocationCount - startAllocations; }
std::size_t AudioThreadCounter::frees() const noexcept { return freeCount - startFrees; }
std::size_t AudioThreadCounter::locks() const noexcept { return lockCount - startLocks; }
