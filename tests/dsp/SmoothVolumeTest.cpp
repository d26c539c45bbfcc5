/*
 * Feeds constant unit samples through SmoothVolume, so that each output sample is the gain itself,
 * and checks how that gain travels between targets. The order of calls matters: setTarget names
 * the destination and startRamp begins the move, but the first startRamp of a new or reset object
 * jumps instead of gliding. Tests that need a glide therefore spend the jump on a target of 0.
 */
#include "dsp/SmoothVolume.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
std::vector<double> gains (SmoothVolume& volume, int numSamples)
{
    std::vector<double> result;

    for (int i = 0; i < numSamples; ++i)
    {
        double sample = 1.0;
        volume.processMono (sample);
        result.push_back (sample);
    }

    return result;
}

TEST (SmoothVolume, FirstRampJumpsLaterRampsGlideAndLandExactly)
{
    SmoothVolume volume;
    volume.setSampleRate (44100.0f);
    volume.setTarget (0.0f);
    volume.startRamp(); // the jump: from here on every ramp glides

    volume.setTarget (1.0f);
    volume.startRamp();
    const auto g = gains (volume, 2100);

    // The step comes before the scaling, so the first gain is 1/2048 and not 0. Index 1023 has
    // 1024 steps behind it, which makes 0.5.
    EXPECT_DOUBLE_EQ (g[0], 1.0 / 2048.0);
    EXPECT_DOUBLE_EQ (g[1], 2.0 / 2048.0);
    EXPECT_NEAR (g[1023], 0.5, 1.0e-12);
    EXPECT_LT (g[2046], 1.0);
    EXPECT_EQ (g[2047], 1.0);
    EXPECT_EQ (g[2099], 1.0);

    for (size_t i = 1; i < 2048; ++i)
        ASSERT_GT (g[i], g[i - 1]) << "not monotonic at " << i;
}

TEST (SmoothVolume, StartAfterResetJumpsToTheTarget)
{
    SmoothVolume volume;
    volume.setTarget (1.0f);
    volume.reset();
    volume.startRamp();

    EXPECT_EQ (gains (volume, 1)[0], 1.0);
}

TEST (SmoothVolume, TargetWithoutStartArrivesAtTheEndOfTheIdleRamp)
{
    SmoothVolume volume;
    volume.setSampleRate (44100.0f);
    volume.reset();
    // Without startRamp the gain holds at 0 for 2047 samples and takes the target on the 2048th,
    // index 2047.
    volume.setTarget (1.0f);

    const auto g = gains (volume, 2049);
    EXPECT_EQ (g[0], 0.0);
    EXPECT_EQ (g[2046], 0.0);
    EXPECT_EQ (g[2047], 1.0);
    EXPECT_EQ (g[2048], 1.0);
}

TEST (SmoothVolume, RampLengthFollowsTheRate)
{
    // clang-format off
    const std::pair<float, int> cases[] = { { 32000.0f, 1024 }, { 44100.0f, 2048 }, { 96000.0f, 4096 },
                                            { 136000.0f, 8192 }, { std::numeric_limits<float>::quiet_NaN(), 8192 } };
    // clang-format on

    for (auto [rate, length] : cases)
    {
        SmoothVolume volume;
        volume.setSampleRate (rate);
        EXPECT_EQ (volume.getRampLength(), length) << rate;
    }
}

TEST (SmoothVolume, RestartMidRampGlidesFromTheReachedGain)
{
    SmoothVolume volume;
    volume.setTarget (0.0f);
    volume.startRamp();
    volume.setTarget (1.0f);
    volume.startRamp();
    gains (volume, 1024);

    volume.setTarget (0.0f);
    volume.startRamp();
    const auto g = gains (volume, 2048);
    // The remaining distance of 0.5 is spread over a full new ramp of 2048 steps, not over what
    // was left of the old one.
    EXPECT_NEAR (g[0], 0.5 - 0.5 / 2048.0, 1.0e-12);
    EXPECT_EQ (g[2047], 0.0);
}

TEST (SmoothVolume, StereoUsesOneGainAndOneStep)
{
    SmoothVolume volume;
    volume.setTarget (0.0f);
    volume.startRamp();
    volume.setTarget (1.0f);
    volume.startRamp();

    double left = 1.0, right = -2.0;
    // One step serves both channels; a step per channel would scale the right one by 2/2048.
    volume.processStereo (left, right);
    EXPECT_DOUBLE_EQ (left, 1.0 / 2048.0);
    EXPECT_DOUBLE_EQ (right, -2.0 / 2048.0);
    EXPECT_DOUBLE_EQ (volume.getCurrentGain(), 1.0 / 2048.0);
}
} // namespace
