#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a scope is open, through
    the test program's replacement of the global operator new. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const noexcept;

private:
    std::size_t start;
};
