#include "TailLength.h"

#include "TailLengthTable.h"

#include <algorithm>
#include <cmath>

namespace TailLength
{
double secondsFor (int modelIndex, float reverb) noexcept
{
    const int model = std::clamp (modelIndex, 0, 4);

    // The table is measured every 0.1; the next point up is never shorter, since
    // the decay only grows with the reverb amount.
    const float scaled = std::ceil (std::clamp (reverb, 0.0f, 1.0f) * 10.0f);
    const int step = std::clamp ((int) scaled, 0, 10);

    // 60 dB per RT60, read from the early decay. A full-scale input with the wet level
    // at maximum leaves peaks above 0 dBFS in the tail, and the latest part of some
    // tails falls more slowly than the early decay: 150 dB worth (2.5 RT60) and half
    // a second bring every model below -90 dBFS.
    return 2.5 * (double) measuredRt60[model][step] + 0.5;
}
} // namespace TailLength
