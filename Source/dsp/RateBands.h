#pragma once

/** Sample-rate bands shared by the fades, ramps, glides and table-driven filters.
    Every band is closed below and open above; a rate that is not a number fails
    every test and lands in the last band. */
namespace RateBands
{
/** Fade, ramp and glide length: 1024, 2048, 4096 or 8192 samples. */
template <typename Rate>
constexpr int rampLength (Rate rate) noexcept
{
    if (rate < (Rate) 34050) return 1024;
    if (rate < (Rate) 68000) return 2048;
    if (rate < (Rate) 136000) return 4096;
    return 8192;
}

/** One of the eight coefficient sets of the table-driven filters (0 to 7). */
template <typename Rate>
constexpr int coefficientSet (Rate rate) noexcept
{
    if (rate < (Rate) 23025) return 0;
    if (rate < (Rate) 34050) return 1;
    if (rate < (Rate) 46000) return 2;
    if (rate < (Rate) 68000) return 3;
    if (rate < (Rate) 92000) return 4;
    if (rate < (Rate) 136200) return 5;
    if (rate < (Rate) 184200) return 6;
    return 7;
}
} // namespace RateBands
