/*
 * Checks the shimmer reverb's delay lengths, feedback curve and rendered sound. Audio tests
 * prepare a model, send it an impulse, a sine or a constant, and measure decay, single
 * frequencies, leakage between channels or a remaining offset. Two tests keep one model across
 * several calls, because they ask whether its tail survives a switch change or another prepare().
 * The final test compares stereo responses with stored references.
 */
#include "dsp/ShimmerReverb.h"
#include "GoldenRender.h"
#include "ModelTools.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

namespace
{
using namespace ModelTools;

// In order: stereo switch, reverb, tone, wet level, dry level. Dry is zero so that energy found in
// an output belongs to the reverb.
constexpr ModelControls wetOnly { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };

TEST (ShimmerReverb, LengthsAtTheNamedRates)
{
    const auto at44 = ShimmerReverb::layoutFor (44100.0f);
    EXPECT_EQ (at44.diffuser, (std::array<int, 4> { 307, 431, 641, 859 }));
    EXPECT_EQ (at44.loopModAllpass, (std::array<int, 4> { 2399, 2767, 3037, 2447 }));
    EXPECT_EQ (at44.modDepth, 95);
    EXPECT_EQ (at44.loopAllpass, (std::array<int, 4> { 3359, 2579, 3803, 2657 }));
    EXPECT_EQ (at44.loopDelay, (std::array<int, 4> { 6823, 5647, 7639, 8527 }));
    EXPECT_EQ (at44.outTap, (std::array<int, 8> { 0, 3607, 4013, 5381, 0, 1777, 2371, 4349 }));

    const auto at48 = ShimmerReverb::layoutFor (48000.0f);
    EXPECT_EQ (at48.diffuser, (std::array<int, 4> { 331, 467, 701, 937 }));
    EXPECT_EQ (at48.loopModAllpass, (std::array<int, 4> { 2617, 3011, 3301, 2659 }));
    EXPECT_EQ (at48.modDepth, 104);
    EXPECT_EQ (at48.loopAllpass, (std::array<int, 4> { 3659, 2803, 4139, 2887 }));
    EXPECT_EQ (at48.loopDelay, (std::array<int, 4> { 7433, 6151, 8297, 9277 }));
    EXPECT_EQ (at48.outTap, (std::array<int, 8> { 0, 3917, 4373, 5839, 0, 1931, 2579, 4733 }));

    const auto at192 = ShimmerReverb::layoutFor (192000.0f);
    EXPECT_EQ (at192.loopDelay[3], 37117);
    for (size_t k = 0; k < 4; ++k)
    {
        // The eight taps form two groups of four: entries k and k + 4 both read loop delay k, and
        // both must lie strictly inside it.
        EXPECT_LT (at192.outTap[k], at192.loopDelay[k]);
        EXPECT_LT (at192.outTap[k + 4], at192.loopDelay[k]);
    }
}

TEST (ShimmerReverb, ReverbSetsTheRingFeedback)
{
    // Each quarter of the control adds half of what the one before added: 0.528, 0.264, 0.132 and
    // 0.066, which sum to 0.99. Feedback therefore stays below one even at full reverb.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.528f }, { 0.5f, 0.792f }, { 0.75f, 0.924f }, { 1.0f, 0.99f } };
    auto shimmer = std::make_unique<ShimmerReverb>();

    for (auto [v, feedback] : cases)
    {
        shimmer->setParameter (2, v);
        EXPECT_NEAR (shimmer->getFeedback(), feedback, 1.0e-3f) << v;
    }
}

TEST (ShimmerReverb, ASineComesBackWithItsOctave)
{
    const float rate = 44100.0f;
    // Tone is fully up here so that damping does not hide the octave, and dry is zero so that the
    // 220 Hz component is the reverb's own.
    auto shimmer = prepared<ShimmerReverb> (rate, ModelControls { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f });

    std::vector<float> sine ((size_t) rate * 3);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / rate);

    const auto out = runMono (*shimmer, sine);
    // Drops the first two seconds while the ring builds up. The remaining 44100 samples hold whole
    // cycles of 220, 330 and 440 Hz, so a steady 220 Hz tone does not leak into the other two
    // measurements.
    const std::vector<double> steady (out.begin() + (long) rate * 2, out.end());

    const double fundamental = SignalTools::magnitudeDb (steady, rate, 220.0);
    const double octave = SignalTools::magnitudeDb (steady, rate, 440.0);
    const double between = SignalTools::magnitudeDb (steady, rate, 330.0);
    // 330 Hz is neither the input nor its octave, so it serves as the floor the octave has to rise
    // above.
    EXPECT_GT (octave, between + 15.0) << "an octave up is there";
    EXPECT_GT (octave, fundamental - 20.0);
}

