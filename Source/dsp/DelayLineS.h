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
        const int at = buffer.writeIndex;
        const double delayed = buffer.left[at];
        buffer.left[at] = sample;
        sample = delayed;
        buffer.advance();
    }

    void processStereo (double& left, double& right) override
    {
        const int at = buffer.writeIndex;
        const double delayedLeft = buffer.left[at];
        const double delayedRight = buffer.right[at];
        buffer.left[at] = left;
        buffer.right[at] = right;
        left = delayedLeft;
        right = delayedRight;
        buffer.advance();
    }

    /** The left sample `distance` positions behind the write position: after the
        line has advanced for a sample, tap (1) is that sample's input, tap (k) the
        input of k - 1 samples before, and tap (0) (or tap (length)) the oldest. */
    double tap (int distance) const noexcept { return buffer.left[buffer.positionBehind (distance)]; }

    void tapStereo (int distance, double& left, double& right) const noexcept
    {
        const int position = buffer.positionBehind (distance);
        left = buffer.left[position];
        right = buffer.right[position];
    }

    double tapRight (int distance) const noexcept { return buffer.right[buffer.positionBehind (distance)]; }

private:
    StereoDelayBuffer buffer;
};
