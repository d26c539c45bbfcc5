/*
 * Tests the delay line, the two allpasses and the one-pole filter in two ways. The first tests
 * feed impulses or short sequences and compare single output samples with values worked out by
 * hand. The Runs test then checks that processing many frames at once equals processing one sample
 * at a time: runCase wraps a block's two ways of working in a RunCase, and runMismatches plays the
 * same input through both and counts the differences. Blocks keep state between calls, so each
 * path there gets its own instance.
 */
#include "SignalTools.h"
#include "dsp/DelayLineS.h"
#include "dsp/DelayingAllpassFilterS.h"
#include "dsp/ModDelayingAllpassFilterS.h"
#include "dsp/OnePoleV2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
using SignalTools::impulseResponse;

TEST (DelayLineS, ImpulseComesOutExactlyLengthSamplesLater)
{
    for (int length : { 1, 5, 157, 2039 })
    {
        DelayLineS line;
        line.setLength (length);
        const auto response = impulseResponse (line, length + 10);

        for (int i = 0; i < length + 10; ++i)
            ASSERT_EQ (response[(size_t) i], i == length ? 1.0 : 0.0) << "length " << length << " at " << i;
    }
}

TEST (DelayLineS, TapsReadBehindTheWritePosition)
{
    DelayLineS line;
    line.setLength (5);

    double x = 1.0;
    line.processMono (x);
    EXPECT_EQ (line.tap (1), 1.0) << "tap 1 right after writing is the sample just written";
    EXPECT_EQ (line.tap (0), 0.0);

    for (double v : { 2.0, 3.0 })
    {
        double s = v;
        line.processMono (s);
    }

    // With 1, 2 and 3 written into five slots, taps 1, 2 and 3 read 3, 2 and 1. Tap 5 and tap 0
    // both land on the slot that is written next, which still holds zero.
    EXPECT_EQ (line.tap (1), 3.0);
    EXPECT_EQ (line.tap (3), 1.0) << "tap k is the input of k - 1 samples before";
    EXPECT_EQ (line.tap (5), line.tap (0)) << "tap length and tap 0 both read the oldest";

    double left = 7.0, right = -7.0;
    line.processStereo (left, right);
    double tl = 0.0, tr = 0.0;
    line.tapStereo (1, tl, tr);
    EXPECT_EQ (tl, 7.0);
    EXPECT_EQ (tr, -7.0);
}

TEST (DelayLineS, ShrinkingNearTheOldEndRestartsSafely)
{
    DelayLineS line;
    line.setLength (1000);
    for (int i = 0; i < 998; ++i)
    {
        double s = 1.0;
        line.processMono (s);
    }

    // After 998 writes the old position lies far beyond a ten-sample buffer, so shrinking has to
    // move it. The ones written before must also be gone, or they would come out ahead of the
    // impulse.
    line.setLength (10);
    const auto response = impulseResponse (line, 12);
    EXPECT_EQ (response[9], 0.0) << "the new buffer starts zeroed";
    EXPECT_EQ (response[10], 1.0);
}

TEST (DelayingAllpassFilterS, ImpulseResponseIsGThenOneMinusGSquared)
{
    DelayingAllpassFilterS allpass;
    allpass.setLength (100);
    allpass.setGain (0.6f);
    // The gain is passed as a float, and 0.6f is slightly above 0.6. Widening the same float keeps
    // the expected values within the few rounding steps that EXPECT_DOUBLE_EQ allows; the double
    // 0.6 would miss. The echoes come to about 0.6, 0.64 and -0.384.
    const double g = (double) 0.6f;

    const auto response = impulseResponse (allpass, 301);
    EXPECT_DOUBLE_EQ (response[0], g);
    EXPECT_EQ (response[50], 0.0);
    EXPECT_DOUBLE_EQ (response[100], 1.0 - g * g);
    EXPECT_DOUBLE_EQ (response[200], -g * (1.0 - g * g));
}

TEST (DelayingAllpassFilterS, KeepsTheEnergyOfAnImpulse)
{
    DelayingAllpassFilterS allpass;
    allpass.setLength (37);
    allpass.setGain (0.75f);
    // The first sample carries g squared, 0.5625, and the echoes add up to 1 - g squared, 0.4375,
    // which makes 1. Rendering 400 times the length leaves a cut-off remainder far below the
    // tolerance.
    EXPECT_NEAR (SignalTools::energy (impulseResponse (allpass, 37 * 400)), 1.0, 1.0e-9);
}

