#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

/** Measurements of what a block does to sound, shared by the DSP tests. */
namespace SignalTools
{
/** Impulse response of a per-sample block through its mono (left-state) path. */
template <typename Block>
std::vector<double> impulseResponse (Block& block, int numSamples)
{
    std::vector<double> response ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        double sample = i == 0 ? 1.0 : 0.0;
        block.processMono (sample);
        response[(size_t) i] = sample;
    }

    return response;
}

/** Magnitude in dB of a response at one frequency, by direct evaluation of its
    transform there (no bin rounding). */
inline double magnitudeDb (const std::vector<double>& response, double sampleRate, double hz)
{
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    std::complex<double> sum;

    for (size_t n = 0; n < response.size(); ++n)
        sum += response[n] * std::polar (1.0, -w * (double) n);

    return 20.0 * std::log10 (std::abs (sum));
}

inline double energy (const std::vector<double>& signal)
{
    double e = 0.0;
    for (auto s : signal)
        e += s * s;
    return e;
}

/** Leaves a signal under the build folder when a test fails, to look at. */
inline void writeForInspection (const juce::String& name, const std::vector<double>& signal)
{
    const auto folder = juce::File (DALVUNE_TEST_OUTPUT_DIR);
    folder.createDirectory();

    juce::String text;
    for (auto s : signal)
        text << juce::String (s, 12) << "\n";

    folder.getChildFile (name + ".txt").replaceWithText (text);
}
} // namespace SignalTools
