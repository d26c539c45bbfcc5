#pragma once

#include "Lanes.h"

#include <type_traits>

/** How the channels of a block meet a model's network: the one word for it in every
    model. */
enum class ChannelShape
{
    /** A stereo block with StereoOn: one network for both channels, fed by both, with
        output taps of its own for each channel. */
    shared,

    /** A stereo block with StereoOn off: a network for each channel, the two run side
        by side as the lanes of one frame, with the same taps for both. */
    perChannel,

    /** A mono block: one network on the one channel. */
    mono
};

namespace Shapes
{
/** The frame a network of the shape takes a sample at a time: a double for one
    network, Lanes for two side by side. (The spring carries its two springs in every
    frame on top of that: see SpringReverb.) */
template <ChannelShape shape>
using Frame = std::conditional_t<shape == ChannelShape::perChannel, Lanes, double>;

/** The output channels of the shape's block. */
template <ChannelShape shape>
inline constexpr int outputs = shape == ChannelShape::mono ? 1 : 2;

/** A frame of output: a value for each output channel. */
template <ChannelShape shape>
using OutputFrame = std::conditional_t<outputs<shape> == 2, Lanes, double>;

/** The shape of a block: mono without a right channel, otherwise by StereoOn. */
inline constexpr ChannelShape of (bool stereoBlock, bool stereoOn) noexcept
{
    if (! stereoBlock)
        return ChannelShape::mono;

    return stereoOn ? ChannelShape::shared : ChannelShape::perChannel;
}

/** A run's input as the networks take it: with StereoOn the mean of both channels,
    a network per channel each its own, a mono block its one channel. The hall's two
    halves take a channel each instead (see ConcertHallReverb). */
template <ChannelShape shape>
void takeInput (const float* left, const float* right, double* frames, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        if constexpr (shape == ChannelShape::shared)
        {
            frames[n] = ((double) left[n] + (double) right[n]) * 0.5;
        }
        else if constexpr (shape == ChannelShape::perChannel)
        {
            frames[2 * n] = (double) left[n];
            frames[2 * n + 1] = (double) right[n];
        }
        else
        {
            frames[n] = (double) left[n];
        }
    }
}
} // namespace Shapes
