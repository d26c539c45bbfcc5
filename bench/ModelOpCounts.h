#pragma once

/** The arithmetic of one stereo frame of each model, counted from its network: every
    addition, subtraction and multiplication of a sample (a vector operation counts
    once per lane), with the filters, delays' interpolation, modulators and gain
    ramps the frame runs. StereoOn on runs one network for both channels, off runs
    one per channel. Counted by hand; recount when a network changes. */
namespace ModelOpCounts
{
struct Count
{
    const char* model;
    int stereoOff, stereoOn;
};

inline constexpr Count perFrame[] = {
    { "Room", 278, 175 },
    { "Hall", 242, 132 },
    { "Plate", 712, 368 },
    { "Spring", 2040, 2040 },
    { "Shimmer", 358, 213 },
};
} // namespace ModelOpCounts