TEST (DelayingAllpassFilterS, GainZeroIsAPureDelay)
{
    DelayingAllpassFilterS allpass;
    allpass.setLength (7);
    // No gain has been set, so this also holds a new allpass to a starting gain of zero.
    const auto response = impulseResponse (allpass, 8);
    EXPECT_EQ (response[7], 1.0);
    EXPECT_EQ (SignalTools::energy (response), 1.0);
}

std::vector<double> modulatedResponse (float modulation, int numSamples = 40)
{
    // A new allpass per call starts from silence, so two responses can be compared sample for
    // sample.
    ModDelayingAllpassFilterS allpass;
    allpass.setLength (20, 8);
    allpass.setGain (0.5f);

    std::vector<double> response;
    for (int i = 0; i < numSamples; ++i)
    {
        double s = i == 0 ? 1.0 : 0.0;
        allpass.processMono (s, modulation);
        response.push_back (s);
    }

    return response;
}

TEST (ModDelayingAllpassFilterS, ModulationIsClampedToZeroAndOne)
{
    EXPECT_EQ (modulatedResponse (-0.3f), modulatedResponse (0.0f));
    EXPECT_EQ (modulatedResponse (1.7f), modulatedResponse (1.0f));

    // The delay is modDepth times the modulation, so 1 gives 8 samples. At 0 the read lands on the
    // slot about to be overwritten, which holds the sample from a full 20 ago. The echo is 1 - 0.5
    // * 0.5 = 0.75 either way.
    const auto full = modulatedResponse (0.0f);
    EXPECT_EQ (full[0], 0.5);
    EXPECT_EQ (full[20], 0.75) << "modulation 0: the whole buffer";

    const auto shortest = modulatedResponse (1.0f);
    EXPECT_EQ (shortest[8], 0.75) << "modulation 1: modDepth samples";
}

TEST (ModDelayingAllpassFilterS, FractionalReadInterpolatesBetweenNeighbours)
{
    // Depth 8 x 0.5625 = 4.5 samples: the delayed impulse is split in half.
    const auto response = modulatedResponse (0.5625f);
    EXPECT_DOUBLE_EQ (response[4], 0.75 * 0.5);
    EXPECT_DOUBLE_EQ (response[5], 0.75 * 0.5);
}

TEST (ModDelayingAllpassFilterS, StereoChannelsUseTheirOwnModulation)
{
    ModDelayingAllpassFilterS allpass;
    allpass.setLength (20, 8);
    allpass.setGain (0.0f);

    std::vector<double> left, right;
    for (int i = 0; i < 25; ++i)
    {
        double l = i == 0 ? 1.0 : 0.0, r = l;
        allpass.processStereo (l, r, 1.0f, 0.0f);
        left.push_back (l);
        right.push_back (r);
    }

    EXPECT_EQ (left[8], 1.0);
    EXPECT_EQ (right[20], 1.0);
}

TEST (ModDelayingAllpassFilterS, DepthNeverReachesOutsideTheBuffer)
{
    ModDelayingAllpassFilterS allpass;
    allpass.setLength (10, 50);
    // The depth is limited to the length minus one, here 10 - 1 = 9. The 30 samples below go round
    // the buffer three times, so the read position also has to wrap without ever reaching 10.
    EXPECT_EQ (allpass.getModDepth(), 9);

    for (int i = 0; i < 30; ++i)
    {
        double s = 1.0;
        allpass.processMono (s, 1.0f);
        ASSERT_TRUE (std::isfinite (s));
        ASSERT_GE (allpass.getReadPosition(), 0.0f);
        ASSERT_LT (allpass.getReadPosition(), 10.0f);
    }
}

//==============================================================================
// A model's network takes a run of samples through one block after another, with
// the two channels of two networks as the lanes of one frame. Each lane of every
// run must give exactly the bits of the block's scalar path, a sample at a time, on
// that channel, whatever the run lengths.

/** A block's scalar step on one sample, and its run over `count` frames of `width`
    channels (1 or 2), with one modulation value per sample. */
