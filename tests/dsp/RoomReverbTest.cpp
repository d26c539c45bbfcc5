/*
 * Checks the room reverb's delay layout, its control curves and its rendered sound. The small
 * helpers derive control sets from one wet-only setting and produce impulse responses or
 * repeatable noise, which the tests then compare by decay time, brightness, energy or exact
 * samples. Exact comparisons cover channel separation, dry pass-through, reset and block size. A
 * suite parameterised by sample rate finally runs long tails at maximum reverb and looks for
 * denormals and missing decay.
 */
#include "dsp/RoomReverb.h"
#include "../TestNames.h"
#include "ModelTools.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace ModelTools;

// In order: stereo switch, reverb, tone, wet level, dry level. Zero dry keeps the input itself out
// of the measured response.
constexpr ModelControls wetOnly { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };

ModelControls withReverb (ModelControls s, float reverb)
{
    s.reverb = reverb;
    return s;
}

ModelControls withTone (ModelControls s, float tone)
{
    s.tone = tone;
    return s;
}

// Builds a new model for each call, so responses taken with different settings share no state. The
// length is in samples: 12 seconds at 44100 Hz gives 529200.
std::vector<float> monoImpulseResponse (float rate, ModelControls s, float seconds)
{
    auto room = prepared<RoomReverb> (rate, s);
    return runMono (*room, impulse ((int) (rate * seconds)));
}

// The same seed and length reproduce the same samples, so two calls can stand for one input. Tests
// pass another seed when the second channel must differ from the first.
std::vector<float> noise (size_t length, unsigned seed = 7)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<float> signal (length);
    for (auto& s : signal)
        s = distribution (generator);
    return signal;
}

TEST (RoomReverb, LengthsArePrimesScaledFrom44100)
{
    const auto at44 = RoomReverb::layoutFor (44100.0f);
    EXPECT_EQ (at44.diffuserA[0], 157);
    EXPECT_EQ (at44.loopModAllpass[0], 1259);
    EXPECT_EQ (at44.tapLineA, 3001);
    EXPECT_EQ (at44.modDepth, 40);
    EXPECT_EQ (at44.loopDelay, (std::array<int, 4> { 2861, 3163, 2477, 3571 }));

    const auto at96 = RoomReverb::layoutFor (96000.0f);
    // 157 * 96000 / 44100 is about 341.8, and 347 is the first prime above it. The depth below is
    // only scaled, not made prime: 40 becomes about 87.07, hence 87.
    EXPECT_EQ (at96.diffuserA[0], 347);
    EXPECT_EQ (at96.modDepth, 87);

    // Every tap reads inside its line at every rate.
    for (float rate : { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        const auto l = RoomReverb::layoutFor (rate);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_LE (l.tapLeftLoop[k], l.loopDelay[k]) << rate;
            EXPECT_LE (l.tapRightLoop[k], l.loopDelay[k]) << rate;
            EXPECT_LE (l.tapLeftA[k], l.tapLineA) << rate;
            EXPECT_LE (l.tapRightA[k], l.tapLineA) << rate;
            EXPECT_LT (l.modDepth, l.loopModAllpass[k]) << rate;
        }
    }
}

TEST (RoomReverb, ReverbSetsTheFeedbackCurve)
{
    // The curve is far from linear: half-way already gives 0.8 of the maximum, 0.792, where a
    // straight line would give 0.495.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 0.5f, 0.8f * 0.99f }, { 1.0f, 0.99f } };

    for (auto [value, decay] : cases)
    {
        RoomReverb room;
        room.setParameter (2, value);
        EXPECT_NEAR (room.getDecay(), decay, 1.0e-6f) << value;
        // Tone follows the same curve as reverb but without the 0.99 ceiling, so dividing the
        // expected decay by 0.99 gives 0, 0.8 and 1.
        room.setParameter (3, value);
        EXPECT_NEAR (room.getToneTarget(), decay / 0.99f, 1.0e-6f) << value;
    }
}

TEST (RoomReverb, ReverbZeroEndsAfterOnePassAndMoreReverbRingsLonger)
{
    const float rate = 44100.0f;
    const auto none = monoImpulseResponse (rate, withReverb (wetOnly, 0.0f), 12.0f);
    const auto half = monoImpulseResponse (rate, withReverb (wetOnly, 0.5f), 12.0f);
    const auto full = monoImpulseResponse (rate, withReverb (wetOnly, 1.0f), 12.0f);

    // Without feedback only the allpasses ring: nothing is left after a second.
    EXPECT_LT (windowDb (none, (size_t) rate, none.size()), -100.0);

    const auto t0 = decayTime (none, 60.0), t5 = decayTime (half, 60.0), t1 = decayTime (full, 60.0);
    EXPECT_LT (t0, t5);
    EXPECT_LT (2 * t5, t1) << "reverb 1 rings far longer";
    // The three responses have equal length, so this size is also the end of the full-reverb one;
    // the tail must fall by 60 dB before the render stops.
    EXPECT_LT (t1, none.size()) << "but still decays";
    EXPECT_GT (t1, (size_t) (2.0f * rate));
}

