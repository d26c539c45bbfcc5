#include "ChirpEq.h"

void ChirpEq::update()
{
    // Single precision throughout, as the resonator was tuned; only the allpass
    // coefficient is worked out in double.
    constexpr float pi = 3.14159265f;
    const float K = stretch;
    const float fs = sampleRate;

    stageDelay = nearestHalfUp (K) - 1;

    const float R = 1.0f - bandwidth * pi * K / fs;
    const float theta = peakFrequency * (2.0f * pi) * K / fs;
    const float cosTheta = std::cos (theta);

    feedback2 = (double) (R * R);
    feedback1 = (double) (cosTheta * ((R * R + 1.0f) / (2.0f * R)) * (-2.0f * R));

    const float d = K - (float) stageDelay;
    allpassCoefficient = (1.0 - (double) d) / (1.0 + (double) d);

    inputGain = (double) ((1.0f - R * R) * 0.5f);

    const float p = std::exp (-(2.0f * pi) * bandwidth / fs);
    lowpassGain = (double) (1.0f - p);
    lowpassFeedback = (double) -p;
}