template <typename Block>
struct RunCase
{
    const char* name;
    // Runs once on each of the four instances and must leave them in identical states, since any
    // difference here would count as a mismatch later.
    std::function<void (Block&)> setup;
    std::function<double (Block&, double, float)> scalarStep;
    // Works in place. With width 2 the frames are interleaved, left at 2n and right at 2n + 1;
    // with width 1 they are plain samples. The modulation has one value per frame, shared by both
    // channels.
    std::function<void (Block&, double* frames, const float* modulation, int count, int width)> run;
};

/** How many samples of the runs differ from the scalar path. */
template <typename Block>
int runMismatches (const RunCase<Block>& c, const std::vector<double>& left, const std::vector<double>& right)
{
    Block leftCopy, rightCopy, both, single;

    for (auto* b : { &leftCopy, &rightCopy, &both, &single })
        c.setup (*b);

    const auto size = left.size();
    std::vector<float> modulation (size);
    std::vector<double> expectedLeft (size), expectedRight (size);

    for (size_t i = 0; i < size; ++i)
    {
        // The sine is shifted and halved to stay between 0 and 1, and it repeats about every 483
        // samples, so the input passes through several full sweeps.
        modulation[i] = (float) (0.5 + 0.5 * std::sin (0.013 * (double) i));
        expectedLeft[i] = c.scalarStep (leftCopy, left[i], modulation[i]);
        expectedRight[i] = c.scalarStep (rightCopy, right[i], modulation[i]);
    }

    std::vector<double> frames (2 * size), mono (left);

    for (size_t i = 0; i < size; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }

    // The mixed lengths make runs start at many different buffer positions, and the last one is
    // trimmed to what is left. None may exceed 37: the delay line case reads a whole run before
    // writing it, so a longer run would need samples not yet stored.
    const int lengths[] = { 1, 7, 23, 13, 31, 2 };
    size_t start = 0;

    for (int r = 0; start < size; ++r)
    {
        const int count = (int) std::min (size - start, (size_t) lengths[r % 6]);
        c.run (both, frames.data() + 2 * start, modulation.data() + start, count, 2);
        c.run (single, mono.data() + start, modulation.data() + start, count, 1);
        start += (size_t) count;
    }

    int differing = 0;

    // Adds up to three per sample: the two stereo lanes and the mono run, which was fed the left
    // channel. The comparison is exact, and a NaN counts as a mismatch even against another NaN.
    for (size_t i = 0; i < size; ++i)
        differing += (frames[2 * i] != expectedLeft[i]) + (frames[2 * i + 1] != expectedRight[i]) + (mono[i] != expectedLeft[i]);

    return differing;
}

template <typename Block, typename Run>
RunCase<Block> runCase (const char* name, std::function<void (Block&)> setup, std::function<double (Block&, double, float)> scalarStep, Run run)
{
    // A std::function cannot hold a generic lambda as such, so this wrapper turns the width known
    // at run time into a type. The last argument serves as a tag: the callbacks use its type,
    // Lanes for two channels or double for one, and not its value.
    return { name, setup, scalarStep, [run] (Block& b, double* frames, const float* m, int count, int width) {
                if (width == 2)
                    run (b, frames, m, count, Lanes {});
                else
                    run (b, frames, m, count, 0.0);
            } };
}

