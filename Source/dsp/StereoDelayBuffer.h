#pragma once

#include "Lanes.h"
#include "ModelMemory.h"

#include <juce_core/juce_core.h>

/** The memory of a delay line or allpass: `length` frames, each a left sample
    followed by its right sample, and one write position, which always holds the
    oldest frame: the one that comes out next. The delay lines and allpasses each
    hold one and add their own read and feedback.

    The channels are interleaved so that a model running both channels through the
    same network reads and writes a whole frame with one 16-byte access. On its own
    a buffer owns its memory; inside a reverb model it takes it from the model's
    ModelMemory (useMemory), which then also silences it. */
class StereoDelayBuffer
{
public:
    StereoDelayBuffer() = default;

    /** From then on setLength takes the memory from the model's memory. */
    void useMemory (ModelMemory& modelMemory) noexcept { memory = &modelMemory; }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples)
    {
        length = numSamples;
        end = 2 * numSamples;
        writeOffset = 0;

        const int size = 2 * juce::jmax (numSamples, 1);

        if (memory != nullptr)
        {
            owned.free();
            memory->claim (frames, size);
            return;
        }

        owned.allocate ((size_t) size, true);
        frames = owned.get();
    }

    /** Silence, and the write position back at 0, so that a cleared line repeats its
        output bit for bit (a modulated read rounds relative to the position). Memory
        taken from a model is silenced by the model as a whole. */
    void clear() noexcept
    {
        if (memory == nullptr && length > 0)
            owned.clear ((size_t) end);

        writeOffset = 0;
    }

    void advance() noexcept
    {
        writeOffset += 2;

        if (writeOffset >= end)
            writeOffset = 0;
    }

    /** The write position in samples. */
    int writeIndex() const noexcept { return writeOffset >> 1; }

    /** Where the frame `distance` samples behind the write position starts
        (0 <= distance <= length). */
    int offsetBehind (int distance) const noexcept
    {
        const int offset = writeOffset - 2 * distance;
        return offset < 0 ? offset + end : offset;
    }

    static int offsetOf (int position) noexcept { return 2 * position; }

    /** One channel's sample of the frame starting at `offset`: lane 0 is the left
        channel, lane 1 the right. */
    double& sample (int offset, int lane) noexcept { return frames[offset + lane]; }
    double sample (int offset, int lane) const noexcept { return frames[offset + lane]; }

    Lanes frame (int offset) const noexcept { return LaneAccess::load (frames + offset); }
    void setFrame (int offset, Lanes value) noexcept { LaneAccess::store (frames + offset, value); }

    int length = 0;

    /** Where the write position's frame starts, in doubles: kept doubled, so that the
        per-sample accesses index the memory without scaling. */
    int writeOffset = 0;

private:
    double* frames = nullptr;
    int end = 0; // 2 x length
    ModelMemory* memory = nullptr;
    juce::HeapBlock<double> owned;

    JUCE_DECLARE_NON_COPYABLE (StereoDelayBuffer)
};
