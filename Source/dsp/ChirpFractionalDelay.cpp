#include "ChirpFractionalDelay.h"

#include <juce_core/juce_core.h>

#include <cmath>

double ChirpFractionalDelay::groupDelay (float stages, float stretch, float cascadeCoefficient, double omega) noexcept
{
    // Group delay at omega of the stretched cascade.
    const double a1 = (double) cascadeCoefficient;
    return (1.0 - a1 * a1) * ((double) stages * (double) stretch)
         / (std::cos ((double) stretch * omega) * 2.0 * a1 + 1.0 + a1 * a1);
}

int ChirpFractionalDelay::designedDelay (float stages, float stretch, float cascadeCoefficient, float frequencyHz,
                                         float rate) noexcept
{
    const double omega = (double) frequencyHz * juce::MathConstants<double>::twoPi / (double) rate;
    const double D = groupDelay (stages, stretch, cascadeCoefficient, omega);
    return std::isfinite (D) ? (int) std::floor (juce::jlimit (0.0, (double) (1 << 20), D)) : 0;
}

void ChirpFractionalDelay::design (float stages, float stretch, float cascadeCoefficient, float frequencyHz)
{
    const double omega = (double) frequencyHz * juce::MathConstants<double>::twoPi / (double) sampleRate;
    const double D = groupDelay (stages, stretch, cascadeCoefficient, omega);

    // Only rates far outside any host's range leave the buffer or the numbers.
    const double inRange = std::isfinite (D) ? juce::jlimit (0.0, (double) mask, D) : 0.0;
    delaySamples = (int) std::floor (inRange);
    fraction = inRange - std::floor (inRange);

    const double d = fraction, u = std::cos (omega);
    coefficient = (std::sqrt (d * d * u * u + 1.0 - d * d) - u * d) / (d + 1.0);
}
