#pragma once

#include "DspBase.h"
#include "StereoDelayBuffer.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** The Schroeder allpass with a moving read point: a modulation value m in 0..1
    puts the read point modDepth x m samples behind the write position, read by
    linear interpolation. m = 0 reads the write position itself, which holds the
    oldest sample, so the delay is then the whole buffer. */
class ModDelayingAllpassFilterS final : public DspBase
{
public:
    ModDelayingAllpassFilterS()
    {
        name = "ModDelayAllpassFilter";
        clear();
        initialise();
    }

    /** Takes its memory from a model's memory from then on. */
    void useMemory (ModelMemory& memory) noexcept { buffer.useMemory (memory); }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples, int depth)
    {
        buffer.setLength (numSamples);

        // A read point further back than the buffer would leave it; every model
        // keeps its depth well inside its length.
        modDepth = juce::jlimit (0, juce::jmax (numSamples - 1, 0), depth);
    }

    int getLength() const noexcept { return buffer.length; }
    int getModDepth() const noexcept { return modDepth; }
    float getReadPosition() const noexcept { return readPosition; }

    void setGain (float newGain) noexcept { gain = newGain; }

    void clear() override { buffer.clear(); }

    void processMono (double& sample, float modulation) noexcept
    {
        sample = step (buffer.left, sample, modulation);
        buffer.advance();
    }

    void processStereo (double& left, double& right, float modulationLeft, float modulationRight) noexcept
    {
        left = step (buffer.left, left, modulationLeft);
        right = step (buffer.right, right, modulationRight);
        buffer.advance();
    }

private:
    double step (double* channel, double x, float modulation) noexcept
    {
        const int length = buffer.length;
        const float m = juce::jlimit (0.0f, 1.0f, modulation);
        const float size = (float) length;

        float p = (float) buffer.writeIndex - (float) modDepth * m;

        if (p < 0.0f)
            p += size;

        // p now lies in [0, 2 x length), where subtracting the length once is
        // exactly the floating remainder.
        if (p >= size)
            p -= size;

        readPosition = p;

        const int i = (int) std::floor (p);
        const float f = p - (float) i;
        const int next = i + 1 >= length ? 0 : i + 1;

        const double d = (1.0 - (double) f) * channel[i] + (double) f * channel[next];

        const double g = (double) gain;
        const double w = x - g * d;
        channel[buffer.writeIndex] = w;
        return g * w + d;
    }

    StereoDelayBuffer buffer;
    float readPosition = 0.0f;
    float gain = 0.0f;
    int modDepth = 0;
};
