#pragma once

#include <optional>
#include <vector>

/** How a response dies away: Schroeder's backward-integrated energy decay curve and
    the reverberation time read from it. */
namespace DecayAnalysis
{
/** Energy decay curve in dB, 0 dB at the start: 10 log10 of the energy still to
    come after each sample, relative to the whole. Empty for a silent signal. */
std::vector<double> energyDecayCurveDb (const float* samples, int numSamples);

/** RT60 in seconds from the T30 range (-5 to -35 dB of the decay curve): a least-
    squares line through that part, extrapolated to 60 dB of decay. Nothing when the
    curve never falls 35 dB; 0 when it falls past it within a sample or two. */
std::optional<double> reverberationTime (const float* samples, int numSamples, double sampleRate);

/** Highest absolute sample in dBFS (-inf for silence). */
double peakDb (const float* samples, int numSamples);
} // namespace DecayAnalysis
