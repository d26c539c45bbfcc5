#pragma once

#include "ModelMemory.h"

#include <juce_core/juce_core.h>

/** Two channels of doubles for a block's delay memory. On its own a block owns them;
    inside a reverb model it takes them from the model's ModelMemory (useMemory),
    which then also silences them. */
struct StereoStorage
{
    StereoStorage() = default;

    /** From then on allocate takes the memory from the model's memory. */
    void useMemory (ModelMemory& modelMemory) noexcept { memory = &modelMemory; }

    /** `size` silent samples per channel (at least one). Allocates: call from
        setSampleRate, or wherever the owner lays out its memory, only. */
    void allocate (int size)
    {
        size = juce::jmax (size, 1);

        if (memory != nullptr)
        {
            ownLeft.free();
            ownRight.free();
            memory->claim (left, size);
            memory->claim (right, size);
            return;
        }

        ownLeft.allocate ((size_t) size, true);
        ownRight.allocate ((size_t) size, true);
        left = ownLeft.get();
        right = ownRight.get();
    }

    /** At least `size` samples per channel, rounded up to a power of two so that a
        position is a mask; returns how many. */
    int allocatePowerOfTwo (int size)
    {
        const int rounded = juce::nextPowerOfTwo (juce::jmax (size, 1));
        allocate (rounded);
        return rounded;
    }

    /** Silences the first `size` samples of owned memory; memory taken from a model
        is silenced by the model as a whole. */
    void clear (int size) noexcept
    {
        if (memory == nullptr && size > 0)
        {
            ownLeft.clear ((size_t) size);
            ownRight.clear ((size_t) size);
        }
    }

    double* left = nullptr;
    double* right = nullptr;

private:
    ModelMemory* memory = nullptr;
    juce::HeapBlock<double> ownLeft, ownRight;

    JUCE_DECLARE_NON_COPYABLE (StereoStorage)
};
