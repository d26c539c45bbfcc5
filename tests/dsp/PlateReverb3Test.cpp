/*
 * Checks the plate reverb from its sizing up to its rendered sound. Static layout queries cover
 * delay lengths and tap bounds, while the audio tests build a prepared model for given controls,
 * feed it an impulse and measure decay, energy or exact samples. Each render uses a newly built
 * model, so no tail carries over from one comparison to the next. The last test compares stereo
 * output with stored references.
 */
#include "dsp/PlateReverb3.h"
#include "GoldenRender.h"
#include "ModelTools.h"

#include <gtest/gtest.h>

namespace
{
using namespace ModelTools;

// In order: stereo switch, reverb, tone, wet level, dry level. With dry at zero, whatever is
// measured comes from the reverb and not from the input passing through.
constexpr ModelControls wetOnly { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };

TEST (PlateReverb3, LengthsArePrimesScaledFrom46000)
{
    const auto at46 = PlateReverb3::layoutFor (46000.0f);
    EXPECT_EQ (at46.diffuser[0], 157);
    EXPECT_EQ (at46.loopDelay[0], 1559);
    EXPECT_EQ (at46.modDepth, 35);
    EXPECT_EQ (at46.loopAllpass[3], at46.loopModAllpass[2]) << "both P(582)";

    for (float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        const auto l = PlateReverb3::layoutFor (rate);
        EXPECT_EQ (l.tapLeft[0], 0) << rate;
        EXPECT_EQ (l.tapRight[0], 0) << rate;
        EXPECT_EQ (l.tapRight[2], 0) << rate;

        for (size_t k = 0; k < 4; ++k)
        {
            // A tap may sit exactly at the end of its loop delay, but the modulation depth must
            // stay strictly shorter than the allpass it moves in.
            EXPECT_LE (l.tapLeft[k], l.loopDelay[k]) << rate;
            EXPECT_LE (l.tapRight[k], l.loopDelay[k]) << rate;
            EXPECT_LT (l.modDepth, l.loopModAllpass[k]) << rate;
        }
    }
}

TEST (PlateReverb3, DispersionRunsAtAReducedRateByBand)
{
    struct Case
    {
        float rate;
        int decimation, mask;
    };

    // The mask is the decimation minus one for 2, 4 and 8, but at 22050 Hz the decimation is 1 and
    // the mask is still 1, so one cannot be computed from the other at each rate.
    for (auto c : { Case { 22050.0f, 1, 1 }, Case { 44100.0f, 2, 1 }, Case { 96000.0f, 4, 3 }, Case { 192000.0f, 8, 7 } })
    {
        auto plate = prepared<PlateReverb3> (c.rate);
        EXPECT_EQ (plate->getDecimation(), c.decimation) << c.rate;
        EXPECT_EQ (plate->getDecimationMask(), c.mask) << c.rate;
    }

    // At 96 kHz the high band is matched to a cascade stretched by four.
    auto at96 = prepared<PlateReverb3> (96000.0f);
    auto reference = std::make_unique<ChirpFractionalDelay>();
    reference->setSampleRate (96000.0f);
    // The second argument is the stretch and equals the decimation of 4 expected at 96 kHz above;
    // changing one without the other breaks the match.
    reference->design (100.0f, 4.0f, -0.85f, 10000.0f);
    EXPECT_EQ (at96->getHighBandDelay().getDelaySamples(), reference->getDelaySamples());
}

TEST (PlateReverb3, ReverbZeroIsOnePassAndMoreReverbRingsLonger)
{
    const float rate = 44100.0f;
    ModelControls none = wetOnly, full = wetOnly;
    none.reverb = 0.0f;
    full.reverb = 1.0f;

    const auto a = runMono (*prepared<PlateReverb3> (rate, none), impulse ((int) rate * 8));
    const auto b = runMono (*prepared<PlateReverb3> (rate, wetOnly), impulse ((int) rate * 8));
    const auto c = runMono (*prepared<PlateReverb3> (rate, full), impulse ((int) rate * 8));

    // Skips the first second, where the single pass is still sounding, and requires the remaining
    // seven to be practically silent.
    EXPECT_LT (windowDb (a, (size_t) rate, a.size()), -100.0);
    EXPECT_LT (decayTime (a, 60.0), decayTime (b, 60.0));
    EXPECT_LT (decayTime (b, 60.0), decayTime (c, 60.0));
}

TEST (PlateReverb3, StereoOnSpreadsOneInputStereoOffKeepsChannelsApart)
{
    const int n = 44100;
    const Stereo leftOnly { impulse (n), std::vector<float> ((size_t) n, 0.0f) };

    const auto spread = runStereo (*prepared<PlateReverb3> (44100.0f, ModelControls { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f }), leftOnly);
    EXPECT_GT (energy (spread.right, 0, (size_t) n), 1.0e-3);
    EXPECT_NE (spread.left, spread.right);

    const auto apart = runStereo (*prepared<PlateReverb3> (44100.0f, wetOnly), leftOnly);
    EXPECT_GT (energy (apart.left, 0, (size_t) n), 1.0e-3);
    // Exact zero, not a small limit: with stereo off nothing from the left input may reach the
    // right output.
    EXPECT_EQ (energy (apart.right, 0, (size_t) n), 0.0);
}

TEST (PlateReverb3, MonoLoopIsTheLeftChannelOfTheSeparateStereoLoop)
{
    const auto input = impulse (20000);
    const auto mono = runMono (*prepared<PlateReverb3> (48000.0f), input);
    // The right channel gets a different impulse on purpose. Any leak from it into the left loop
    // would break the exact equality with the mono render.
    const auto stereo = runStereo (*prepared<PlateReverb3> (48000.0f), Stereo { input, impulse (20000, -0.3f) });
    EXPECT_EQ (mono, stereo.left);
}

TEST (PlateReverb3, GoldenImpulseResponses)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto out = runStereo (*prepared<PlateReverb3> (rate, ModelControls { 1.0f, 0.6f, 0.5f, 0.5f, 0.5f }),
                                    Stereo { impulse (12000), impulse (12000) });
        // The rate is part of the reference name, giving "plate-44100" and "plate-48000", so a
        // change to the rates, controls or impulse length here also needs matching references.
        GoldenRender::check ("plate-" + juce::String ((int) rate), out.left, out.right);
    }
}
} // namespace
