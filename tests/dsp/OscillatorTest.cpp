/*
 * Checks two oscillators that read a 1024-entry wavetable holding one period scaled to 0..1. The
 * helper sets rate and frequency and then calls update(), which the increment checks rely on. From
 * there nextValue() steps at the new increment at once, while processSample() ramps towards it
 * over 2048 steps. The skipping calls are held to the exact phase that stepping one sample at a
 * time reaches.
 */
#include "dsp/WavetableCosOsc.h"
#include "dsp/WavetableSineOsc.h"

#include <gtest/gtest.h>

namespace
{
template <typename Osc>
void start (Osc& osc, float rate, float hz)
{
    osc.setSampleRate (rate);
    osc.setFrequency (hz);
    osc.update();
}

TEST (WavetableOscillator, TablesHoldOneUnipolarPeriod)
{
    const auto& cosine = WavetableCosOsc::table();
    const auto& sine = WavetableSineOsc::table();
    EXPECT_EQ (cosine[0], 1.0f);
    EXPECT_EQ (sine[0], 0.5f);
    // Entry 256 is a quarter period, the sine's peak; entry 512 is half a period, the cosine's
    // trough.
    EXPECT_NEAR (sine[256], 1.0f, 1.0e-6f);
    EXPECT_NEAR (cosine[512], 0.0f, 1.0e-6f);
}

TEST (WavetableOscillator, BlendIsAnchoredOnTheEntryAfterThePhase)
{
    WavetableCosOsc osc;
    start (osc, 1024.0f, 1.0f); // one table entry per sample
    const auto& t = WavetableCosOsc::table();

    // At phase 0 the fraction is zero, yet the value is t[1] and not t[0]: the entry after the
    // phase is the base, and the value is read before the phase advances.
    EXPECT_EQ (osc.nextValue(), t[1]);
    EXPECT_EQ (osc.nextValue(), t[2]);
    EXPECT_EQ (osc.nextValue(), t[3]);

    // Half an entry per sample reaches phase 1023.5 after 2047 steps.
    WavetableCosOsc half;
    start (half, 1024.0f, 0.5f);
    for (int i = 0; i < 2047; ++i)
        half.nextValue();

    // Steps of 0.5 add up without rounding in a float, so 2047 of them give exactly 1023.5 and the
    // comparison can be exact.
    ASSERT_EQ (half.getTablePhase(), 1023.5f);
    // The entry after 1023 wraps to 0. The slope is added on top of that entry, so the blend runs
    // past it instead of stopping between the two.
    EXPECT_EQ (half.nextValue(), t[0] + (t[0] - t[1023]) * 0.5f);
    EXPECT_EQ (half.getTablePhase(), 0.0f) << "wrapped once";
}

TEST (WavetableOscillator, A21HzSineRepeatsEvery21000SamplesAt44100)
{
    WavetableSineOsc osc;
    start (osc, 44100.0f, 2.1f);
    EXPECT_NEAR (osc.getIncrement(), 0.04876f, 1.0e-5f);

    // Upward crossings of the midline, one per period.
    std::vector<int> crossings;
    float previous = osc.nextValue();
    // The first value is already above the midline, so the start is not counted; crossings fall
    // near 21000, 42000 and 63000, all within the 70000 samples.
    for (int i = 1; i < 70000; ++i)
    {
        const float v = osc.nextValue();
        if (previous < 0.5f && v >= 0.5f)
            crossings.push_back (i);
        previous = v;
    }

    ASSERT_GE (crossings.size(), 3u);
    EXPECT_NEAR (crossings[1] - crossings[0], 21000, 3);
    EXPECT_NEAR (crossings[2] - crossings[1], 21000, 3);
}

TEST (WavetableOscillator, GlideMovesTheIncrementWhileNextValueJumps)
{
    WavetableSineOsc gliding, jumping;
    start (gliding, 44100.0f, 0.0f);
    start (jumping, 44100.0f, 0.0f);
    // One step at 0 Hz, so that the ramp measured below starts from an increment of zero.
    gliding.processSample();

    for (auto* osc : { &gliding, &jumping })
    {
        osc->setFrequency (4.0f);
        osc->update();
    }

    const float target = 4.0f * 1024.0f / 44100.0f;
    ASSERT_NEAR (target, 0.0929f, 1.0e-4f);

    jumping.nextValue();
    EXPECT_EQ (jumping.getTablePhase(), target) << "nextValue uses the new increment at once";

    gliding.processSample();
    // The ramp is linear: its first step is 1/2048 of 0.0929, about 0.000045.
    EXPECT_NEAR (gliding.getGlideIncrement(), target / 2048.0f, 1.0e-9f);

    // Starts at 1 because one step was taken above; 1024 steps in total are half the ramp.
    for (int i = 1; i < 1024; ++i)
        gliding.processSample();
    EXPECT_NEAR (gliding.getGlideIncrement(), target * 0.5f, 1.0e-6f);

    for (int i = 1024; i < 2048; ++i)
        gliding.processSample();
    EXPECT_NEAR (gliding.getGlideIncrement(), target, 1.0e-6f);

    const float settled = gliding.getGlideIncrement();
    gliding.processSample();
    EXPECT_EQ (gliding.getGlideIncrement(), settled) << "the glide ends after its length";
}

TEST (WavetableOscillator, SkippedStepsLeaveItWhereTakingThemDoes)
{
    // From the middle of a glide, and from the steady increment: the phase, the glide
    // and the next values, bit for bit, after counts from one step to many turns of
    // the table at the models' modulation rates.
    for (float hz : { 0.3f, 0.5f, 1.7f, 2.1f })
    {
        // After the 1000 steps below, 1 and 100 end inside the 2048-step ramp, while 5000 and
        // 1000003 run past its end. The phase rounds at each addition, so a single multiplication
        // by the count would not be sure to match.
        for (int count : { 1, 100, 5000, 1000003 })
        {
            WavetableCosOsc stepped, skipped;
            start (stepped, 48000.0f, hz);
            start (skipped, 48000.0f, hz);

            for (int i = 0; i < 1000; ++i)
            {
                stepped.processSample();
                skipped.processSample();
            }

            for (int i = 0; i < count; ++i)
                stepped.processSample();

            skipped.skipGliding (count);
            EXPECT_EQ (skipped.getTablePhase(), stepped.getTablePhase()) << hz << " Hz, " << count;
            EXPECT_EQ (skipped.getGlideIncrement(), stepped.getGlideIncrement()) << hz << " Hz, " << count;
            // One more step on both shows that they also carry on alike after the skip.
            EXPECT_EQ (skipped.processSample(), stepped.processSample()) << hz << " Hz, " << count;

            WavetableSineOsc steady, jumped;
            start (steady, 96000.0f, hz);
            start (jumped, 96000.0f, hz);

            for (int i = 0; i < count; ++i)
                steady.nextValue();

            jumped.skipWithoutGlide (count);
            EXPECT_EQ (jumped.getTablePhase(), steady.getTablePhase()) << hz << " Hz, " << count;
        }
    }
}

TEST (WavetableOscillator, SnapSkipsTheGlide)
{
    WavetableCosOsc osc;
    start (osc, 48000.0f, 3.0f);
    osc.snapIncrement();
    osc.processSample();
    // 3 Hz at 48000 is an increment of 0.064, reached here after one step.
    EXPECT_EQ (osc.getGlideIncrement(), osc.getIncrement());
}

TEST (WavetableOscillator, OvershootOfTheAnchoredBlendIsTiny)
{
    for (float hz : { 0.3f, 2.1f, 17.0f })
    {
        WavetableSineOsc sine;
        WavetableCosOsc cosine;
        start (sine, 44100.0f, hz);
        start (cosine, 44100.0f, hz);

        float lo = 1.0f, hi = 0.0f;
        // At 0.3 Hz a period takes 147000 samples, so even the slowest case passes both extremes.
        for (int i = 0; i < 200000; ++i)
        {
            for (float v : { sine.nextValue(), cosine.nextValue() })
            {
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
        }

        // With a fraction near 1 the blend approaches twice one entry minus the one before. For a
        // step of d = 2 pi / 1024 that exceeds the 0..1 range by about d * d / 2, or 0.0000188.
        EXPECT_GE (lo, -0.0000189f) << hz;
        EXPECT_LE (hi, 1.0000189f) << hz;
        // The extremes must also be nearly reached, or a flattened wave would pass.
        EXPECT_LT (lo, 1.0e-4f) << hz;
        EXPECT_GT (hi, 1.0f - 1.0e-4f) << hz;
    }
}

TEST (WavetableOscillator, ClearRestartsAndInitialiseStops)
{
    WavetableCosOsc osc;
    start (osc, 1024.0f, 1.0f);
    osc.nextValue();
    osc.nextValue();
    // Two steps leave the phase at 2, where t[3] would come next; getting t[1] shows the phase is
    // back at 0.
    osc.clear();
    EXPECT_EQ (osc.nextValue(), WavetableCosOsc::table()[1]);

    osc.initialise();
    EXPECT_EQ (osc.getFrequency(), 0.0f);
    EXPECT_EQ (osc.getIncrement(), 0.0f);
}
} // namespace
