#pragma once

#include "ModuleBase.h"
#include "StereoDelayBuffer.h"

#include <juce_core/juce_core.h>

/** Schroeder allpass whose delay is the whole buffer:
    H(z) = (g + z^-N) / (1 + g z^-N), one buffer per channel, one write position. */
class DelayingAllpassFilterS final : public ModuleBase
{
public:
    DelayingAllpassFilterS()
    {
        name = "DelayingAllpassFilter";
        clear();
        initialise();
    }

    /** Takes its memory from a model's memory from then on. */
    void useMemory (ModelMemory& memory) noexcept { buffer.useMemory (memory); }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples) { buffer.setLength (numSamples); }

    int getLength() const noexcept { return buffer.length; }

    void setGain (float newGain) noexcept { gain = newGain; }
    float getGain() const noexcept { return gain; }

    void clear() override { buffer.clear(); }

    void processMono (double& sample) override
    {
        sample = step (buffer.left, sample);
        buffer.advance();
    }

    void processStereo (double& left, double& right) override
    {
        left = step (buffer.left, left);
        right = step (buffer.right, right);
        buffer.advance();
    }

private:
    double step (double* channel, double x) noexcept
    {
        const double g = (double) gain;
        const double d = channel[buffer.writeIndex];
        const double w = x - g * d;
        channel[buffer.writeIndex] = w;
        return g * w + d;
    }

    StereoDelayBuffer buffer;
    float gain = 0.0f;
};
