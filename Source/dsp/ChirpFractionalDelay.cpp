/*
 * Turns the cascade's group delay at one frequency into a whole-sample delay plus an allpass
 * coefficient; sizing and design share one formula, differing in rate and upper limit.
 */
#include "ChirpFractionalDelay.h"

#include <juce_core/juce_core.h>

#include <cmath>

double ChirpFractionalDelay::groupDelayWithin (float stages, float stretch, float cascadeCoefficient, double omega,
                                               double limit) noexcept
{
    // Group delay at omega of the stretched cascade.
    const double a1 = (double) cascadeCoefficient;
    // With a1 = -0.6, stretch 1 and omega near 0, each stage contributes 0.64 / 0.16 = 4 samples.
    const double D = (1.0 - a1 * a1) * ((double) stages * (double) stretch)
        / (std::cos ((double) stretch * omega) * 2.0 * a1 + 1.0 + a1 * a1);

    // Only rates far outside any host's range leave the buffer or the numbers.
    return std::isfinite (D) ? juce::jlimit (0.0, limit, D) : 0.0;
}

int ChirpFractionalDelay::designedDelay (float stages, float stretch, float cascadeCoefficient, float frequencyHz,
                                         float rate) noexcept
{
    const double omega = (double) frequencyHz * juce::MathConstants<double>::twoPi / (double) rate;
    return (int) std::floor (groupDelayWithin (stages, stretch, cascadeCoefficient, omega, (double) (1 << 20)));
}

void ChirpFractionalDelay::design (float stages, float stretch, float cascadeCoefficient, float frequencyHz)
{
    const double omega = (double) frequencyHz * juce::MathConstants<double>::twoPi / (double) sampleRate;
    // Capped at mask, since a delay of mask + 1 would wrap onto the sample just written; set the
    // capacity first.
    const double D = groupDelayWithin (stages, stretch, cascadeCoefficient, omega, (double) mask);

    delaySamples = (int) std::floor (D);
    fraction = D - std::floor (D);

    const double d = fraction, u = std::cos (omega);
    // Root of (1 + d)a² + 2dua + d - 1 = 0, which sets the allpass's group delay at omega to d; d
    // = 0.5, u = 1 gives 1/3.
    coefficient = (std::sqrt (d * d * u * u + 1.0 - d * d) - u * d) / (d + 1.0);
}
