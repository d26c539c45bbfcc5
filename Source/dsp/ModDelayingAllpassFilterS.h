#pragma once

#include "DspBase.h"
#include "StereoDelayBuffer.h"

#include <juce_core/juce_core.h>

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

    void setGain (float newGain) noexcept
    {
        gain = newGain;
        gains[0] = gains[1] = (double) newGain;
    }

    void clear() override { buffer.clear(); }

    void processMono (double& sample, float modulation) noexcept
    {
        sample = step (0, sample, modulation);
        buffer.advance();
    }

    void processStereo (double& left, double& right, float modulationLeft, float modulationRight) noexcept
    {
        left = step (0, left, modulationLeft);
        right = step (1, right, modulationRight);
        buffer.advance();
    }

    /** Both channels of a frame with one modulation value: one read point serves
        both, and each lane gets the scalar step's arithmetic. */
    void processLanes (Lanes& frame, float modulation) noexcept
    {
        int i, next;
        const double f = readPoint (modulation, i, next);
        const Lanes d = (1.0 - f) * buffer.frame (i) + f * buffer.frame (next);

        const Lanes g = LaneAccess::load (gains);
        const Lanes w = frame - g * d;
        buffer.setFrame (buffer.writeOffset, w);
        frame = g * w + d;
        buffer.advance();
    }

private:
    /** The read point for a modulation value: where the frames before and after it
        start, and the fraction between them. */
    double readPoint (float modulation, int& i, int& next) noexcept
    {
        const int length = buffer.length;
        const float m = juce::jlimit (0.0f, 1.0f, modulation);
        const float size = (float) length;

        float p = (float) buffer.writeIndex() - (float) modDepth * m;

        if (p < 0.0f)
            p += size;

        // p now lies in [0, 2 x length), where subtracting the length once is
        // exactly the floating remainder.
        if (p >= size)
            p -= size;

        readPosition = p;

        // p is never negative, so truncation is its floor.
        const int before = (int) p;
        i = StereoDelayBuffer::offsetOf (before);
        next = StereoDelayBuffer::offsetOf (before + 1 >= length ? 0 : before + 1);
        return (double) (p - (float) before);
    }

    double step (int lane, double x, float modulation) noexcept
    {
        int i, next;
        const double f = readPoint (modulation, i, next);
        const double d = (1.0 - f) * buffer.sample (i, lane) + f * buffer.sample (next, lane);

        const double g = gains[0];
        const double w = x - g * d;
        buffer.sample (buffer.writeOffset, lane) = w;
        return g * w + d;
    }

    StereoDelayBuffer buffer;
    float readPosition = 0.0f;
    float gain = 0.0f;
    alignas (16) double gains[2] = { 0.0, 0.0 }; // the gain widened, once per lane
    int modDepth = 0;
};
