#pragma once

#include "ModuleBase.h"
#include "StereoDelayBuffer.h"

#include <juce_core/juce_core.h>

/** A plain delay of `length` samples per channel, sharing one write position, with
    read taps at any distance behind it. The write position always holds the oldest
    sample: the one that comes out next. */
class DelayLineS final : public ModuleBase
{
public:
    DelayLineS()
    {
        name = "DelayLineS";
        clear();
        initialise();
    }

    /** Takes its memory from a model's memory from then on. */
    void useMemory (ModelMemory& memory) noexcept { buffer.useMemory (memory); }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples) { buffer.setLength (numSamples); }

    int getLength() const noexcept { return buffer.length; }

    void clear() override { buffer.clear(); }

    void processMono (double& sample) override
    {
        double& slot = buffer.sample (buffer.writeOffset, 0);
        const double delayed = slot;
        slot = sample;
        sample = delayed;
        buffer.advance();
    }

    void processStereo (double& left, double& right) override
    {
        Lanes frame { left, right };
        processLanes (frame);
        left = frame[0];
        right = frame[1];
    }

    /** Both channels of a frame at once. */
    void processLanes (Lanes& frame) noexcept
    {
        const int at = buffer.writeOffset;
        const Lanes delayed = buffer.frame (at);
        buffer.setFrame (at, frame);
        frame = delayed;
        buffer.advance();
    }

    /** The left sample `distance` positions behind the write position: after the
        line has advanced for a sample, tap (1) is that sample's input, tap (k) the
        input of k - 1 samples before, and tap (0) (or tap (length)) the oldest. */
    double tap (int distance) const noexcept { return buffer.sample (buffer.offsetBehind (distance), 0); }

    void tapStereo (int distance, double& left, double& right) const noexcept
    {
        const Lanes frame = tapLanes (distance);
        left = frame[0];
        right = frame[1];
    }

    double tapRight (int distance) const noexcept { return buffer.sample (buffer.offsetBehind (distance), 1); }

    /** Both channels `distance` positions behind the write position. */
    Lanes tapLanes (int distance) const noexcept { return buffer.frame (buffer.offsetBehind (distance)); }

private:
    StereoDelayBuffer buffer;
};
