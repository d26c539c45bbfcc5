#pragma once

#include <string>

// What the interposing implementation of AudioThreadCounter (InterposingCounter.cpp)
// adds for code loaded at run time.
namespace InterposingCounter
{
/** The objects (mutexes, read-write locks, condition variables, semaphores) locked on
    this thread since the innermost AudioThreadCounter was opened, the first few of
    them in order, each as often as it was locked. */
struct Locked
{
    static constexpr int capacity = 32;
    const void* objects[capacity] {};
    int count = 0;

    int timesLocked (const void* object) const noexcept
    {
        int times = 0;

        for (int i = 0; i < count; ++i)
            times += objects[i] == object ? 1 : 0;

        return times;
    }
};

Locked lockedSinceCounterOpened() noexcept;

/** Locks of this object on this thread are counted but leave no trace: one that every
    call takes would otherwise cost a backtrace a call. */
void traceNoLocksOf (const void* object) noexcept;

/** Where the first allocation, free and lock counted on this thread since the last
    call were made, one "library+offset" line a frame, innermost first
    (addr2line -f -C -e LIBRARY OFFSET names a frame); empty when none was counted. */
std::string takeFirstTraces();
} // namespace InterposingCounter
