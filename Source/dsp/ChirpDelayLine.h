#pragma once

#include "Lanes.h"
#include "LengthRounding.h"
#include "ModuleBase.h"
#include "StereoStorage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

/** The spring's recirculating delay: a two-channel line whose read point wanders
    with smoothed noise and an LFO (linear interpolation), and whose two echo taps
    are written back into the line in place. Those taps lie just beyond the nominal
    delay, so each round trip leaves the quick pre-echoes of a real spring behind it.

    Its buffers hold a power of two of samples (16384 until setCapacity), so that
    every position is a mask; only the distances behind the write position matter. */
class ChirpDelayLine final : public ModuleBase
{
public:
    static constexpr int defaultCapacity = 16384;
    static constexpr int noiseTableSize = 65536;

    /** Room beyond the nominal delay for the wandering read point (at most the noise
        and LFO depths, 83 samples at the highest rates) and the echo taps. */
    static constexpr int readMargin = 256;

    /** How much of its last value the noise walk keeps at each step. */
    static constexpr double noiseSmoothingFactor = 0.93;

    ChirpDelayLine()
    {
        setCapacity (defaultCapacity);
        clear();
        initialise();
    }

    /** Takes its buffers from a model's memory from then on. */
    void useMemory (ModelMemory& modelMemory) noexcept { buffer.useMemory (modelMemory); }

    /** Buffers for delays up to `samples`, rounded up to a power of two. Allocates:
        call from setSampleRate only. */
    void setCapacity (int samples)
    {
        mask = buffer.allocatePowerOfTwo (samples) - 1;
        writeIndex = 0;
    }

    int getCapacity() const noexcept { return mask + 1; }

    void initialise() override
    {
        rippleCount = 0.5f;
        noiseDepth = 4.0f;
        rippleGain = 0.1;
        echoGain = 0.1;
        lfoDepth = 0.0f;
        noiseSmoothing = noiseSmoothingFactor;
    }

    /** Silence, back to the start of the write position and of the noise walk. Memory
        taken from a model is silenced by the model as a whole. */
    void clear() override
    {
        buffer.clear (mask + 1);
        writeIndex = 0;
        smoothedNoise = 0.0;
        noiseIndex = noiseStart;
        noiseBehind = 0;
    }

    /** The write position and the noise walk move on as `numSamples` samples would,
        writing nothing: for a model at rest. The walk's steps are taken at the line's
        next use (or catchUpNoise), once for the whole rest. */
    void skip (juce::int64 numSamples) noexcept
    {
        writeIndex = (int) ((writeIndex + (numSamples & mask)) & mask);
        noiseBehind += numSamples;
    }

    /** Steps of the noise walk after which it no longer depends on where it began:
        the smoothing forgets by noiseSmoothingFactor a step, and once two walks over
        the same table values meet they stay together. Every rounding of a step keeps
        the order of its starting points, so walks from 0 and from 1, which enclose
        every other, meeting within this many steps from every place in the owner's
        table means that any walk does. Over the spring's table they meet within 642
        (its tests check every place). */
    static constexpr int noiseSettlingSteps = 768;

    /** Takes the steps of the noise walk that a rest left behind: only the last
        noiseSettlingSteps of them, from wherever the walk stands, and the table
        position for all. */
    void catchUpNoise() noexcept
    {
        if (noiseBehind == 0)
            return;

        const juce::int64 counted = std::max<juce::int64> (0, noiseBehind - noiseSettlingSteps);
        noiseIndex = (int) (((juce::int64) noiseIndex + counted) % noiseTableSize);

        for (auto n = noiseBehind - counted; n > 0; --n)
            stepNoise();

        noiseBehind = 0;
    }

