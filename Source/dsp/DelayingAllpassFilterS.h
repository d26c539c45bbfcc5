#pragma once

#include "ModuleBase.h"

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

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a zeroed buffer. */
    void setLength (int numSamples)
    {
        length = numSamples;
        bufferLeft.allocate ((size_t) juce::jmax (numSamples, 1), true);
        bufferRight.allocate ((size_t) juce::jmax (numSamples, 1), true);
        writeIndex = 0;
    }

    int getLength() const noexcept { return length; }

    void setGain (float newGain) noexcept { gain = newGain; }
    float getGain() const noexcept { return gain; }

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
        sample = step (bufferLeft, sample);
        advance();
    }

    void processStereo (double& left, double& right) override
    {
        left = step (bufferLeft, left);
        right = step (bufferRight, right);
        advance();
    }

private:
    double step (juce::HeapBlock<double>& buffer, double x) noexcept
    {
        const double g = (double) gain;
        const double d = buffer[writeIndex];
        delayed = d;
        const double w = x - g * d;
        buffer[writeIndex] = w;
        const double y = g * w + d;
        lastOutput = y;
        return y;
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    juce::HeapBlock<double> bufferLeft, bufferRight;
    double delayed = 0.0;
    double lastOutput = 0.0;
    int length = 0;
    int writeIndex = 0;
    float gain = 0.0f;
};