TEST (ShimmerReverb, ReverbZeroDoesNotRecirculateTheRing)
{
    const float rate = 44100.0f;
    ModelControls none = wetOnly;
    none.reverb = 0.0f;

    const auto a = runMono (*prepared<ShimmerReverb> (rate, none), impulse ((int) rate * 6));
    const auto b = runMono (*prepared<ShimmerReverb> (rate, wetOnly), impulse ((int) rate * 6));
    EXPECT_LT (decayTime (a, 60.0), decayTime (b, 60.0));
}

TEST (ShimmerReverb, StereoOnSpreadsOneInputStereoOffKeepsChannelsApart)
{
    const int n = 44100;
    const Stereo leftOnly { impulse (n), std::vector<float> ((size_t) n, 0.0f) };

    const auto spread = runStereo (*prepared<ShimmerReverb> (44100.0f, ModelControls { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f }), leftOnly);
    EXPECT_GT (energy (spread.right, 0, (size_t) n), 1.0e-3);
    EXPECT_NE (spread.left, spread.right);

    const auto apart = runStereo (*prepared<ShimmerReverb> (44100.0f, wetOnly), leftOnly);
    EXPECT_GT (energy (apart.left, 0, (size_t) n), 1.0e-3);
    // Exact zero, since with stereo off the silent right input must not receive anything from the
    // left.
    EXPECT_EQ (energy (apart.right, 0, (size_t) n), 0.0);
}

TEST (ShimmerReverb, MonoLoopIgnoresTheStereoSwitch)
{
    auto shimmer = prepared<ShimmerReverb> (44100.0f, wetOnly);
    runMono (*shimmer, impulse (20000));

    // Parameter 1 is the stereo switch. It is changed while the mono tail is ringing, and the next
    // block is silent, so any energy in it must come from memory kept across the change.
    shimmer->setParameter (1, 1.0f);
    const auto after = runMono (*shimmer, std::vector<float> (4096, 0.0f));
    EXPECT_GT (energy (after, 0, after.size()), 1.0e-6) << "the tail is not cleared";
}

TEST (ShimmerReverb, PrepareKeepsTheMemory)
{
    auto shimmer = prepared<ShimmerReverb> (44100.0f, wetOnly);
    runMono (*shimmer, impulse (20000));
    // A second prepare() without a reset must leave the delay contents in place; the silent input
    // afterwards makes the old tail the only source of energy.
    shimmer->prepare();

    const auto after = runMono (*shimmer, std::vector<float> (4096, 0.0f));
    EXPECT_GT (energy (after, 0, after.size()), 1.0e-6);
}

TEST (ShimmerReverb, DcInputLeavesNoOffsetInTheTail)
{
    // A DC input once left a steady wet offset of twice its size, through all three
    // loops. Now only the step's own transient rings and dies away.
    const float rate = 48000.0f;
    const auto seconds = [rate] (float s) { return (size_t) (s * rate); };
    // Averaging a whole second, here samples 336000 to 384000, largely cancels the ringing, which
    // swings both ways, and leaves a constant offset visible.
    const auto meanOfLastSecond = [&] (const std::vector<float>& x) {
        double sum = 0.0;
        for (size_t i = x.size() - seconds (1.0f); i < x.size(); ++i)
            sum += x[i];
        return sum / (double) seconds (1.0f);
    };

    const std::vector<float> dc (seconds (8.0f), 0.1f);

    for (float stereo : { 0.0f, 1.0f })
    {
        const auto out = runStereo (*prepared<ShimmerReverb> (rate, ModelControls { stereo, 0.5f, 0.5f, 0.5f, 0.0f }), Stereo { dc, dc });
        // The limit is 1/500 of the 0.1 input, so even a small steady remainder fails.
        EXPECT_LT (std::abs (meanOfLastSecond (out.left)), 2.0e-4) << "StereoOn " << stereo;
        EXPECT_LT (std::abs (meanOfLastSecond (out.right)), 2.0e-4) << "StereoOn " << stereo;
    }

    // Mono processing has its own entry point, so it is measured separately from the two stereo
    // settings above.
    const auto mono = runMono (*prepared<ShimmerReverb> (rate, ModelControls { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f }), dc);
    EXPECT_LT (std::abs (meanOfLastSecond (mono)), 2.0e-4);
}

TEST (ShimmerReverb, GoldenImpulseResponses)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        const auto out = runStereo (*prepared<ShimmerReverb> (rate, ModelControls { 1.0f, 0.6f, 0.5f, 0.5f, 0.5f }),
                                    Stereo { impulse (12000), impulse (12000) });
        // The rate in the name keeps a separate reference for each layout, "shimmer-44100" and
        // "shimmer-48000".
        GoldenRender::check ("shimmer-" + juce::String ((int) rate), out.left, out.right);
    }
}
} // namespace
