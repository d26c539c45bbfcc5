#pragma once

#include "StereoStorage.h"

/** The two channel buffers of a delay line and their one write position, which
    always holds the oldest sample: the one that comes out next. The delay lines and
    allpasses each hold one and add their own read and feedback. */
struct StereoDelayBuffer : StereoStorage
{
    /** Allocates: call from setSampleRate only. Restarts at position 0 of a silent buffer. */
    void setLength (int numSamples)
    {
        length = numSamples;
        allocate (numSamples);
        writeIndex = 0;
    }

    /** Silence, and the write position back at 0, so that a cleared line repeats its
        output bit for bit (a modulated read rounds relative to the position). */
    void clear() noexcept
    {
        StereoStorage::clear (length);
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

    int length = 0;
    int writeIndex = 0;
};
