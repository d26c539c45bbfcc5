#pragma once

#include "DelayBuffer.h"
#include "ModuleBase.h"

#include <juce_core/juce_core.h>

#include <algorithm>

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
        wideGain = (double) newGain;
    }

    float getGain() const noexcept { return gain; }

    void clear() override { buffer.clear(); }

    /** The write position moves on as `numSamples` samples would, writing nothing: for
        a model at rest. */
    void skip (juce::int64 numSamples) noexcept { buffer.skip (numSamples); }

    void processMono (double& sample) override { sample = step (sample); }

    void processStereo (double& left, double& right) override
    {
        throughLanes (left, right, [this] (Lanes x) { return step (x); });
    }

    /** One frame: each channel through the scalar step. */
    template <typename V>
    V step (V x) noexcept
    {
        const int at = buffer.position;
        const V d = buffer.frame<V> (at);
        const V w = x - wideGain * d;
        buffer.setFrame (at, w);
        buffer.advance();
        return wideGain * w + d;
    }

    /** The next `count` frames in place: each sample reads what was written a whole
        buffer before it, so a piece up to the buffer's length goes through in one pass
        over the memory, every channel and sample with the arithmetic of step(). */
    template <typename V>
    void process (double* frames, int count) noexcept
    {
        constexpr int W = laneCount<V>;
        const double g = wideGain;

        for (int start = 0; start < count; start += buffer.length)
        {
            const int piece = std::min (buffer.length, count - start);

            buffer.forRuns (buffer.position, piece, [&] (int offset, int index, int n) {
                double* __restrict memory = buffer.at<V> (index);
                double* __restrict x = frames + (start + offset) * W;

                for (int i = 0; i < n * W; ++i)
                {
                    const double d = memory[i];
                    const double w = x[i] - g * d;
                    memory[i] = w;
                    x[i] = g * w + d;
                }
            });

            buffer.advance (piece);
        }
    }

private:
    DelayBuffer buffer;
    float gain = 0.0f;
    double wideGain = 0.0; // the gain widened once
};
