/*
 * Turns raw samples into a decay curve, a reverberation time and a peak level. reverberationTime
 * builds on energyDecayCurveDb and fits a line to part of its result, while peakDb works alone; no
 * state is kept between calls.
 */
#include "DecayAnalysis.h"

#include <cmath>
#include <limits>

namespace DecayAnalysis
{
std::vector<double> energyDecayCurveDb (const float* samples, int numSamples)
{
    std::vector<double> remaining ((size_t) numSamples, 0.0);
    double sum = 0.0;

    // Summing from the end gives each entry its own energy plus all later energy in one pass, so
    // the curve never rises. Samples 3, 1 leave 10, 1, which become 0 and -10 dB.
    for (int i = numSamples; --i >= 0;)
    {
        sum += (double) samples[i] * (double) samples[i];
        remaining[(size_t) i] = sum;
    }

    if (sum <= 0.0)
        return {};

    const double total = remaining.front();

    for (auto& e : remaining)
        e = e > 0.0 ? 10.0 * std::log10 (e / total) : -std::numeric_limits<double>::infinity();

    return remaining;
}

std::optional<double> reverberationTime (const float* samples, int numSamples, double sampleRate)
{
    const auto curve = energyDecayCurveDb (samples, numSamples);

    if (curve.empty())
        return std::nullopt;

    // curve.size() stands for "not found" in both.
    size_t start = curve.size(), end = curve.size();

    for (size_t i = 0; i < curve.size(); ++i)
    {
        if (start == curve.size() && curve[i] <= -5.0)
            start = i;

        if (curve[i] <= -35.0)
        {
            end = i;
            break;
        }
    }

    if (end == curve.size())
        return std::nullopt;

    // Two points or fewer are too short a stretch for a meaningful slope.
    if (end <= start + 2)
        return 0.0;

    // Least-squares slope in dB per sample over the T30 range.
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    const double n = (double) (end - start);

    for (size_t i = start; i < end; ++i)
    {
        const double x = (double) i, y = curve[i];
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }

    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);

    if (! (slope < 0.0))
        return std::nullopt;

    // A slope of -0.001 dB per sample needs 60000 samples for 60 dB, which is 1.25 s at 48000 Hz.
    return -60.0 / slope / sampleRate;
}

double peakDb (const float* samples, int numSamples)
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -std::numeric_limits<double>::infinity();
}
} // namespace DecayAnalysis
