#pragma once

#include "ModuleBase.h"

#include <array>
#include <cstddef>

/** A whole-sample delay followed by a first-order allpass (a + z^-1) / (1 + a z^-1)
    for the fraction, designed so that a band passed around an allpass cascade
    arrives together with it at one frequency. */
class ChirpFractionalDelay final : public ModuleBase
{
public:
    static constexpr int bufferSize = 16384;
    static constexpr int bufferMask = bufferSize - 1;

    ChirpFractionalDelay()
    {
        clear();
        initialise();
    }

    void initialise() override
    {
        delaySamples = 0;
        coefficient = (double) -0.6f;
    }

    void clear() override
    {
        writeIndex = 0;
        stateLeft = stateRight = 0.0;
        bufferLeft.fill (0.0);
        bufferRight.fill (0.0);
    }

    /** Matches the group delay at `frequencyHz` of `stages` allpass sections with
        coefficient `cascadeCoefficient` on a time axis stretched by `stretch`. */
    void design (float stages, float stretch, float cascadeCoefficient, float frequencyHz);

    int getDelaySamples() const noexcept { return delaySamples; }
    double getCoefficient() const noexcept { return coefficient; }
    double getFraction() const noexcept { return fraction; }

    void processStereo (double& left, double& right) override
    {
        const int w = writeIndex & bufferMask;
        left = step (bufferLeft, stateLeft, left, w);
        right = step (bufferRight, stateRight, right, w);
        writeIndex = (writeIndex + 1) & bufferMask;
    }

    void processMono (double& sample) override
    {
        sample = step (bufferLeft, stateLeft, sample, writeIndex & bufferMask);
        writeIndex = (writeIndex + 1) & bufferMask;
    }

private:
    using Buffer = std::array<double, bufferSize>;

    double step (Buffer& buffer, double& state, double x, int w) const noexcept
    {
        buffer[(size_t) w] = x;
        const double v = buffer[(size_t) ((w - delaySamples) & bufferMask)];
        const double t = v - coefficient * state;
        const double out = t * coefficient + state;
        state = t;
        return out;
    }

    int delaySamples = 0;
    double coefficient = (double) -0.6f;
    double fraction = 0.0;
    Buffer bufferLeft {}, bufferRight {};
    int writeIndex = 0;
    double stateLeft = 0.0, stateRight = 0.0;
};
