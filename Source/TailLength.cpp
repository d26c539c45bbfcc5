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

    // 60 dB per RT60. A full-scale input with the wet level at maximum leaves peaks
    // well above 0 dBFS in the tail; 120 dB of decay (2 RT60) brings them below
    // -90 dBFS with room to spare, and the quarter second covers the first reflections.
    return 2.0 * (double) measuredRt60[model][step] + 0.25;
}
} // namespace TailLength
