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
    EXPECT_NEAR (SignalTools::energy (impulseResponse (allpass, 37 * 400)), 1.0, 1.0e-9);
}

TEST (DelayingAllpassFilterS, GainZeroIsAPureDelay)
{
    DelayingAllpassFilterS allpass;
    allpass.setLength (7);
    const auto response = impulseResponse (allpass, 8);
    EXPECT_EQ (response[7], 1.0);
    EXPECT_EQ (SignalTools::energy (response), 1.0);
}

std::vector<double> modulatedResponse (float modulation, int numSamples = 40)
{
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
// A model running both channels through one network relies on each lane of a
// block's lane step giving exactly the bits of its scalar path on that channel.

struct LaneCase
{
    const char* name;

    /** Runs the block over both inputs as lanes and as two scalar copies; returns how
        many samples differ. */
    std::function<int (const std::vector<double>& left, const std::vector<double>& right)> mismatches;
};

template <typename Block>
LaneCase laneCase (const char* name,
                   std::function<void (Block&)> setup,
                   std::function<void (Block&, double&, float)> scalarStep,
                   std::function<void (Block&, Lanes&, float)> laneStep)
{
    return { name, [=] (const std::vector<double>& left, const std::vector<double>& right) {
                Block leftCopy, rightCopy, both;
                setup (leftCopy);
                setup (rightCopy);
                setup (both);
                int differing = 0;

                for (size_t i = 0; i < left.size(); ++i)
                {
                    const auto m = (float) (0.5 + 0.5 * std::sin (0.013 * (double) i));
                    double l = left[i], r = right[i];
                    scalarStep (leftCopy, l, m);
                    scalarStep (rightCopy, r, m);
                    Lanes frame { left[i], right[i] };
                    laneStep (both, frame, m);
                    differing += (frame[0] != l) + (frame[1] != r);
                }

                return differing;
            } };
}

TEST (Lanes, EachLaneGivesTheBitsOfTheScalarPath)
{
    std::mt19937 generator (77);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> left (3000), right (3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (generator);
        right[i] = i % 3 == 0 ? 0.0 : noise (generator);
    }

    const auto filter = [] (OnePoleV2& f) {
        f.setSampleRate (48000.0f);
        f.setInitialOutputs (0.25, 0.25);
        f.clear();
        f.setCutoff (700.0f);
        f.update();
    };

    const std::vector<LaneCase> cases {
        laneCase<DelayLineS> (
            "DelayLineS and its taps", [] (DelayLineS& d) { d.setLength (37); },
            [] (DelayLineS& d, double& x, float) { d.processMono (x); x += 0.5 * d.tap (3) - 0.25 * d.tap (36); },
            [] (DelayLineS& d, Lanes& x, float) { d.processLanes (x); x += 0.5 * d.tapLanes (3) - 0.25 * d.tapLanes (36); }),
        laneCase<DelayingAllpassFilterS> (
            "DelayingAllpassFilterS",
            [] (DelayingAllpassFilterS& a) {
                a.setLength (23);
                a.setGain (0.6f);
            },
            [] (DelayingAllpassFilterS& a, double& x, float) { a.processMono (x); },
            [] (DelayingAllpassFilterS& a, Lanes& x, float) { a.processLanes (x); }),
        laneCase<ModDelayingAllpassFilterS> (
            "ModDelayingAllpassFilterS",
            [] (ModDelayingAllpassFilterS& a) {
                a.setLength (61, 40);
                a.setGain (0.75f);
            },
            [] (ModDelayingAllpassFilterS& a, double& x, float m) { a.processMono (x, m); },
            [] (ModDelayingAllpassFilterS& a, Lanes& x, float m) { a.processLanes (x, m); }),
        laneCase<OnePoleV2> (
            "OnePoleV2 low-pass then high-pass", filter,
            [] (OnePoleV2& f, double& x, float) { x = f.highPassMono (f.lowPassMono (x)); },
            [] (OnePoleV2& f, Lanes& x, float) { x = f.highPassLanes (f.lowPassLanes (x)); }),
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.mismatches (left, right), 0) << c.name;
}
} // namespace
