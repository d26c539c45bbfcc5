#pragma once

#include "Lanes.h"
#include "ModelMemory.h"

#include <juce_core/juce_core.h>

#include <algorithm>

/** The memory of a delay line or allpass: `length` frames and one write position,
    which always holds the oldest frame: the one that comes out next. The delay lines
    and allpasses each hold one and add their own read and feedback.

    A frame is one sample of every channel the owner's network runs: one double for
    a single network, two side by side (left, right) for two networks run as the two
    lanes of one. The owner reads and writes frames of the width it runs, and starts
    from silence when that width changes; the memory holds the widest.

    On its own a buffer owns its memory; inside a reverb model it takes it from the
    model's ModelMemory (useMemory), which then also silences it. */
class DelayBuffer
{
public:
    /** The widest frame: both channels of a stereo network. */
    static constexpr int maxLanes = 2;

    DelayBuffer() = default;

    /** From then on setLength takes the memory from the model's memory. */
    void useMemory (ModelMemory& modelMemory) noexcept { memory = &modelMemory; }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer.
        A length below 1 (a rate far below any host's) holds one frame. */
    void setLength (int numFrames)
    {
        length = juce::jmax (numFrames, 1);
        position = 0;

        const int size = maxLanes * length;

        if (memory != nullptr)
        {
            owned.free();
            memory->claim (data, size);
            return;
        }

        owned.allocate ((size_t) size, true);
        data = owned.get();
    }

    /** Silence, and the write position back at 0, so that a cleared line repeats its
        output bit for bit (a modulated read rounds relative to the position). Memory
        taken from a model is silenced by the model as a whole. */
    void clear() noexcept
    {
        if (memory == nullptr && length > 0)
            owned.clear ((size_t) (maxLanes * length));

        position = 0;
    }

    /** Moves the write position on by `count` frames (at most the length). */
    void advance (int count = 1) noexcept
    {
        position += count;

        if (position >= length)
            position -= length;
    }

    /** Moves the write position on by `count` frames of any length, writing nothing:
        for a model at rest. */
    void skip (juce::int64 count) noexcept
    {
        if (length <= 0)
            return;

        if (count >= length)
            count %= length;

        advance ((int) count);
    }

    /** The frame `distance` frames behind the write position (0 <= distance <= length). */
    int behind (int distance) const noexcept
    {
        const int p = position - distance;
        return p < 0 ? p + length : p;
    }

    /** Where frame `index` of a buffer of frames of type V starts. */
    template <typename V>
    double* at (int index) noexcept
    {
        return data + index * laneCount<V>;
    }

    template <typename V>
    const double* at (int index) const noexcept
    {
        return data + index * laneCount<V>;
    }

    template <typename V>
    V frame (int index) const noexcept
    {
        return LaneAccess::load<V> (at<V> (index));
    }

    template <typename V>
    void setFrame (int index, V value) noexcept
    {
        LaneAccess::store<V> (at<V> (index), value);
    }

    /** The `count` frames from `first` on (count <= length) as the contiguous runs
        they make in the circular memory: calls f (offset, index, n) for each, where
        `offset` counts frames from the first and `index` is where the run starts. */
    template <typename F>
    void forRuns (int first, int count, F&& f) const noexcept
    {
        const int beforeEnd = std::min (count, length - first);
        f (0, first, beforeEnd);

        if (beforeEnd < count)
            f (beforeEnd, 0, count - beforeEnd);
    }

    int length = 0;
    int position = 0;

private:
    double* data = nullptr;
    ModelMemory* memory = nullptr;
    juce::HeapBlock<double> owned;

    JUCE_DECLARE_NON_COPYABLE (DelayBuffer)
};
