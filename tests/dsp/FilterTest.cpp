/*
 * Checks the filters in two ways: by their frequency response and by exact output bits. The
 * response tests send an impulse through a fresh filter and measure the level at one frequency.
 * The bit tests run two filters on the same input, one by plain steps and one through a running
 * form that borrows the filter's history and hands it back when its scope ends. The biquad and
 * one-pole tests at the end add setters, clamping, initial state and channel separation.
 */
#include "../BitsOf.h"
#include "../TestNames.h"
#include "SignalTools.h"
#include "dsp/BiquadFilter.h"
#include "dsp/CrossHigh10k.h"
#include "dsp/CrossLow10k.h"
#include "dsp/LP4k2_6P.h"
#include "dsp/OnePole.h"
#include "dsp/OnePoleV2.h"
#include "dsp/SpringLowpassFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using SignalTools::impulseResponse;
using SignalTools::magnitudeDb;

// Sets nothing but the rate, so it suits filters whose corner comes from a coefficient table. The
// filter is built anew on each call and starts from silence.
template <typename Filter>
double responseDb (float rate, double hz)
{
    Filter filter;
    filter.setSampleRate (rate);
    const auto response = impulseResponse (filter, 16384);
    const double db = magnitudeDb (response, rate, hz);

    // A NaN fails any comparison without saying why, so the response is written out under the
    // filter's type name before the caller's check fails.
    if (std::isnan (db))
        SignalTools::writeForInspection (juce::String ("fail-") + typeid (Filter).name(), response);

    return db;
}

TEST (TableFilters, CrossoversAndLowPassHitTheirNamedPoints)
{
    EXPECT_NEAR (responseDb<CrossHigh10k> (44100.0f, 10000.0), -3.0, 0.05);
    EXPECT_NEAR (responseDb<CrossHigh10k> (44100.0f, 4000.0), -37.6, 0.1);
    EXPECT_NEAR (responseDb<CrossLow10k> (44100.0f, 10000.0), -3.0, 0.05);
    EXPECT_NEAR (responseDb<CrossLow10k> (44100.0f, 8000.0), -0.4, 0.05);
    EXPECT_NEAR (responseDb<LP4k2_6P> (48000.0f, 4200.0), -3.0, 0.05);
    // The level drops 48 dB from 4200 to 8000 Hz, less than an octave, and the tolerance is wider
    // to suit so steep a slope.
    EXPECT_NEAR (responseDb<LP4k2_6P> (48000.0f, 8000.0), -51.0, 0.5);
}

struct CornerCase
{
    float rate;
    // A table set fixes its corner as a fraction of the rate, so a set used away from its own rate
    // moves it. At 32000 Hz both corners are 4/3 of the named ones: 13333 instead of 10000 Hz, and
    // 5600 instead of 4200 Hz.
    double crossoverCorner, lowPassCorner;
};

class TableFilterCorners : public testing::TestWithParam<CornerCase>
{};

TEST_P (TableFilterCorners, EachBandPutsItsCornerWhereItShould)
{
    const auto c = GetParam();
    EXPECT_NEAR (responseDb<CrossHigh10k> (c.rate, c.crossoverCorner), -3.0, 0.1) << c.rate;
    EXPECT_NEAR (responseDb<CrossLow10k> (c.rate, c.crossoverCorner), -3.0, 0.1) << c.rate;
    EXPECT_NEAR (responseDb<LP4k2_6P> (c.rate, c.lowPassCorner), -3.0, 0.1) << c.rate;

    // The complementary pair passes its own band.
    EXPECT_NEAR (responseDb<CrossLow10k> (c.rate, 100.0), 0.0, 0.05) << c.rate;
    // The corner checks alone would not notice a wrong overall gain; a level of 0 dB deep in the
    // passband does that.
    EXPECT_NEAR (responseDb<LP4k2_6P> (c.rate, 100.0), 0.0, 0.05) << c.rate;
}

// The 23025-34050 Hz sets put the corner at 4/3 of the named one when run at 32000 Hz.
// clang-format off
INSTANTIATE_TEST_SUITE_P (TypicalRates, TableFilterCorners, testing::Values (
    CornerCase { 22050.0f, 10000.0, 4200.0 }, CornerCase { 32000.0f, 40000.0 / 3.0, 5600.0 },
    CornerCase { 44100.0f, 10000.0, 4200.0 }, CornerCase { 48000.0f, 10000.0, 4200.0 },
    CornerCase { 88200.0f, 10000.0, 4200.0 }, CornerCase { 96000.0f, 10000.0, 4200.0 },
    CornerCase { 176400.0f, 10000.0, 4200.0 }, CornerCase { 192000.0f, 10000.0, 4200.0 }),
    [] (const testing::TestParamInfo<CornerCase>& caseInfo)
    { return TestNames::testName ("Rate " + TestNames::number (caseInfo.param.rate)); });
