#pragma once

#include <array>

/** The sample-rate bands, the only place their edges are written. Each band is closed
    below and open above; a rate that is not a number fails every test and lands in the
    last band.

    Two sets of edges, both grouping the common rates the same way (22.05 and 32 kHz,
    44.1 and 48, 88.2 and 96, 176.4 and 192):
    - the ramp bands, for lengths counted in samples (fades, ramps, glides, the span a
      model judges its level over): three edges, one band per doubling of the rate;
    - the table bands, for coefficients designed at one rate of each band (the
      table-driven filters and everything chosen with them: the plate's decimation,
      the spring's reduced rates and depths, the chirp resonator's mode): seven edges,
      two bands per doubling, each pair a family.
    The ramp set's top edge is 136000 Hz where the tables' is 136200: no rate a host
    offers lies between them, and moving either would change renders at that rate. */
namespace RateBands
{
inline constexpr std::array<double, 3> rampEdges { 34050.0, 68000.0, 136000.0 };
inline constexpr std::array<double, 7> tableEdges { 23025.0, 34050.0, 46000.0, 68000.0, 92000.0, 136200.0, 184200.0 };

/** The band of `rate` among `edges`: the number of edges at or below it. */
template <typename Rate, std::size_t N>
constexpr int bandOf (Rate rate, const std::array<double, N>& edges) noexcept
{
    int band = 0;

    for (const double edge : edges)
    {
        if (rate < (Rate) edge)
            return band;

        ++band;
    }

    return band;
}

/** Fade, ramp and glide length: 1024, 2048, 4096 or 8192 samples. */
template <typename Rate>
constexpr int rampLength (Rate rate) noexcept
{
    return 1024 << bandOf (rate, rampEdges);
}

/** One of the eight coefficient sets of the table-driven filters (0 to 7). */
template <typename Rate>
constexpr int coefficientSet (Rate rate) noexcept
{
    return bandOf (rate, tableEdges);
}

/** The family of the rate's coefficient set, one per doubling of the rate: 0 below
    34050 Hz, 1 below 68000, 2 below 136200, 3 above. */
template <typename Rate>
constexpr int tableFamily (Rate rate) noexcept
{
    return coefficientSet (rate) / 2;
}
} // namespace RateBands
