#pragma once

#include "DelayBuffer.h"
#include "ModuleBase.h"

#include <juce_core/juce_core.h>

#include <algorithm>

/** A plain delay of `length` samples per channel, sharing one write position, with
    read taps at any distance behind it. The write position always holds the oldest
    sample: the one that comes out next.

    It runs a sample at a time (step) or a run of `count` samples at once (read,
    tap, write), for networks that process a block element by element: the outputs
    of a run are known before its inputs as long as the run is no longer than the
    line. */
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

    /** The write position moves on as `numSamples` samples would, writing nothing: for
        a model at rest. */
    void skip (juce::int64 numSamples) noexcept { buffer.skip (numSamples); }

    void processMono (double& sample) override { sample = step (sample); }

    void processStereo (double& left, double& right) override
    {
        throughLanes (left, right, [this] (Lanes x) { return step (x); });
    }

    /** One frame in, the oldest frame out. */
    template <typename V>
    V step (V frame) noexcept
    {
        const int at = buffer.position;
        const V delayed = buffer.frame<V> (at);
        buffer.setFrame (at, frame);
        buffer.advance();
        return delayed;
    }

    /** The frame `distance` positions behind the write position: after the line has
        advanced for a sample, tap (1) is that sample's input, tap (k) the input of
        k - 1 samples before, and tap (0) (or tap (length)) the oldest. */
    template <typename V = double>
    V tap (int distance) const noexcept
    {
        return buffer.frame<V> (buffer.behind (distance));
    }

    void tapStereo (int distance, double& left, double& right) const noexcept
    {
        const Lanes frame = tap<Lanes> (distance);
        left = frame[0];
        right = frame[1];
    }

    //==============================================================================
    /** The frames the next `count` samples put out (count <= length): all of them
        were written before those samples. */
    template <typename V>
    void read (double* out, int count) const noexcept
    {
        constexpr int W = laneCount<V>;
        buffer.forRuns (buffer.position, count, [&] (int offset, int index, int n) {
            std::copy_n (buffer.at<V> (index), n * W, out + offset * W);
        });
    }

    /** What tap (distance) reads after each of the next `count` samples, where `in`
        holds their inputs (count <= length), as the contiguous pieces it lies in: calls
        f (offset, frames, n) for each, `offset` counting frames from the first. Call
        it before write(). */
    template <typename V, typename F>
    void forTap (int distance, const double* in, int count, F&& f) const noexcept
    {
        constexpr int W = laneCount<V>;
        const int length = buffer.length;

        // After sample n the tap reads the input of sample n + 1 - distance: from the
        // memory while that lies before the run, from `in` once it lies within it.
        // Distance 0 reads the oldest frame, as distance `length` does; no tap reads
        // further back than that.
        const int d = distance <= 0 || distance > length ? length : distance;
        const int fromMemory = std::min (count, d - 1);

        if (fromMemory > 0)
        {
            int first = buffer.position + 1 - d;

            if (first < 0)
                first += length;

            buffer.forRuns (first, fromMemory, [&] (int offset, int index, int n) { f (offset, buffer.at<V> (index), n); });
        }

        if (fromMemory < count)
            f (fromMemory, in + (fromMemory + 1 - d) * W, count - fromMemory);
    }

    /** tap (distance) after each of the next `count` samples into `out`; see forTap. */
    template <typename V>
    void tap (int distance, const double* in, double* out, int count) const noexcept
    {
        constexpr int W = laneCount<V>;
        forTap<V> (distance, in, count, [&] (int offset, const double* frames, int n) { std::copy_n (frames, n * W, out + offset * W); });
    }

    /** Adds weight x what tap (distance) reads after each of the next `count` samples
        to output `output` of `wet`, whose frames hold `outputs` doubles; where there
        are as many outputs as lanes, each lane adds to its own. See forTap. */
    template <typename V, int outputs>
    void addTap (int distance, const double* in, double weight, int output, double* wet, int count) const noexcept
    {
        constexpr int W = laneCount<V>;

        forTap<V> (distance, in, count, [&] (int offset, const double* frames, int n) {
            double* into = wet + offset * outputs;

            if constexpr (outputs != W)
            {
                for (int i = 0; i < n; ++i)
                    into[outputs * i + output] += weight * frames[i];
            }
            else
            {
                for (int i = 0; i < n * W; ++i)
                    into[i] += weight * frames[i];
            }
        });
    }

    /** Stores the inputs of the next `count` samples (count <= length) and moves on. */
    template <typename V>
    void write (const double* in, int count) noexcept
    {
        constexpr int W = laneCount<V>;
        buffer.forRuns (buffer.position, count, [&] (int offset, int index, int n) {
            std::copy_n (in + offset * W, n * W, buffer.at<V> (index));
        });
        buffer.advance (count);
    }

private:
    DelayBuffer buffer;
};