// clang-format on

TEST (TableFilters, BandEdgesSelectTheSetAbove)
{
    // Finds the set by address, not by value, so getCoefficients has to return a reference into
    // the table. A copy would give -1 even with equal numbers.
    const auto setOf = [] (float rate) {
        CrossHigh10k filter;
        filter.setSampleRate (rate);
        const auto& c = filter.getCoefficients();

        for (size_t i = 0; i < CrossHigh10k::coefficientTable.size(); ++i)
            if (&CrossHigh10k::coefficientTable[i] == &c)
                return (int) i;

        return -1;
    };

    EXPECT_EQ (setOf (96000.0f), 5);
    EXPECT_EQ (setOf (136199.0f), 5);
    // A band's lower edge belongs to the band: 136199 still takes set 5 and 136200 takes set 6.
    // 34050 likewise already takes set 2.
    EXPECT_EQ (setOf (136200.0f), 6);
    EXPECT_EQ (setOf (34050.0f), 2);
    EXPECT_EQ (setOf (23024.0f), 0);

    CrossLow10k fresh;
    // No rate has been set here, so this is the state a filter has straight after construction.
    EXPECT_EQ (&fresh.getCoefficients(), &CrossLow10k::coefficientTable[2]) << "constructed with the 44.1 kHz set";
}

TEST (TableFilters, TailsNeverTurnDenormal)
{
    LP4k2_6P filter;
    filter.setSampleRate (48000.0f);
    // At 48 kHz this is more than four seconds, long enough for the tail to sink to its floor.
    auto response = impulseResponse (filter, 200000);

    for (auto s : response)
        ASSERT_FALSE (std::fpclassify (s) == FP_SUBNORMAL);

    // What is left circles at the size of the rounding step of 1e-20, far from denormals.
    EXPECT_LT (std::abs (response.back()), 1.0e-30);
}

template <typename V>
double laneOf (const V& v, int c)
{
    // Reads the vector as consecutive doubles, so c must stay below the lane count of V. A plain
    // double has just lane 0.
    return reinterpret_cast<const double*> (&v)[c];
}

/** Runs stretches of noise through a filter a step at a time and through
    another in RunningInMemory stretches of the given lengths, each stretch's history
    handed back before the next; both must give the same bits, and so must a step of
    each afterwards. */
template <typename Filter, typename V>
void expectRingGivesTheBitsOfTheSteps (float rate)
{
    constexpr int W = laneCount<V>;
    Filter stepped, ringed;
    stepped.setSampleRate (rate);
    ringed.setSampleRate (rate);

    std::mt19937 random (5);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // Counts on across all stretches, so a failure message gives the position in the whole run.
    int sample = 0;

    // Lengths of 1 to 3 end while older history is still in use, and 64 and 300 run long enough to
    // replace it. The second 1 comes right after a longer stretch.
    for (int stretch : { 1, 2, 3, 7, 1, 64, 5, 300 })
    {
        // Frames lie one after another with W values each, so frame n starts at n * W.
        std::vector<double> input ((size_t) (stretch * W));

        for (auto& x : input)
            x = noise (random);

        {
            // The inner scope matters: running has to be destroyed, and its history back in
            // ringed, before the step on ringed below.
            typename Filter::template RunningInMemory<V> running (ringed);

            for (int n = 0; n < stretch; ++n, ++sample)
            {
                const V expected = stepped.template step<V> (LaneAccess::load<V> (input.data() + n * W));
                const V got = running.step (LaneAccess::load<V> (input.data() + n * W));

                for (int c = 0; c < W; ++c)
                    ASSERT_EQ (laneOf (got, c), laneOf (expected, c)) << typeid (Filter).name() << ", " << W << " lanes, sample " << sample << ", lane " << c;
            }
        }

        // Stepping both filters directly shows whether the history came back whole. The probe
        // advances both alike, so they still agree when the next stretch starts.
        const V probe = LaneAccess::splat<V> (0.125);
        const V expected = stepped.template step<V> (probe);
        const V got = ringed.template step<V> (probe);

        for (int c = 0; c < W; ++c)
            ASSERT_EQ (laneOf (got, c), laneOf (expected, c)) << typeid (Filter).name() << " after a stretch of " << stretch;
    }
}

