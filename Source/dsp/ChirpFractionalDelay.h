#pragma once

#include "Lanes.h"
#include "ModuleBase.h"
#include "StereoStorage.h"

#include <cstddef>

/** A whole-sample delay followed by a first-order allpass (a + z^-1) / (1 + a z^-1)
    for the fraction, designed so that a band passed around an allpass cascade
    arrives together with it at one frequency.

    Its buffers hold a power of two of samples (16384 until setCapacity), so that
    every position is a mask. */
class ChirpFractionalDelay final : public ModuleBase
{
public:
    static constexpr int defaultCapacity = 16384;

    ChirpFractionalDelay()
    {
        setCapacity (defaultCapacity);
        clear();
        initialise();
    }

    /** Takes its buffers from a model's memory from then on. */
    void useMemory (ModelMemory& modelMemory) noexcept { buffer.useMemory (modelMemory); }

    /** Buffers for delays up to `samples` - 1, rounded up to a power of two. Allocates:
        call from setSampleRate only. */
    void setCapacity (int samples)
    {
        mask = buffer.allocatePowerOfTwo (samples) - 1;
        writeIndex = 0;
    }

    int getCapacity() const noexcept { return mask + 1; }

    /** The whole-sample delay that design() with these arguments gives at a rate, so
        that an owner can size the buffers before it designs. */
    static int designedDelay (float stages, float stretch, float cascadeCoefficient, float frequencyHz, float rate) noexcept;

    void initialise() override
    {
        delaySamples = 0;
        coefficient = (double) -0.6f;
    }

    void clear() override
    {
        writeIndex = 0;
        stateLeft = stateRight = 0.0;
        buffer.clear (mask + 1);
    }

    /** Matches the group delay at `frequencyHz` of `stages` allpass sections with
        coefficient `cascadeCoefficient` on a time axis stretched by `stretch`. */
    void design (float stages, float stretch, float cascadeCoefficient, float frequencyHz);

    int getDelaySamples() const noexcept { return delaySamples; }
    double getCoefficient() const noexcept { return coefficient; }
    double getFraction() const noexcept { return fraction; }

    void processStereo (double& left, double& right) override
    {
        const Lanes frame = step (Lanes { left, right });
        left = frame[0];
        right = frame[1];
    }

    void processMono (double& sample) override { sample = step (sample); }

    /** One frame: the left channel alone for a double, both for Lanes. */
    template <typename V>
    V step (V x) noexcept
    {
        const int w = writeIndex & mask;
        writeIndex = (writeIndex + 1) & mask;

        if constexpr (laneCount<V> == 1)
            return stepChannel (buffer.left, stateLeft, x, w);
        else
            return Lanes { stepChannel (buffer.left, stateLeft, x[0], w), stepChannel (buffer.right, stateRight, x[1], w) };
    }

private:
    /** The stretched cascade's group delay at omega, in samples, kept within 0..limit. */
    static double groupDelayWithin (float stages, float stretch, float cascadeCoefficient, double omega,
                                    double limit) noexcept;

    double stepChannel (double* channel, double& state, double x, int w) const noexcept
    {
        channel[w] = x;
        const double v = channel[(w - delaySamples) & mask];
        const double t = v - coefficient * state;
        const double out = t * coefficient + state;
        state = t;
        return out;
    }

    int delaySamples = 0;
    double coefficient = (double) -0.6f;
    double fraction = 0.0;
    StereoStorage buffer;
    int mask = defaultCapacity - 1;
    int writeIndex = 0;
    double stateLeft = 0.0, stateRight = 0.0;
};
