#pragma once

#include "Lanes.h"
#include "LengthRounding.h"
#include "ModuleBase.h"
#include "RateBands.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstddef>

/** A two-pole resonator on a time axis stretched by K samples per unit delay: it
    gives the spring's low chirp its spectral peak. Each unit delay is a short buffer
    plus a first-order allpass for the fraction. In the lowest family of rates
    (RateBands::tableFamily), where the stretch would be too short, it runs as a
    one-pole low-pass at the bandwidth instead. */
class ChirpEq final : public ModuleBase
{
public:
    static constexpr int bufferSize = 64;
    static constexpr int bufferMask = bufferSize - 1;

    ChirpEq() { clear(); }

    void setSampleRate (float newSampleRate) override
    {
        ModuleBase::setSampleRate (newSampleRate);
        lowpassMode = RateBands::tableFamily (newSampleRate) == 0;
    }

    void setTransitionFrequency (float hz) noexcept
    {
        transitionFrequency = hz;
        stretch = sampleRate * 0.5f / hz;
    }

    void setPeakFrequency (float hz) noexcept { peakFrequency = hz; }
    void setBandwidth (float hz) noexcept { bandwidth = hz; }

    void clear() override
    {
        writeIndex = 0;
        left = {};
        right = {};
    }

    void initialise() override {}
    void update() override;

    /** The unit delays' position moves on as `numSamples` samples would, writing
        nothing: for a model at rest. The low-pass form has no position. */
    void skip (juce::int64 numSamples) noexcept
    {
        if (! lowpassMode)
            writeIndex = (int) ((writeIndex + (numSamples & bufferMask)) & bufferMask);
    }

    void processStereo (double& l, double& r) override
    {
        throughLanes (l, r, [this] (Lanes frame) { return step (frame); });
    }

    void processMono (double& sample) override { sample = step (sample); }

    /** One frame: a double is the left channel, Lanes the left and the right. */
    template <typename V>
    V step (V x) noexcept
    {
        if constexpr (laneCount<V> == 1)
        {
            if (lowpassMode)
                return lowPass (left, x);

            const double y = resonate (left, x, writeIndex & bufferMask);
            writeIndex = (writeIndex + 1) & bufferMask;
            return y;
        }
        else
        {
            if (lowpassMode)
                return Lanes { lowPass (left, x[0]), lowPass (right, x[1]) };

            const int w = writeIndex & bufferMask;
            const Lanes y { resonate (left, x[0], w), resonate (right, x[1], w) };
            writeIndex = (writeIndex + 1) & bufferMask;
            return y;
        }
    }

    bool isLowpassMode() const noexcept { return lowpassMode; }
    float getStretch() const noexcept { return stretch; }
    int getStageDelay() const noexcept { return stageDelay; }
    double getAllpassCoefficient() const noexcept { return allpassCoefficient; }

private:
    struct Stage
    {
        double s0 = 0.0, s1 = 0.0;
    };

    struct Channel
    {
        std::array<std::array<double, bufferSize>, 4> q {};
        std::array<Stage, 4> stages {};
        double lowpassState = 0.0;
    };

    /** A first-order allpass with one extra sample of delay. */
    double stage (Stage& s, double v) const noexcept
    {
        const double out = allpassCoefficient * s.s0 + s.s1;
        const double previous = s.s0;
        s.s1 = previous;
        s.s0 = v - allpassCoefficient * previous;
        return out;
    }

    double resonate (Channel& c, double x, int w) noexcept
    {
        const int j = (w - stageDelay + 1) & bufferMask;

        c.q[1][(size_t) w] = stage (c.stages[0], c.q[0][(size_t) j]);
        const double x2 = stage (c.stages[1], c.q[1][(size_t) j]);
        const double yK = stage (c.stages[2], c.q[2][(size_t) j]);
        c.q[3][(size_t) w] = yK;
        const double y2 = stage (c.stages[3], c.q[3][(size_t) j]);

        c.q[0][(size_t) w] = x;
        const double y = inputGain * (x - x2) - feedback1 * yK - feedback2 * y2;
        c.q[2][(size_t) w] = y;
        return y;
    }

    double lowPass (Channel& c, double x) const noexcept
    {
        c.lowpassState = lowpassGain * x - lowpassFeedback * c.lowpassState;
        return c.lowpassState;
    }

    float transitionFrequency = 0.0f;
    float peakFrequency = 10.0f;
    float bandwidth = 2200.0f;
    float stretch = 5.0f;
    int stageDelay = 4;
    double inputGain = 0.0, allpassCoefficient = 0.0, feedback1 = 0.0, feedback2 = 0.0;
    bool lowpassMode = false;
    double lowpassGain = 0.0, lowpassFeedback = 0.0;
    Channel left, right;
    int writeIndex = 0;
};