TEST (Runs, EachLaneOfEveryRunGivesTheBitsOfTheScalarPath)
{
    std::mt19937 generator (77);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> left (3000), right (3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (generator);
        // Exact zeros in every third right sample mix silence with noise and keep the two lanes
        // different, so swapped or mixed lanes would show.
        right[i] = i % 3 == 0 ? 0.0 : noise (generator);
    }

    const auto line = runCase<DelayLineS> (
        "DelayLineS: read, taps, write", [] (DelayLineS& d) { d.setLength (37); },
        [] (DelayLineS& d, double x, float) {
            d.processMono (x);
            return x + 0.5 * d.tap (3) - 0.25 * d.tap (36) + 0.125 * d.tap (0);
        },
        [] (DelayLineS& d, double* frames, const float*, int count, auto lanes) {
            using V = decltype (lanes);
            constexpr int W = laneCount<V>;
            std::vector<double> out ((size_t) (count * W)), tap ((size_t) (count * W));
            // The delayed samples have to be fetched before write, which overwrites the oldest
            // slots. The taps in between are given the frames as well, because a short tap such as
            // 3 reaches samples of this run that are not stored yet.
            d.read<V> (out.data(), count);

            // The weights are applied in the same order as in the scalar step. Floating-point sums
            // depend on order, so rearranging them could change the last bits.
            for (auto [distance, weight] : { std::pair { 3, 0.5 }, std::pair { 36, -0.25 }, std::pair { 0, 0.125 } })
            {
                d.tap<V> (distance, frames, tap.data(), count);

                for (size_t i = 0; i < out.size(); ++i)
                    out[i] += weight * tap[i];
            }

            d.write<V> (frames, count);
            std::copy (out.begin(), out.end(), frames);
        });

    const auto allpass = runCase<DelayingAllpassFilterS> (
        "DelayingAllpassFilterS",
        [] (DelayingAllpassFilterS& a) {
            a.setLength (41);
            a.setGain (0.6f);
        },
        [] (DelayingAllpassFilterS& a, double x, float) {
            a.processMono (x);
            return x;
        },
        [] (DelayingAllpassFilterS& a, double* frames, const float*, int count, auto lanes) { a.process<decltype (lanes)> (frames, count); });

    const auto modulated = runCase<ModDelayingAllpassFilterS> (
        "ModDelayingAllpassFilterS",
        [] (ModDelayingAllpassFilterS& a) {
            a.setLength (61, 40);
            a.setGain (0.75f);
        },
        [] (ModDelayingAllpassFilterS& a, double x, float m) {
            a.processMono (x, m);
            return x;
        },
        [] (ModDelayingAllpassFilterS& a, double* frames, const float* m, int count, auto lanes) { a.process<decltype (lanes)> (frames, m, count); });

    const auto filter = [] (OnePoleV2& f) {
        f.setSampleRate (48000.0f);
        // The initial outputs take effect through clear, so they are set first. Both are equal
        // because the scalar path runs the right channel through a mono filter of its own, which
        // must start from the same value as the right lane.
        f.setInitialOutputs (0.25, 0.25);
        f.clear();
        f.setCutoff (700.0f);
        f.update();
    };

    // Both passes go through one filter and share its state, so the high-pass of a frame has to
    // follow its low-pass before the next frame begins. Running one pass over the whole block
    // first would give other results.
    const auto onePole = runCase<OnePoleV2> (
        "OnePoleV2 low-pass then high-pass, a frame at a time and running", filter,
        [] (OnePoleV2& f, double x, float) { return f.highPassMono (f.lowPassMono (x)); },
        [] (OnePoleV2& f, double* frames, const float*, int count, auto lanes) {
            using V = decltype (lanes);
            constexpr int W = laneCount<V>;

            for (int n = 0; n < count; n += 2)
            {
                LaneAccess::store (frames + n * W, f.highPass (f.lowPass (LaneAccess::load<V> (frames + n * W))));

                if (n + 1 < count)
                {
                    // Even frames use the filter directly and odd ones this running copy. Its
                    // state has to be back in the filter when the scope ends, because the next
                    // even frame continues from there.
                    OnePole::Running<V> running (f);
                    const V x = LaneAccess::load<V> (frames + (n + 1) * W);
                    LaneAccess::store (frames + (n + 1) * W, running.highPass (running.lowPass (x)));
                }
            }
        });

    const auto onePoleRun = runCase<OnePoleV2> (
        "OnePoleV2 over a run", filter, [] (OnePoleV2& f, double x, float) { return f.lowPassMono (x); },
        [] (OnePoleV2& f, double* frames, const float*, int count, auto lanes) { f.lowPass<decltype (lanes)> (frames, count); });

    EXPECT_EQ (runMismatches (line, left, right), 0) << line.name;
    EXPECT_EQ (runMismatches (allpass, left, right), 0) << allpass.name;
    EXPECT_EQ (runMismatches (modulated, left, right), 0) << modulated.name;
    EXPECT_EQ (runMismatches (onePole, left, right), 0) << onePole.name;
    EXPECT_EQ (runMismatches (onePoleRun, left, right), 0) << onePoleRun.name;
}
} // namespace
