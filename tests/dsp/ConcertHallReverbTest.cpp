/*
 * Checks the hall reverb from its integer line lengths up to whole impulse responses. Layout and
 * parameter tests ask the object directly, while the sound tests build prepared instances, run
 * signals through them and compare energy or level in windows of the output. A model keeps its
 * tail between runs, so comparisons use a fresh instance for each input. The last test hands
 * complete renders to GoldenRender.
 */
#include "dsp/ConcertHallReverb.h"
#include "GoldenRender.h"
#include "ModelTools.h"

#include <gtest/gtest.h>

namespace
{
using namespace ModelTools;

// The first value switches the stereo mode and is 0 here; the stereo test sets it to 1 in its own
// controls.
constexpr ModelControls wetOnly { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };

TEST (ConcertHallReverb, AtItsReferenceRateTheLengthsAreTheListedPrimes)
{
    const auto l = ConcertHallReverb::layoutFor (34125.0f);
    EXPECT_EQ (l.allpass[0], 239);
    EXPECT_EQ (l.delay[0], 1061);
    EXPECT_EQ (l.tapLeft[3], 11);
    EXPECT_EQ (l.tapRight[0], 41);
    EXPECT_EQ (l.tapRight[1], 0);
    EXPECT_EQ (l.modDepth, 37);

    // Two taps read exactly the oldest sample of their line.
    EXPECT_EQ (l.tapLeft[1], l.delay[3]);
    EXPECT_EQ (l.tapRight[3], l.delay[5]);

    // Lengths scale with the rate and lose their fraction: 37 * 44100 / 34125 is 47.8, and the
    // expected depth is 47, not 48.
    const auto at44 = ConcertHallReverb::layoutFor (44100.0f);
    EXPECT_EQ (at44.modDepth, 47);
}

TEST (ConcertHallReverb, SlotOneIsUnused)
{
    auto hall = std::make_unique<ConcertHallReverb>();
    EXPECT_EQ (hall->getNumParameters(), 7);
    // The slot keeps its index with an empty name, so the parameters after it stay where they are.
    EXPECT_STREQ (hall->getParameterName (1), "");
    EXPECT_STREQ (hall->getParameterName (3), "Reverb");

    const float decay = hall->getDecayTarget();
    hall->setParameter (1, 0.9f);
    // The value is stored and reads back, yet neither the decay nor the stereo switch follows it.
    EXPECT_EQ (hall->getParameter (1), 0.9f);
    EXPECT_EQ (hall->getDecayTarget(), decay);
    EXPECT_FALSE (hall->isStereoOn());
}

TEST (ConcertHallReverb, ToneCutoffMovesOnlyWhenTheChangeIsReported)
{
    auto hall = prepared<ConcertHallReverb> (44100.0f);
    // The three expected cutoffs lie on a straight line from 1000 to 7500 Hz: halfway is 1000 +
    // 0.5 * 6500 = 4250.
    EXPECT_EQ (hall->getToneCutoff(), 4250.0f);

    // setParameter only stores the value; the cutoff is worked out in parameterChanged, so a
    // caller needs both, in this order.
    hall->setParameter (4, 0.0f);
    EXPECT_EQ (hall->getToneCutoff(), 4250.0f);
    hall->parameterChanged (4);
    EXPECT_EQ (hall->getToneCutoff(), 1000.0f);

    hall->setParameter (4, 1.0f);
    hall->parameterChanged (4);
    EXPECT_EQ (hall->getToneCutoff(), 7500.0f);
}

TEST (ConcertHallReverb, StereoOnFeedsEachInputIntoItsHalfOfOneTank)
{
    const int n = 44100;
    const ModelControls wide { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f };

    for (bool fromLeft : { true, false })
    {
        Stereo in { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        (fromLeft ? in.left : in.right)[0] = 1.0f;

        const auto out = runStereo (*prepared<ConcertHallReverb> (44100.0f, wide), in);
        // Either input alone must reach both outputs, which shows that the two halves feed each
        // other.
        EXPECT_GT (energy (out.left, 0, (size_t) n), 1.0e-3) << fromLeft;
        EXPECT_GT (energy (out.right, 0, (size_t) n), 1.0e-3) << fromLeft;
    }

    // The two halves are not the same path: swapping the input side changes the output.
    const auto left = runStereo (*prepared<ConcertHallReverb> (44100.0f, wide), Stereo { impulse (n), std::vector<float> ((size_t) n, 0.0f) });
    const auto right = runStereo (*prepared<ConcertHallReverb> (44100.0f, wide), Stereo { std::vector<float> ((size_t) n, 0.0f), impulse (n) });
    EXPECT_NE (left.left, right.left);

    // With stereo off, an impulse on the left must leave the right output at exactly zero; the
    // smallest leak between the sides fails the check below.
    const auto apart = runStereo (*prepared<ConcertHallReverb> (44100.0f, wetOnly), Stereo { impulse (n), std::vector<float> ((size_t) n, 0.0f) });
    EXPECT_GT (energy (apart.left, 0, (size_t) n), 1.0e-3);
    EXPECT_EQ (energy (apart.right, 0, (size_t) n), 0.0);
}

TEST (ConcertHallReverb, ReverbZeroDoesNotRecirculate)
{
    const float rate = 44100.0f;
    ModelControls none = wetOnly;
    // Only this field differs from the second run, so the feedback alone accounts for the
    // difference in decay.
    none.reverb = 0.0f;

    const auto a = runMono (*prepared<ConcertHallReverb> (rate, none), impulse ((int) rate * 6));
    const auto b = runMono (*prepared<ConcertHallReverb> (rate, wetOnly), impulse ((int) rate * 6));
    // Without feedback only the tank's allpasses ring, at 0.75 per trip round the
    // longest (2032 samples at 34.1 kHz): about 54 dB per second. With feedback the
    // tank recirculates and the tail falls far more slowly.
    const auto fall = [rate] (const std::vector<float>& r) {
        // Level from 1.0 to 1.5 s minus level from 1.5 to 2.0 s. Starting a second in leaves the
        // build-up of the reverb out of the measure.
        return windowDb (r, (size_t) rate, (size_t) (1.5f * rate)) - windowDb (r, (size_t) (1.5f * rate), (size_t) (2.0f * rate));
    };

    // The windows start half a second apart, so 20 dB here means a fall of at least 40 dB per
    // second, and 15 dB below means less than 30.
    EXPECT_GT (fall (a), 20.0);
    EXPECT_LT (fall (b), 15.0);
}

TEST (ConcertHallReverb, DecayGlidesBackAfterAClear)
{
    auto hall = prepared<ConcertHallReverb> (44100.0f, wetOnly);
    hall->clear();
    // Silence in after a clear: silence out while the decay glides up again.
    const auto out = runMono (*hall, std::vector<float> (4096, 0.0f));
    // Compared with exact zero: a sample left in a line, or an offset added by the gliding decay,
    // would show up here.
    EXPECT_EQ (energy (out, 0, out.size()), 0.0);
}

TEST (ConcertHallReverb, GoldenImpulseResponses)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto out = runStereo (*prepared<ConcertHallReverb> (rate, ModelControls { 1.0f, 0.6f, 0.5f, 0.5f, 0.5f }),
                                    Stereo { impulse (12000), impulse (12000) });
        // The name carries the rate, giving hall-44100 and hall-48000, because the line lengths
        // and so the renders differ between the two.
        GoldenRender::check ("hall-" + juce::String ((int) rate), out.left, out.right);
    }
}
} // namespace