    /** catchUpNoise for several lines that rested together, their walks side by side:
        each step waits for the one before, so four walks cost what one does. */
    template <size_t numLines>
    static void catchUpNoise (const std::array<ChirpDelayLine*, numLines>& lines) noexcept
    {
        const juce::int64 behind = lines[0]->noiseBehind;

        for (auto* line : lines)
            if (line->noiseBehind != behind)
                return; // each will take its own at its next use

        if (behind == 0)
            return;

        const juce::int64 counted = std::max<juce::int64> (0, behind - noiseSettlingSteps);

        for (auto* line : lines)
        {
            line->noiseIndex = (int) (((juce::int64) line->noiseIndex + counted) % noiseTableSize);
            line->noiseBehind = 0;
        }

        for (auto n = behind - counted; n > 0; --n)
            for (auto* line : lines)
                line->stepNoise();
    }

    /** One step of the walk: the smoothed value moves towards the next table value. */
    static double walk (double smoothed, double noise, double smoothing) noexcept
    {
        return (smoothed - noise) * smoothing + noise;
    }

    /** The nominal delay L and the stretch K of the dispersion it follows. */
    void setLength (int totalDelaySamples, float stretch) noexcept
    {
        totalDelay = totalDelaySamples;
        echoDelay = nextPrime (nearestHalfUp ((float) totalDelaySamples / 5.0f));
        rippleDelay = nextPrime (nearestHalfUp (stretch * 2.0f * rippleCount));
        mainDelay = nextPrime (totalDelaySamples - rippleDelay - echoDelay);
    }

    /** The owner's 65536-value noise table (it must outlive the line) and the index
        the noise walk restarts from. */
    void setNoiseTable (const float* table, int start) noexcept
    {
        noiseTable = table;
        noiseStart = start;
    }

    void setLfoDepth (float samples) noexcept { lfoDepth = samples; }
    void setEchoGain (float gain) noexcept { echoGain = (double) gain; }
    void setRippleGain (float gain) noexcept { rippleGain = (double) gain; }
    void setRippleCount (float count) noexcept { rippleCount = count; }
    void setNoiseDepth (float samples) noexcept { noiseDepth = samples; }

    int getLength() const noexcept { return totalDelay; }
    int getEchoDelay() const noexcept { return echoDelay; }
    int getRippleDelay() const noexcept { return rippleDelay; }
    int getMainDelay() const noexcept { return mainDelay; }
    int getNoiseIndex() const noexcept { return noiseIndex; }

    void processStereo (double& left, double& right) override { processStereoModulated (left, right, 0.0f); }
    void processMono (double& sample) override { processMonoModulated (sample, 0.0f); }

    /** One sample with an extra delay of modulation x lfoDepth samples. */
    void processStereoModulated (double& left, double& right, float modulation) noexcept
    {
        catchUpNoise();
        const int w = writeIndex & mask;
        buffer.left[w] = left;
        buffer.right[w] = right;
        writeEchoes (buffer.left, w);
        writeEchoes (buffer.right, w);

        float fraction;
        const int r = readPosition (w, modulation, fraction);
        const int r1 = (r - 1) & mask;
        left = buffer.left[r] + (buffer.left[r1] - buffer.left[r]) * (double) fraction;
        right = buffer.right[r] + (buffer.right[r1] - buffer.right[r]) * (double) fraction;

        writeIndex = (writeIndex + 1) & mask;
    }

    void processMonoModulated (double& sample, float modulation) noexcept
    {
        catchUpNoise();
        const int w = writeIndex & mask;
        buffer.left[w] = sample;
        writeEchoes (buffer.left, w);

        float fraction;
        const int r = readPosition (w, modulation, fraction);
        const int r1 = (r - 1) & mask;
        sample = buffer.left[r] + (buffer.left[r1] - buffer.left[r]) * (double) fraction;

        writeIndex = (writeIndex + 1) & mask;
    }

    /** How many samples ahead readAhead may run: the read point and the echo taps of
        those samples then reach only samples written before them, and none so far back
        that the buffer has wrapped onto the new ones. */
    int getLookahead() const noexcept
    {
        const int lfo = (int) std::ceil (std::abs (lfoDepth));
        const int nearest = std::min (mainDelay, totalDelay - lfo - 2);
        const int farthest = std::max (totalDelay + (int) std::ceil (std::abs (noiseDepth)) + lfo + 2,
                                       mainDelay + echoDelay + rippleDelay);
        return std::min (nearest, mask + 1 - farthest);
    }

