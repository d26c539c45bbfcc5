#pragma once

#include <juce_dsp/juce_dsp.h>

/** Two channels side by side in one vector register (SSE2 on every x86-64 machine):
    each lane's arithmetic is exactly that of a double on its own, so a filter can run
    its left and right channel at once and still give the same bits as one at a time. */
namespace LanePair
{
using Pair = juce::dsp::SIMDRegister<double>;

/** A pair made in registers: storing the two lanes one by one and reading them back
    as a pair would stall the read until both stores have left the core. */
inline Pair make (double left, double right) noexcept
{
    alignas (Pair) double lanes[Pair::SIMDNumElements] {};
    lanes[0] = left;
    lanes[1] = right;
    return Pair::fromRawArray (lanes);
}
} // namespace LanePair