/** The share of a tail's energy in its sample-to-sample differences: higher is brighter. */
double brightness (const std::vector<float>& signal, size_t from, size_t to)
{
    // Dividing by the energy makes the result independent of level, so a quieter tail does not
    // count as a darker one. A constant signal gives 0, while one alternating between 1 and -1
    // gives nearly 4, since each step of 2 squares to 4. The window must hold some energy, and
    // starting at from + 1 keeps the previous sample inside it.
    double difference = 0.0;
    for (size_t i = from + 1; i < to; ++i)
        difference += std::pow ((double) signal[i] - (double) signal[i - 1], 2.0);
    return difference / energy (signal, from, to);
}

TEST (RoomReverb, ToneDarkensTheTail)
{
    const float rate = 48000.0f;
    const auto dark = monoImpulseResponse (rate, withTone (wetOnly, 0.0f), 2.0f);
    const auto bright = monoImpulseResponse (rate, withTone (wetOnly, 1.0f), 2.0f);
    // Samples 14400 to 72000 of 96000: late enough to leave out the onset, where the sound has
    // passed the tone filtering few times.
    const size_t from = (size_t) (0.3f * rate), to = (size_t) (1.5f * rate);

    EXPECT_LT (brightness (dark, from, to) * 4.0, brightness (bright, from, to));
}

TEST (RoomReverb, StereoOnSpreadsOneInputOverBothOutputs)
{
    const int n = 44100;
    Stereo leftOnly { impulse (n), std::vector<float> ((size_t) n, 0.0f) };

    auto wide = prepared<RoomReverb> (44100.0f, ModelControls { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f });
    const auto spread = runStereo (*wide, leftOnly);
    EXPECT_GT (energy (spread.right, 0, (size_t) n), 1.0e-3);
    EXPECT_GT (energy (spread.left, 0, (size_t) n), 1.0e-3);
    EXPECT_NE (spread.left, spread.right);

    auto apart = prepared<RoomReverb> (44100.0f, wetOnly);
    const auto separate = runStereo (*apart, leftOnly);
    EXPECT_GT (energy (separate.left, 0, (size_t) n), 1.0e-3);
    EXPECT_EQ (energy (separate.right, 0, (size_t) n), 0.0);
}

TEST (RoomReverb, MonoLoopIsTheLeftChannelOfTheSeparateStereoLoop)
{
    const auto input = noise (20000);
    auto mono = prepared<RoomReverb> (44100.0f);
    auto stereo = prepared<RoomReverb> (44100.0f);

    const auto monoOut = runMono (*mono, input);
    // The right input uses another seed, so the left output can only equal the mono one if the
    // right channel has no influence on it.
    const auto stereoOut = runStereo (*stereo, Stereo { input, noise (20000, 99) });
    EXPECT_EQ (monoOut, stereoOut.left);
}

TEST (RoomReverb, NoWetAndUnityDryPassesTheInputUnchanged)
{
    const auto input = noise (5000);
    // Wet is 0 and dry is 0.5, the setting at which the dry gain is exactly one. Reverb and tone
    // are set to arbitrary values that must not matter, and the comparison is bit-exact in value.
    auto room = prepared<RoomReverb> (44100.0f, ModelControls { 1.0f, 0.7f, 0.2f, 0.0f, 0.5f });
    const auto out = runStereo (*room, Stereo { input, input });
    EXPECT_EQ (out.left, input);
    EXPECT_EQ (out.right, input);
}

TEST (RoomReverb, ResetThenTheSameInputGivesTheSameOutput)
{
    const auto input = noise (30000);
    auto room = prepared<RoomReverb> (48000.0f, ModelControls { 1.0f, 0.8f, 0.3f, 0.5f, 0.5f });
    const auto first = runStereo (*room, Stereo { input, noise (30000, 3) });

    // The same object is used again, so any delay contents or modulation position that survived
    // the reset would show up as a difference in the second render.
    room->reset();
    room->prepare();
    const auto second = runStereo (*room, Stereo { input, noise (30000, 3) });

    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (RoomReverb, BlockSizeDoesNotChangeTheSound)
{
    const auto input = noise (20000);
    auto a = prepared<RoomReverb> (44100.0f);
    auto b = prepared<RoomReverb> (44100.0f);
    // One-sample blocks against a single block of 20000: state has to advance per sample, not per
    // call, for these to be equal.
    EXPECT_EQ (runMono (*a, input, 1), runMono (*b, input, 20000));
}

// Carries only the sample rate; each test builds its own model.
class RoomAtRate : public testing::TestWithParam<float>
{};

TEST_P (RoomAtRate, LongSilentTailStaysFiniteAndFreeOfDenormals)
{
    const float rate = GetParam();
    // Reverb and tone at full give the slowest decay, the hardest case for a tail that must still
    // die away without leaving denormals.
    auto room = prepared<RoomReverb> (rate, ModelControls { 1.0f, 1.0f, 1.0f, 0.5f, 0.5f });
    Stereo in { impulse ((int) (rate * 40.0f)), impulse ((int) (rate * 40.0f), -0.5f) };
    const auto out = runStereo (*room, in);

    EXPECT_TRUE (allFiniteAndNormal (out.left));
    EXPECT_TRUE (allFiniteAndNormal (out.right));
    // Looks only at the last of the 40 seconds, where the tail must have sunk below -60 dB.
    EXPECT_LT (windowDb (out.left, out.left.size() - (size_t) rate, out.left.size()), -60.0) << "the tail decays";
}

INSTANTIATE_TEST_SUITE_P (Rates, RoomAtRate, testing::Values (22050.0f, 44100.0f, 96000.0f, 192000.0f),
                          TestNames::rateName<float>);
} // namespace