    /** The outputs of the next `count` samples, before their inputs are known; writeAhead
        then stores those inputs. For count <= getLookahead() the pair gives exactly what
        `count` calls of processStereoModulated (H = Lanes) or processMonoModulated
        (H = double) give: the read point and the echo taps of each sample lie further
        back than any of the `count` new samples. Output n goes to frames + n x stride. */
    template <typename H>
    void readAhead (const float* modulation, double* frames, int stride, int count) noexcept
    {
        catchUpNoise();

        for (int n = 0; n < count; ++n)
        {
            const int w = (writeIndex + n) & mask;
            writeEchoes (buffer.left, w);

            if constexpr (laneCount<H> == 2)
                writeEchoes (buffer.right, w);

            float fraction;
            const int r = readPosition (w, modulation[n], fraction);
            const int r1 = (r - 1) & mask;
            double* out = frames + n * stride;
            out[0] = buffer.left[r] + (buffer.left[r1] - buffer.left[r]) * (double) fraction;

            if constexpr (laneCount<H> == 2)
                out[1] = buffer.right[r] + (buffer.right[r1] - buffer.right[r]) * (double) fraction;
        }
    }

    /** The inputs of the samples the last readAhead ran over, from frames + n x stride;
        moves on by `count`. */
    template <typename H>
    void writeAhead (const double* frames, int stride, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            const int w = (writeIndex + n) & mask;
            buffer.left[w] = frames[n * stride];

            if constexpr (laneCount<H> == 2)
                buffer.right[w] = frames[n * stride + 1];
        }

        writeIndex = (writeIndex + count) & mask;
    }

private:
    void writeEchoes (double* channel, int w) const noexcept
    {
        const int p1 = (w - mainDelay) & mask;
        const int p2 = (p1 - echoDelay) & mask;
        const int p3 = (p2 - rippleDelay) & mask;
        channel[p2] = channel[p1] * echoGain + channel[p2];
        channel[p3] = channel[p2] * rippleGain + channel[p3];
    }

    void stepNoise() noexcept
    {
        noiseIndex = noiseIndex >= noiseTableSize - 1 ? 0 : noiseIndex + 1;
        smoothedNoise = walk (smoothedNoise, (double) noiseTable[noiseIndex], noiseSmoothing);
    }

    /** Advances the noise walk and returns the read position of this sample. */
    int readPosition (int w, float modulation, float& fraction) noexcept
    {
        stepNoise();

        const float delay = (float) smoothedNoise * noiseDepth + (float) totalDelay + modulation * lfoDepth;
        // The delay is never negative (the line is far longer than its modulation
        // depth), where truncation is the floor without its dozen instructions.
        const float whole = delay >= 0.0f ? (float) (int) delay : std::floor (delay);
        fraction = delay - whole;
        return (w - (int) whole) & mask;
    }

    int totalDelay = 0, echoDelay = 0, rippleDelay = 0, mainDelay = 0;
    float rippleCount = 0.5f;
    double rippleGain = 0.1, echoGain = 0.1;
    float noiseDepth = 4.0f;
    StereoStorage buffer;
    int mask = defaultCapacity - 1;
    int writeIndex = 0;
    double smoothedNoise = 0.0;
    double noiseSmoothing = noiseSmoothingFactor;
    const float* noiseTable = silentNoise();
    int noiseStart = 0;
    int noiseIndex = 0;
    juce::int64 noiseBehind = 0;
    float lfoDepth = 0.0f;

    /** A line without its owner's table reads silence rather than nothing. */
    static const float* silentNoise()
    {
        static const std::array<float, noiseTableSize> zeros {};
        return zeros.data();
    }
};
