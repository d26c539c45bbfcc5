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

    void setGain (float newGain) noexcept
    {
        gain = newGain;
        gains[0] = gains[1] = (double) newGain;
    }
    float getGain() const noexcept { return gain; }

    void clear() override { buffer.clear(); }

    void processMono (double& sample) override
    {
        sample = step (0, sample);
        buffer.advance();
    }

    void processStereo (double& left, double& right) override
    {
        Lanes frame { left, right };
        processLanes (frame);
        left = frame[0];
        right = frame[1];
    }

    /** Both channels of a frame at once: the scalar step on each lane. */
    void processLanes (Lanes& frame) noexcept
    {
        const Lanes g = LaneAccess::load (gains);
        const int at = buffer.writeOffset;
        const Lanes d = buffer.frame (at);
        const Lanes w = frame - g * d;
        buffer.setFrame (at, w);
        frame = g * w + d;
        buffer.advance();
    }

private:
    double step (int lane, double x) noexcept
    {
        const double g = gains[0];
        double& slot = buffer.sample (buffer.writeOffset, lane);
        const double d = slot;
        const double w = x - g * d;
        slot = w;
        return g * w + d;
    }

    StereoDelayBuffer buffer;
    float gain = 0.0f;
    alignas (16) double gains[2] = { 0.0, 0.0 }; // the gain widened, once per lane
};
