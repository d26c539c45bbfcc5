#pragma once

#include "DelayBuffer.h"
#include "DspBase.h"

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
        wideGain = (double) newGain;
    }

    void clear() override { buffer.clear(); }

    /** The write position moves on as `numSamples` samples would, writing nothing: for
        a model at rest. */
    void skip (juce::int64 numSamples) noexcept { buffer.skip (numSamples); }

    void processMono (double& sample, float modulation) noexcept { sample = step (sample, modulation); }

    /** Each channel with its own read point. */
    void processStereo (double& left, double& right, float modulationLeft, float modulationRight) noexcept
    {
        left = laneStep (0, left, modulationLeft);
        right = laneStep (1, right, modulationRight);
        buffer.advance();
    }

    /** One frame with one modulation value: one read point serves every channel, and
        each gets the scalar step's arithmetic. */
    template <typename V>
    V step (V x, float modulation) noexcept
    {
        int i, next;
        const double f = readPoint (modulation, i, next);
        const V d = (1.0 - f) * buffer.frame<V> (i) + f * buffer.frame<V> (next);

        const V w = x - wideGain * d;
        buffer.setFrame (buffer.position, w);
        buffer.advance();
        return wideGain * w + d;
    }

    /** The next `count` frames in place, sample by sample (a read point may reach the
        sample just written), each with its own modulation value. */
    template <typename V>
    void process (double* frames, const float* modulation, int count) noexcept
    {
        constexpr int W = laneCount<V>;

        for (int n = 0; n < count; ++n)
            LaneAccess::store (frames + n * W, step (LaneAccess::load<V> (frames + n * W), modulation[n]));
    }

    /** The allpass on frames of V with its write position and settings in local
        variables, for loops that run several allpasses side by side; step() is the
        allpass's own step, and the position goes back into the allpass when the loop
        is done with it. */
    template <typename V>
    class Running
    {
    public:
        explicit Running (ModDelayingAllpassFilterS& a) noexcept
            : allpass (a), data (a.buffer.template at<V> (0)), length (a.buffer.length), position (a.buffer.position),
              size ((float) a.buffer.length), depth ((float) a.modDepth), gain (a.wideGain), lastRead (a.readPosition)
        {
        }

        ~Running()
        {
            allpass.buffer.position = position;
            allpass.readPosition = lastRead;
        }

        V step (V x, float modulation) noexcept
        {
            constexpr int W = laneCount<V>;

            // As readPoint() works it out.
            const float m = juce::jlimit (0.0f, 1.0f, modulation);
            float p = (float) position - depth * m;

            if (p < 0.0f)
                p += size;

            if (p >= size)
                p -= size;

            lastRead = p;
            const int before = (int) p;
            const int next = before + 1 >= length ? 0 : before + 1;
            const double f = (double) (p - (float) before);
            const V d = (1.0 - f) * LaneAccess::load<V> (data + before * W) + f * LaneAccess::load<V> (data + next * W);

            const V w = x - gain * d;
            LaneAccess::store (data + position * W, w);

            if (++position >= length)
                position = 0;

            return gain * w + d;
        }

    private:
        ModDelayingAllpassFilterS& allpass;
        double* const data;
        const int length;
        int position;
        const float size, depth;
        const double gain;
        float lastRead;

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

private:
    /** The read point for a modulation value: the frames before and after it, and
        the fraction between them. */
    double readPoint (float modulation, int& before, int& next) noexcept
    {
        const int length = buffer.length;
        const float m = juce::jlimit (0.0f, 1.0f, modulation);
        const float size = (float) length;

        float p = (float) buffer.position - (float) modDepth * m;

        if (p < 0.0f)
            p += size;

        // p now lies in [0, 2 x length), where subtracting the length once is
        // exactly the floating remainder.
        if (p >= size)
            p -= size;

        readPosition = p;

        // p is never negative, so truncation is its floor.
        before = (int) p;
        next = before + 1 >= length ? 0 : before + 1;
        return (double) (p - (float) before);
    }

    double laneStep (int lane, double x, float modulation) noexcept
    {
        int i, next;
        const double f = readPoint (modulation, i, next);
        const double d = (1.0 - f) * buffer.at<Lanes> (i)[lane] + f * buffer.at<Lanes> (next)[lane];

        const double w = x - wideGain * d;
        buffer.at<Lanes> (buffer.position)[lane] = w;
        return wideGain * w + d;
    }

    DelayBuffer buffer;
    float readPosition = 0.0f;
    float gain = 0.0f;
    double wideGain = 0.0; // the gain widened once
    int modDepth = 0;
};
