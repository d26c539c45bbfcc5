#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The test program is linked with --wrap for malloc, calloc and realloc, so every
// allocation in it (JUCE's HeapBlock uses malloc directly) passes through here;
// operator new is replaced to allocate through malloc as well.
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
}

namespace
{
thread_local int countingDepth = 0;
thread_local std::size_t allocations = 0;

void note() noexcept
{
    if (countingDepth > 0)
        ++allocations;
}
} // namespace

extern "C"
{
void* __wrap_malloc (std::size_t size)
{
    note();
    return __real_malloc (size);
}

void* __wrap_calloc (std::size_t count, std::size_t size)
{
    note();
    return __real_calloc (count, size);
}

void* __wrap_realloc (void* p, std::size_t size)
{
    note();
    return __real_realloc (p, size);
}
}

namespace
{
void* allocate (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

AllocationCounter::AllocationCounter() : start (allocations) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const noexcept { return allocations - start; }