TEST (TableFilters, RingedHistoryGivesTheBitsOfTheSteps)
{
    // The three rates choose different coefficient sets, and the types used for V change the
    // number of lanes.
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        expectRingGivesTheBitsOfTheSteps<CrossHigh10k, double> (rate);
        expectRingGivesTheBitsOfTheSteps<CrossHigh10k, Lanes4> (rate);
        expectRingGivesTheBitsOfTheSteps<LP4k2_6P, Lanes> (rate);
        expectRingGivesTheBitsOfTheSteps<LP4k2_6P, Lanes4> (rate);
        expectRingGivesTheBitsOfTheSteps<SpringLowpassFilter, double> (rate);
        expectRingGivesTheBitsOfTheSteps<SpringLowpassFilter, Lanes> (rate);
    }
}

/** A zero-stuffed input (one sample in `period` drawn, the rest zero; the drawn ones
    include zeros of both signs and a value far under the flush) through a filter a
    step at a time, and through another in stretches that take turns between the
    stuffed form and plain steps, so that each form starts from the history the other
    handed back. Now and then both rest while the count moves on, as a model at rest
    does, so the history no longer fits the count: the stuffed form is taken where
    holdsStuffedInput says it may be, RunningInMemory otherwise, as the spring does.
    Every output must be the same bits. */
