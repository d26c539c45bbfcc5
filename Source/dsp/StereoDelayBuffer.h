#pragma once

#include "ModelMemory.h"

#include <juce_core/juce_core.h>

/** The two channel buffers of a delay line and their one write position, which
    always holds the oldest sample: the one that comes out next. The delay lines and
    allpasses each hold one and add their own read and feedback.

    On its own it owns its memory. Inside a reverb model it takes its memory from the
    model's ModelMemory (useMemory), which then also makes it silent. */
struct StereoDelayBuffer
{
    StereoDelayBuffer() = default;

    /** From then on setLength takes the memory from the model's memory. */
    void useMemory (ModelMemory& modelMemory) noexcept { memory = &modelMemory; }

    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples)
    {
        length = numSamples;
        const int size = juce::jmax (numSamples, 1);

        if (memory != nullptr)
        {
            ownLeft.free();
            ownRight.free();
            memory->claim (left, size);
            memory->claim (right, size);
        }
        else
        {
            ownLeft.allocate ((size_t) size, true);
            ownRight.allocate ((size_t) size, true);
            left = ownLeft.get();
            right = ownRight.get();
        }

        writeIndex = 0;
    }

    /** Silence, and the write position back at 0, so that a cleared line repeats its
        output bit for bit (a modulated read rounds relative to the position). Memory
        taken from a model is silenced by the model as a whole. */
    void clear() noexcept
    {
        if (memory == nullptr && length > 0)
        {
            ownLeft.clear ((size_t) length);
            ownRight.clear ((size_t) length);
        }

        writeIndex = 0;
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    /** The position `distance` samples behind the write position (0 <= distance <= length). */
    int positionBehind (int distance) const noexcept
    {
        const int position = writeIndex - distance;
        return position < 0 ? position + length : position;
    }

    double* left = nullptr;
    double* right = nullptr;
    int length = 0;
    int writeIndex = 0;

private:
    ModelMemory* memory = nullptr;
    juce::HeapBlock<double> ownLeft, ownRight;

    JUCE_DECLARE_NON_COPYABLE (StereoDelayBuffer)
};
