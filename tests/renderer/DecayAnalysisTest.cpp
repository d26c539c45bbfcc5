/*
 * Checks the decay curve, the reverberation time and the peak level against signals whose answers
 * are known beforehand. Seeded noise with a chosen RT60 feeds the first two tests; the last one
 * uses silence, a click and a steady level.
 */
#include "DecayAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/** Noise under an exponential envelope with a known RT60. */
std::vector<float> syntheticDecay (double rt60, double rate, double seconds)
{
    std::mt19937 generator (5);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    std::vector<float> signal ((size_t) (rate * seconds));

    // At t = rt60 the exponent is -3, a factor of 0.001 or -60 dB, which is what RT60 means.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = noise (generator) * (float) std::pow (10.0, -3.0 * ((double) i / rate) / rt60);

    return signal;
}

TEST (DecayAnalysis, RecoversTheRt60OfAnExponentialDecay)
{
    for (double rt60 : { 0.4, 1.5, 4.0 })
    {
        // One and a half times the RT60 takes the envelope down to -90 dB. The 3 percent allowed
        // below is 12 ms for an RT60 of 0.4 s.
        const auto signal = syntheticDecay (rt60, 48000.0, rt60 * 1.5);
        const auto measured = DecayAnalysis::reverberationTime (signal.data(), (int) signal.size(), 48000.0);
        ASSERT_TRUE (measured.has_value());
        EXPECT_NEAR (*measured, rt60, rt60 * 0.03) << rt60;
    }
}

TEST (DecayAnalysis, CurveStartsAtZeroAndFalls)
{
    const auto signal = syntheticDecay (1.0, 8000.0, 1.0);
    const auto curve = DecayAnalysis::energyDecayCurveDb (signal.data(), (int) signal.size());
    ASSERT_EQ (curve.size(), signal.size());
    EXPECT_DOUBLE_EQ (curve.front(), 0.0);

    for (size_t i = 1; i < curve.size(); ++i)
        ASSERT_LE (curve[i], curve[i - 1]);
}

TEST (DecayAnalysis, SilenceAndShortDecaysAreHandled)
{
    std::vector<float> silence (100, 0.0f);
    EXPECT_TRUE (DecayAnalysis::energyDecayCurveDb (silence.data(), 100).empty());
    EXPECT_FALSE (DecayAnalysis::reverberationTime (silence.data(), 100, 48000.0).has_value());
    EXPECT_EQ (DecayAnalysis::peakDb (silence.data(), 100), -INFINITY);

    // A lone sample has no decay after it, which must give 0.0 and not an empty result. Its peak
    // is 20 log10 (0.5) = -6.02 dB.
    std::vector<float> click (100, 0.0f);
    click[0] = 0.5f;
    EXPECT_EQ (DecayAnalysis::reverberationTime (click.data(), 100, 48000.0), 0.0);
    EXPECT_NEAR (DecayAnalysis::peakDb (click.data(), 100), -6.02, 0.01);

    // A decay that never reaches -35 dB cannot give a T30.
    std::vector<float> steady (1000, 0.1f);
    EXPECT_FALSE (DecayAnalysis::reverberationTime (steady.data(), 1000, 48000.0).has_value());
}
} // namespace
