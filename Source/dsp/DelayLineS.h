#pragma once

#include "ModuleBase.h"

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

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a zeroed buffer. */
    void setLength (int numSamples)
    {
        length = numSamples;
        bufferLeft.allocate ((size_t) juce::jmax (numSamples, 1), true);
        bufferRight.allocate ((size_t) juce::jmax (numSamples, 1), true);
        writeIndex = 0;
    }

    int getLength() const noexcept { return length; }

    /** Silence, and the write position back at 0, so that a cleared block repeats
        its output bit for bit (the modulated read rounds relative to the position). */
    void clear() override
    {
        if (length > 0)
        {
            bufferLeft.clear ((size_t) length);
            bufferRight.clear ((size_t) length);
        }

        writeIndex = 0;
    }

    void processMono (double& sample) override
    {
        const double delayed = bufferLeft[writeIndex];
        lastOutput = delayed;
        bufferLeft[writeIndex] = sample;
        sample = delayed;
        advance();
    }

    void processStereo (double& left, double& right) override
    {
        const double delayedLeft = bufferLeft[writeIndex];
        const double delayedRight = bufferRight[writeIndex];
        bufferLeft[writeIndex] = left;
        bufferRight[writeIndex] = right;
        left = delayedLeft;
        right = delayedRight;
        lastOutput = delayedRight;
        advance();
    }

    /** The left sample `distance` positions behind the write position: after the
        line has advanced for a sample, tap (1) is that sample's input, tap (k) the
        input of k - 1 samples before, and tap (0) (or tap (length)) the oldest. */
    double tap (int distance) const noexcept { return bufferLeft[tapPosition (distance)]; }

    void tapStereo (int distance, double& left, double& right) const noexcept
    {
        const int position = tapPosition (distance);
        left = bufferLeft[position];
        right = bufferRight[position];
    }

    double tapRight (int distance) const noexcept { return bufferRight[tapPosition (distance)]; }

    double getLastOutput() const noexcept { return lastOutput; }

private:
    int tapPosition (int distance) const noexcept
    {
        const int position = writeIndex - distance;
        return position < 0 ? position + length : position;
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    juce::HeapBlock<double> bufferLeft, bufferRight;
    double lastOutput = 0.0;
    int length = 0;
    int writeIndex = 0;
};
