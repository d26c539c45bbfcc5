#pragma once

#include "CommonBase.h"
#include "Lanes.h"
#include "RateBands.h"

#include <cstdint>

/** A gain that moves to a new target in a straight line over a fixed number of
    samples (1024 to 8192 by rate), so level changes never click.

    The first ramp after a reset jumps straight to its target: a model that starts
    playing starts at its level, it does not fade in. */
class SmoothVolume final : public CommonBase
{
public:
    SmoothVolume() = default;

    void setSampleRate (float newSampleRate) override
    {
        CommonBase::setSampleRate (newSampleRate);
        rampLength = RateBands::rampLength (newSampleRate);
        rampLengthReal = (double) rampLength;
    }

    void reset() override { settle(); }

    void processStereo (double& left, double& right) override
    {
        step();
        left *= currentGain;
        right *= currentGain;
    }

    void processMono (double& sample) override
    {
        step();
        sample *= currentGain;
    }

    /** `count` frames in place, each channel of a frame by the gain of its step. */
    template <typename V>
    void process (double* frames, int count) noexcept
    {
        constexpr int W = laneCount<V>;
        int n = 0;

        for (; n < count && rampCount < rampLength; ++n)
        {
            step();
            LaneAccess::store (frames + n * W, LaneAccess::load<V> (frames + n * W) * currentGain);
        }

        // The ramp is over: the same gain for the rest.
        const double gain = currentGain;

        for (int i = n * W; i < count * W; ++i)
            frames[i] *= gain;
    }

    /** Moves on by `numSamples` steps, as processing that many samples does, without
        any samples: for a model at rest. */
    void advance (int numSamples) noexcept
    {
        for (int n = 0; n < numSamples && rampCount < rampLength; ++n)
            step();
    }

    /** The gain to ramp to at the next startRamp; the gain does not move yet. */
    void setTarget (float value) noexcept { targetGain = (double) value; }

    void startRamp() noexcept
    {
        if (jumpPending)
        {
            currentGain = targetGain;
            jumpPending = false;
        }

        rampCount = 0;
        gainStep = (targetGain - currentGain) * (1.0 / rampLengthReal);
    }

    /** Back to the start state: gain 0, and the next ramp jumps. The target stays. */
    void settle() noexcept
    {
        jumpPending = true;
        rampCount = 0;
        currentGain = 0.0;
        gainStep = 0.0;
    }

    double getCurrentGain() const noexcept { return currentGain; }
    double getTargetGain() const noexcept { return targetGain; }
    int getRampLength() const noexcept { return rampLength; }

private:
    void step() noexcept
    {
        if (rampCount < rampLength)
        {
            ++rampCount;
            currentGain += gainStep;

            // The last step lands exactly on the target, whatever the additions drifted.
            if (rampCount == rampLength)
                currentGain = targetGain;
        }
    }

    double currentGain = 0.0;
    double targetGain = 0.0;
    double gainStep = 0.0;
    std::int16_t rampCount = 0; // rampLength never exceeds 8192
    bool jumpPending = true;
    int rampLength = 2048;
    double rampLengthReal = 2048.0;
};
