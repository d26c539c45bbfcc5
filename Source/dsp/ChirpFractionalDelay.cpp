#include "ChirpFractionalDelay.h"

#include <juce_core/juce_core.h>

#include <cmath>

void ChirpFractionalDelay::design (float stages, float stretch, float cascadeCoefficient, float frequencyHz)
{
    const double a1 = (double) cascadeCoefficient;
    const double omega = (double) frequencyHz * juce::MathConstants<double>::twoPi / (double) sampleRate;

    // Group delay at omega of the stretched cascade.
    const double D = (1.0 - a1 * a1) * ((double) stages * (double) stretch)
                   / (std::cos ((double) stretch * omega) * 2.0 * a1 + 1.0 + a1 * a1);

    delaySamples = juce::jlimit (0, bufferMask, (int) std::floor (D));
    fraction = D - std::floor (D);

    const double d = fraction, u = std::cos (omega);
    coefficient = (std::sqrt (d * d * u * u + 1.0 - d * d) - u * d) / (d + 1.0);
}
