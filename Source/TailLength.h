#pragma once

/** How long the reverb keeps sounding after the input stops, for hosts that stop
    processing a track once its input has ended. */
namespace TailLength
{
/** Seconds that cover the longest decay a model can produce at a reverb amount:
    from a full-scale input down to -90 dBFS at the brightest tone, with margin. */
double secondsFor (int modelIndex, float reverb) noexcept;
} // namespace TailLength
