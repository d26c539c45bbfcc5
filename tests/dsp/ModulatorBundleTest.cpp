#include "dsp/ModulatorBundle.h"
#include "../BitsOf.h"
#include "dsp/ModelCurves.h"

#include <gtest/gtest.h>

namespace
{
/** fill() stops working the smoothing out once it has settled; every value it gives
    must still be the bits of the recurrence taken at every sample, through glides,
    settled stretches, targets of either zero, a denormal one, and runs of any length. */
TEST (ModulatorBundle, SmoothingGivesTheRecurrencesBitsSettledOrNot)
{
    constexpr float rate = 48000.0f;
    ModulatorBundle bundle;
    bundle.setSampleRate (rate);
    bundle.setFrequencies (0.4f, 0.4f, 0.5f, 0.5f);
    bundle.update();

    const float pole = ModelCurves::smoothingPoleFor (rate);
    float expected = 0.0f;
    int sample = 0;
    ModulatorBundle::Run run;

    struct Stretch
    {
        float target;
        int samples;
    };

    for (const auto& s : { Stretch { 0.7f, 30000 }, Stretch { 0.0f, 20000 }, Stretch { -0.0f, 9000 }, Stretch { 1.0e-39f, 9000 },
                           Stretch { 0.3f, 700 }, Stretch { 0.3f, 25000 } })
    {
        bundle.setTarget (s.target);

        for (int done = 0, length = 1; done < s.samples; done += length, length = (length * 7 + 37) % maxRunLength + 1)
        {
            const int count = juce::jmin (length, s.samples - done);
            bundle.fill (run, count);

            for (int n = 0; n < count; ++n, ++sample)
            {
                expected = (expected - s.target) * pole + s.target;
                ASSERT_EQ (bitsOf (run.smoothed[(size_t) n]), bitsOf (expected)) << "sample " << sample << ", target " << s.target;
            }
        }

        EXPECT_EQ (bitsOf (bundle.getSmoothed()), bitsOf (expected));
    }
}

/** A model at rest skips its controls instead of filling them; it must leave the
    smoothing on the bits filling leaves, a zero's sign included. */
TEST (ModulatorBundle, SkippingLeavesTheSmoothingWhereFillingDoes)
{
    struct Case
    {
        float from, to;
        int samples;
    };

    for (const auto& c : { Case { 0.0f, 0.7f, 100 }, Case { 0.0f, 0.7f, 40000 }, Case { 0.7f, 0.1f, 3000 }, Case { -0.0f, 0.0f, 5 } })
    {
        ModulatorBundle filled, skipped;
        ModulatorBundle::Run run;

        for (auto* b : { &filled, &skipped })
        {
            b->setSampleRate (48000.0f);
            b->setTarget (c.from);
            b->snap();
            b->setTarget (c.to);
        }

        for (int done = 0; done < c.samples; done += maxRunLength)
            filled.fill (run, juce::jmin (maxRunLength, c.samples - done));

        skipped.skip (c.samples);
        EXPECT_EQ (bitsOf (skipped.getSmoothed()), bitsOf (filled.getSmoothed())) << "from " << c.from << " to " << c.to;
    }
}
} // namespace