template <typename Filter, typename V>
void expectStuffedGivesTheBitsOfTheSteps (float rate, int period)
{
    constexpr int W = laneCount<V>;
    Filter stepped, stuffed;
    stepped.setSampleRate (rate);
    stuffed.setSampleRate (rate);

    std::mt19937 random (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    // Zeros of both signs and tiny values are where a shortcut for zero input could differ from
    // the full calculation.
    const double drawnSpecially[] = { 0.0, -0.0, 1.0e-300, -1.0e-30 };
    // age is the position within the period, and 0 marks a drawn sample. Starting at 3 puts zeros
    // first: with a period of 11 eight of them pass before the first drawn one.
    int age = 3 % period, drawn = 0, sample = 0, stuffedRuns = 0, ringRuns = 0;

    // Each call makes one frame and moves age on. Every seventh drawn value is special: numbers 3,
    // 10, 17 and 24 take the four entries in turn, and 31 starts again with the first.
    const auto nextInput = [&] {
        double lanes[4] = {};

        if (age == 0)
            for (int c = 0; c < W; ++c, ++drawn)
                lanes[c] = drawn % 7 == 3 ? drawnSpecially[(drawn / 7) % 4] : noise (random);

        // Wraps to 0 after period - 1, so exactly one frame in each period is drawn.
        age = age + 1 < period ? age + 1 : 0;
        return LaneAccess::load<V> (lanes);
    };

    // Compares bit patterns, because == would accept 0.0 for -0.0 and would reject two equal NaNs.
    const auto expectSame = [&] (V got, V expected, const char* form) {
        for (int c = 0; c < W; ++c)
            ASSERT_EQ (bitsOf (laneOf (got, c)), bitsOf (laneOf (expected, c)))
                << typeid (Filter).name() << ", period " << period << ", " << W << " lanes, " << form << " at sample " << sample << ", lane " << c;
    };

    // Takes either running form. The input is drawn once and given to both filters, since a second
    // call to nextInput would move the count on.
    const auto runStretch = [&] (auto& running, int stretch, const char* form) {
        for (int n = 0; n < stretch; ++n, ++sample)
        {
            const V x = nextInput();
            expectSame (running.step (x), stepped.template step<V> (x), form);
        }
    };

    int rest = 0;

    // Stretches tied to the period end on the same position they began at, or one past it with 3 *
    // period + 1, while the others stop anywhere within it.
    for (int stretch : { 1, 2, period, 3 * period + 1, 1, 64, 5, 300, 2, 3 * period, 1, 40 })
    {
        // The stuffed form relies on the zeros lying where age says they are, so the filter is
        // asked first whether its history fits.
        if (stuffed.template holdsStuffedInput<V> (age))
        {
            // Built before the first input is drawn, so age is the position of the frame that
            // comes next.
            typename Filter::template RunningStuffed<V> running (stuffed, period, age);
            runStretch (running, stretch, "stuffed");
            ++stuffedRuns;
        }
        else
        {
            typename Filter::template RunningInMemory<V> running (stuffed);
            runStretch (running, stretch, "ringed, after a rest");
            ++ringRuns;
        }

        // By now the running form has handed its history back. As many plain steps follow, so the
        // next stretch starts from a history written by steps.
        for (int n = 0; n < stretch; ++n, ++sample)
        {
            const V x = nextInput();
            expectSame (stuffed.template step<V> (x), stepped.template step<V> (x), "stepped after it");
        }

        // A rest: the count moves on by a few samples that neither filter takes.
        rest = (rest + 3) % 5;
        // The rests are 3, 1, 4, 2 and 0 samples and then repeat. Neither filter is stepped, so
        // the two stay equal while the count jumps past what their history holds; with 0 it does
        // not jump.
        age = (age + rest) % period;
    }

    // Both branches must have been taken, or the loop would have passed without trying one of the
    // forms.
    EXPECT_GT (stuffedRuns, 0);
    EXPECT_GT (ringRuns, 0) << "no rest left a history the stuffed form may not start from";
}

TEST (TableFilters, StuffedInputGivesTheBitsOfTheSteps)
{
    // The spring's raised rates: twice 48 kHz in elevenths, and the decimation's longer
    // periods at the highest rates.
    for (float rate : { 48000.0f, 96000.0f })
    {
        // The periods stand in for different stuffing factors: 22 leaves more zeros between drawn
        // samples than 7, so more of the history is zero when the next one arrives.
        expectStuffedGivesTheBitsOfTheSteps<LP4k2_6P, Lanes> (rate, 11);
        expectStuffedGivesTheBitsOfTheSteps<LP4k2_6P, Lanes4> (rate, 7);
        expectStuffedGivesTheBitsOfTheSteps<SpringLowpassFilter, double> (rate, 22);
        expectStuffedGivesTheBitsOfTheSteps<SpringLowpassFilter, Lanes4> (rate, 11);
    }
}

//==============================================================================
struct BiquadCase
{
    // A plain int, so that the table can also hold 7 and -1, which name no filter type.
    int type;
    float gainDb;
    double probeHz; // measured at 1 kHz corners unless stated
    // Negative infinity stands for a null, which no measurement reaches exactly.
    double expectedDb;
    const char* what;
};

class BiquadResponse : public testing::TestWithParam<BiquadCase>
{};

TEST_P (BiquadResponse, MeasuresAsDesignedAtItsCorner)
{
    const auto c = GetParam();
    BiquadFilter filter;
    filter.setSampleRate (48000.0f);
    filter.setType (c.type);
    filter.setFrequency (1000.0f);
    // This is 1 / sqrt(2), which puts the low-pass and high-pass at -3.01 dB at their corner. The
    // shelves reach half their gain in dB there, such as -3 of -6.
    filter.setQ (0.70710678f);
    filter.setGainDb (c.gainDb);
    filter.update();

    const auto db = magnitudeDb (impulseResponse (filter, 48000), 48000.0, c.probeHz);

    // The distance from a finite level to infinity is infinite, so EXPECT_NEAR could not pass;
    // anything below -60 dB counts as the null.
    if (std::isinf (c.expectedDb))
        EXPECT_LT (db, -60.0) << c.what;
    else
        EXPECT_NEAR (db, c.expectedDb, 0.05) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (SevenTypes, BiquadResponse, testing::Values (
    BiquadCase { BiquadFilter::lowPass, 0.0f, 1000.0, -3.01, "low-pass at the corner" },
    BiquadCase { BiquadFilter::lowPass, 0.0f, 20.0, 0.0, "low-pass passband" },
    BiquadCase { BiquadFilter::highPass, 0.0f, 1000.0, -3.01, "high-pass at the corner" },
    BiquadCase { BiquadFilter::highPass, 0.0f, 20000.0, 0.0, "high-pass passband" },
    BiquadCase { BiquadFilter::bandPass, 0.0f, 1000.0, 0.0, "band-pass peak is 0 dB" },
    BiquadCase { BiquadFilter::notch, 0.0f, 1000.0, -INFINITY, "notch at the centre" },
    BiquadCase { BiquadFilter::peaking, 6.0f, 1000.0, 6.0, "peaking at the centre" },
    BiquadCase { BiquadFilter::lowShelf, -6.0f, 1000.0, -3.0, "low shelf at the corner" },
    BiquadCase { BiquadFilter::lowShelf, -6.0f, 10.0, -6.0, "low shelf plateau" },
    BiquadCase { BiquadFilter::highShelf, 6.0f, 1000.0, 3.0, "high shelf at the corner" },
    BiquadCase { BiquadFilter::highShelf, 6.0f, 23900.0, 6.0, "high shelf plateau" },
    BiquadCase { BiquadFilter::highShelf, 30.0f, 23900.0, 20.0, "gain clamped to 20 dB" },
    BiquadCase { BiquadFilter::highShelf, -30.0f, 23900.0, -20.0, "gain clamped to -20 dB" },
    BiquadCase { 7, 6.0f, 5000.0, 0.0, "unknown type passes through" },
    BiquadCase { -1, 6.0f, 100.0, 0.0, "negative type passes through" }),
    [] (const testing::TestParamInfo<BiquadCase>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

TEST (BiquadFilter, UnknownTypeIsAnExactPassThroughAndClearForgets)
{
    BiquadFilter filter;
    filter.setType (42);
    filter.update();

    // Exact equality, since a pass-through must not even round. 3.5 also shows that values above
    // full scale are not clipped.
    for (double x : { 0.25, -1.0, 3.5 })
    {
        double s = x;
        filter.processMono (s);
        EXPECT_EQ (s, x);
    }

    filter.setHighShelf (3000.0f, 0.7f, 30.0f);
    EXPECT_EQ (filter.getType(), BiquadFilter::highShelf);
    // setHighShelf sets type and values in one call, and the gain of 30 already reads back as 20
    // without an update.
    EXPECT_EQ (filter.getGainDb(), 20.0f);
}

//==============================================================================
TEST (OnePole, NeverUpdatedIsSilentButTheV2PassesThrough)
{
    // Neither filter gets a rate, a cutoff or an update, so this is purely their constructed
    // state: one swallows the signal and the other leaves it alone.
    OnePole plain;
    OnePoleV2 v2;
    double a = 0.7, b = 0.7, r = -0.3;
    plain.processMono (a);
    v2.processStereo (b, r);
    EXPECT_EQ (a, 0.0);
    EXPECT_EQ (b, 0.7);
    EXPECT_EQ (r, -0.3);
}

TEST (OnePole, PoleFollowsTheCutoffAndDcGainIsUnity)
{
    OnePoleV2 filter;
    filter.setSampleRate (48000.0f);
    filter.setCutoff (1000.0f);
    filter.update();

    // The pole is exp(-2 pi * cutoff / rate), here about 0.877.
    const double p = std::exp (-juce::MathConstants<double>::twoPi * 1000.0 / 48000.0);
    const auto response = impulseResponse (filter, 2000);
    // With y = (1 - p) * x + p * y the impulse gives 1 - p, about 0.123, and each later sample is
    // p times the one before. These sum to 1, the 0 dB checked last; after 2000 samples the rest
    // is negligible.
    EXPECT_NEAR (response[0], 1.0 - p, 1.0e-15);
    EXPECT_NEAR (response[1] / response[0], p, 1.0e-12);
    EXPECT_NEAR (magnitudeDb (response, 48000.0, 0.0), 0.0, 1.0e-6);
}

TEST (OnePole, HighPassOfAConstantDecaysToZero)
{
    OnePole filter;
    filter.setSampleRate (44100.0f);
    filter.setCutoff (40.0f);
    filter.update();

    // The first low-pass output is 1 - p, about 0.0057 at 40 Hz, and taking it from the input
    // leaves about 0.994, just above the limit below.
    double first = filter.highPassMono (1.0);
    double last = first;
    for (int i = 0; i < 44100; ++i)
        last = filter.highPassMono (1.0);

    EXPECT_GT (first, 0.99);
    EXPECT_LT (std::abs (last), 1.0e-6);

    // Stereo keeps the channels apart.
    double l = 1.0, rr = 0.0;
    // The same filter goes on after the mono run, so a zero on the right also shows that the mono
    // calls left that channel's state alone.
    filter.highPassStereo (l, rr);
    EXPECT_EQ (rr, 0.0);
}

TEST (OnePoleV2, ClearRestoresTheInitialOutputs)
{
    OnePoleV2 filter;
    filter.setSampleRate (44100.0f);
    filter.setCutoff (100.0f);
    filter.update();
    // Must come before clear, which is what loads these values into the running state.
    filter.setInitialOutputs (0.5, -0.5);
    filter.clear();

    double l = 0.0, r = 0.0;
    filter.processStereo (l, r);
    // With zero input one step scales the start by the pole, about 0.986 at 100 Hz, so 0.5 becomes
    // about 0.493 and the right side mirrors it.
    EXPECT_GT (l, 0.49);
    EXPECT_LT (r, -0.49);
}
} // namespace
