#pragma once

#include <cstddef>

/** Counts what an audio thread must never do, on the current thread while a scope is
    open: heap allocations, frees and lock acquisitions (mutexes, read-write locks,
    semaphores and condition waits).

    Two implementations count. AudioThreadCounter.cpp, for code linked into the test
    program: the program is linked with --wrap for the C allocation and pthread locking
    functions, so every call from code compiled into it passes a counter, JUCE's
    included; operator new and delete are replaced to go through them as well.
    host/InterposingCounter.cpp, for plug-in binaries a host test loads: the program
    exports those functions itself, and the loaded libraries bind to them. */
class AudioThreadCounter
{
public:
    AudioThreadCounter();
    ~AudioThreadCounter();

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;
    std::size_t locks() const noexcept;

private:
    std::size_t startAllocations, startFrees, startLocks;
};
