#pragma once

#include <string>

// What the interposing implementation of AudioThreadCounter (InterposingCounter.cpp)
// adds for code loaded at run time.
namespace InterposingCounter
{
/** Where the first allocation, free and lock counted on this thread since the last
    call were made, one "library+offset" line a frame, innermost first
    (addr2line -f -C -e LIBRARY OFFSET names a frame); empty when none was counted. */
std::string takeFirstTraces();
} // namespace InterposingCounter
