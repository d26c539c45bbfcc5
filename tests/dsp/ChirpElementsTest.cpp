/*
 * Checks the parts of the chirp signal path one by one, mostly by feeding a single impulse and
 * comparing the response with a formula, an exact sample position or a level in dB. The delay
 * line, allpass cascade, equaliser and fractional delay are checked in the time domain, the
 * low-pass filters by their magnitude at chosen frequencies. Setters come first, followed by
 * update() or clear() where the element is given one, and only then the impulse. Exact comparisons
 * are used where the result must match to the bit, tolerances where rounding enters.
 */
#include "../TestNames.h"
#include "SignalTools.h"
#include "dsp/ChirpDelayLine.h"
#include "dsp/ChirpDownSampleFilter.h"
#include "dsp/ChirpEq.h"
#include "dsp/ChirpFractionalDelay.h"
#include "dsp/ChirpHighDS.h"
#include "dsp/ChirpLowDS.h"
#include "dsp/SpringLowpassFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using SignalTools::impulseResponse;
using SignalTools::magnitudeDb;

/** A recognisable noise table: entry i holds i / 65536. */
const float* rampTable()
{
    // The table is built on the first call and lives until the program ends, so the pointer handed
    // to a delay line stays valid. Dividing by a power of two keeps every entry exact in a float.
    static const auto table = [] {
        std::vector<float> t (65536);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) i / 65536.0f;
        return t;
    }();
    return table.data();
}

TEST (ChirpDelayLine, LengthSplitsIntoMainEchoAndRipple)
{
    auto line = std::make_unique<ChirpDelayLine>();
    // The total cannot be found by adding the parts: 2039 + 521 + 5 is 2565, while getLength()
    // returns the 2557 that was asked for.
    line->setLength (2557, 5.069f);
    EXPECT_EQ (line->getLength(), 2557);
    EXPECT_EQ (line->getEchoDelay(), 521);
    EXPECT_EQ (line->getRippleDelay(), 5);
    EXPECT_EQ (line->getMainDelay(), 2039);
}

TEST (ChirpDelayLine, NoiseWalkRestartsAfterTheStartIndex)
{
    // Each pair holds the start index and the index after one sample. The walk steps on before the
    // check, so 10 becomes 11, and 65535, the last entry of the table, wraps to 0.
    for (auto [start, first] : { std::pair { 65535, 0 }, std::pair { 10, 11 } })
    {
        auto line = std::make_unique<ChirpDelayLine>();
        line->setNoiseTable (rampTable(), start);
        line->setLength (100, 5.0f);
        line->clear();
        EXPECT_EQ (line->getNoiseIndex(), start);

        double s = 0.0;
        line->processMono (s);
        EXPECT_EQ (line->getNoiseIndex(), first) << start;
    }
}

TEST (ChirpDelayLine, WithoutModulationOrEchoesItIsAPlainDelay)
{
    auto line = std::make_unique<ChirpDelayLine>();
    line->setNoiseTable (rampTable(), 0);
    line->setLength (2557, 5.069f);
    // With every depth and gain at zero nothing may scale or smear the signal, so the impulse has
    // to come out once, at sample 2557, as exactly 1.
    line->setNoiseDepth (0.0f);
    line->setLfoDepth (0.0f);
    line->setEchoGain (0.0f);
    line->setRippleGain (0.0f);
    line->clear();

    const auto response = impulseResponse (*line, 2600);
    for (int i = 0; i < 2600; ++i)
        ASSERT_EQ (response[(size_t) i], i == 2557 ? 1.0 : 0.0) << i;
}

TEST (ChirpDelayLine, EchoTapsLeavePreEchoesBehindTheMainDelay)
{
    auto line = std::make_unique<ChirpDelayLine>();
    line->setNoiseTable (rampTable(), 0);
    line->setLength (1000, 5.0f);
    line->setNoiseDepth (0.0f);
    line->setEchoGain (0.5f);
    line->setRippleGain (0.25f);
    line->clear();

    // The echoes are written into the line behind the first tap: an impulse reaches
    // the read point once directly and once more from each written-back echo.
    const auto response = impulseResponse (*line, 1200);
    EXPECT_EQ (response[1000], 1.0);
    // The direct arrival at sample 1000 is counted too, so at least two non-zero samples means at
    // least one echo.
    int nonZero = 0;
    for (auto s : response)
        nonZero += s != 0.0 ? 1 : 0;
    EXPECT_GE (nonZero, 2);
}

TEST (ChirpCascade, OneStageIsExactlyOneAllpassSection)
{
    ChirpHighDS cascade;
    cascade.setStages (1.0f);
    cascade.setCoefficient (0.6f);
    // The coefficient is passed as a float, so the expected values start from the same rounded
    // number. A double 0.6 would differ by about 2e-8, far more than EXPECT_DOUBLE_EQ accepts.
    const double a = (double) 0.6f;

    // These are the first samples of y[n] = a x[n] + x[n-1] - a y[n-1]. For a = 0.6 they are about
    // 0.6, 0.64, -0.384 and 0.2304.
    const auto response = impulseResponse (cascade, 5);
    EXPECT_DOUBLE_EQ (response[0], a);
    EXPECT_DOUBLE_EQ (response[1], 1.0 - a * a);
    EXPECT_DOUBLE_EQ (response[2], -a * (1.0 - a * a));
    EXPECT_DOUBLE_EQ (response[3], a * a * (1.0 - a * a));
}

TEST (ChirpCascade, StagesAreCutToTheLimit)
{
    ChirpHighDS high;
    ChirpLowDS low;
    high.setStages (250.0f);
    low.setStages (250.0f);
    EXPECT_EQ (high.getStages(), 100);
    EXPECT_EQ (low.getStages(), 110);
    // A fractional stage count is cut down, not rounded: 37.9 gives 37.
    high.setStages (37.9f);
    EXPECT_EQ (high.getStages(), 37);
}

TEST (ChirpCascade, HundredStagesKeepEnergyAndDelayByTheirGroupDelay)
{
    ChirpLowDS cascade;
    cascade.setStages (100.0f);
    cascade.setCoefficient (0.7f);
    const auto response = impulseResponse (cascade, 20000);
    // An allpass passes every frequency at full level, so the squares of its impulse response add
    // up to 1, however many stages there are.
    EXPECT_NEAR (SignalTools::energy (response), 1.0, 1.0e-9);

    // Low frequencies are delayed by N (1 - a) / (1 + a) samples: the centre of the
    // response to a slow step sits there.
    double weighted = 0.0, sum = 0.0;
    // The sum of n h[n] divided by the sum of h[n] is the group delay at 0 Hz. For 100 stages and
    // a = 0.7 that is 100 * 0.3 / 1.7, about 17.65 samples.
    for (size_t i = 0; i < response.size(); ++i)
    {
        weighted += (double) i * response[i];
        sum += response[i];
    }
    EXPECT_NEAR (weighted / sum, 100.0 * 0.3 / 1.7, 0.01);
}

TEST (ChirpCascade, ABlockGivesTheSameBitsAsOneSampleAtATime)
{
    // Every remainder of the sections run side by side, blocks shorter than that
    // group, and blocks that follow single samples and each other.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (int stages : { 1, 2, 3, 9, 10, 12, 16, 17, 100 })
    {
        // The first cascade runs sample by sample and is the reference; the other two get the same
        // input in blocks. None is cleared between blocks, so wrong state left by one block also
        // shows in those after it.
        ChirpHighDS one, block, monoBlock;

        for (auto* c : { &one, &block, &monoBlock })
        {
            c->setStages ((float) stages);
            c->setCoefficient (-0.85f);
        }

        for (int count : { 1, 3, 7, 8, 9, 128, 5, 256 })
        {
            std::vector<double> left (256), right (256);

            for (int n = 0; n < count; ++n)
            {
                left[(size_t) n] = noise (random);
                right[(size_t) n] = noise (random);
            }

            // The block calls overwrite their buffers, so the reference needs its own copy of the
            // input, taken before they run.
            auto expectedLeft = left, expectedRight = right;

            for (int n = 0; n < count; ++n)
                one.processStereo (expectedLeft[(size_t) n], expectedRight[(size_t) n]);

            // The mono cascade gets the left input, so it must match the reference's left output.
            auto mono = left;
            monoBlock.processMonoBlock (mono.data(), count);
            block.processStereoBlock (left.data(), right.data(), count);

            for (int n = 0; n < count; ++n)
            {
                ASSERT_EQ (left[(size_t) n], expectedLeft[(size_t) n]) << stages << " stages, block of " << count << ", sample " << n;
                ASSERT_EQ (right[(size_t) n], expectedRight[(size_t) n]) << stages << " stages, block of " << count << ", sample " << n;
                ASSERT_EQ (mono[(size_t) n], expectedLeft[(size_t) n]) << stages << " stages, mono block of " << count << ", sample " << n;
            }

            // A single sample in between carries on from where the block left off.
            double l = 0.25, r = -0.5, el = l, er = r;
            double m = l;
            one.processStereo (el, er);
            block.processStereo (l, r);
            monoBlock.processMono (m);
            ASSERT_EQ (l, el) << stages << " stages after a block of " << count;
            ASSERT_EQ (r, er);
            ASSERT_EQ (m, el) << stages << " stages after a mono block of " << count;
        }
    }
}

TEST (ChirpEq, RunsAsALowPassBelow34050AndAsAResonatorAbove)
{
    ChirpEq eq;
    eq.setSampleRate (32000.0f);
    eq.setTransitionFrequency (4350.0f);
    eq.setPeakFrequency (135.0f);
    eq.setBandwidth (1500.0f);
    eq.update();
    EXPECT_TRUE (eq.isLowpassMode());

    const auto lowPass = impulseResponse (eq, 4);
    // In this mode the element is y[n] = (1 - p) x[n] + p y[n-1], with the bandwidth as its
    // cutoff. For 1500 Hz at 32000 Hz p is about 0.745, so the response starts near 0.255 and
    // shrinks by p with each sample.
    const double p = (double) std::exp (-(2.0f * 3.14159265f) * 1500.0f / 32000.0f);
    EXPECT_NEAR (lowPass[0], 1.0 - p, 1.0e-7);
    EXPECT_NEAR (lowPass[1] / lowPass[0], p, 1.0e-7);

    eq.setSampleRate (44100.0f);
    eq.setTransitionFrequency (4350.0f);
    eq.update();
    eq.clear();
    EXPECT_FALSE (eq.isLowpassMode());
    // The stretch is the sample rate over twice the transition frequency: 44100 / 8700 is about
    // 5.069.
    EXPECT_NEAR (eq.getStretch(), 5.069f, 1.0e-3f);
}

TEST (ChirpEq, StretchOfFiveIsAPlainFiveSampleResonator)
{
    ChirpEq eq;
    eq.setSampleRate (43500.0f);
    eq.setTransitionFrequency (4350.0f); // K = 5 exactly
    eq.setPeakFrequency (135.0f);
    eq.setBandwidth (1500.0f);
    eq.update();
    ASSERT_EQ (eq.getStretch(), 5.0f);
    // A delay of 4 plus an allpass with coefficient 0, which is a plain one-sample delay, makes
    // the 5 samples of a stage.
    EXPECT_EQ (eq.getStageDelay(), 4);
    EXPECT_EQ (eq.getAllpassCoefficient(), 0.0);

    // With no fractional part every stage is a plain 5-sample delay, so the element is
    // y[n] = g (x[n] - x[n-10]) - f1 y[n-5] - f2 y[n-10] on an ordinary time axis.
    constexpr float pi = 3.14159265f;
    // Worked out in float and widened only at the end: the tolerance of 1e-12 is far below float
    // rounding, so the coefficients must be rounded as the element rounds its own. R is about
    // 0.458 here.
    const float R = 1.0f - 1500.0f * pi * 5.0f / 43500.0f;
    const float theta = 135.0f * (2.0f * pi) * 5.0f / 43500.0f;
    const double f2 = (double) (R * R);
    const double f1 = (double) (std::cos (theta) * ((R * R + 1.0f) / (2.0f * R)) * (-2.0f * R));
    const double g = (double) ((1.0f - R * R) * 0.5f);

    const auto response = impulseResponse (eq, 200);
    std::vector<double> expected (200, 0.0);
    for (size_t n = 0; n < expected.size(); ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0, x10 = n == 10 ? 1.0 : 0.0;
        // The guards keep the recursion from reading before the start. The response opens with g,
        // about 0.395, stays at zero until sample 5 and is -f1 g there.
        expected[n] = g * (x - x10) - (n >= 5 ? f1 * expected[n - 5] : 0.0) - (n >= 10 ? f2 * expected[n - 10] : 0.0);
    }

    for (size_t n = 0; n < expected.size(); ++n)
        ASSERT_NEAR (response[n], expected[n], 1.0e-12) << n;
}

TEST (ChirpFractionalDelay, DesignMatchesTheCascadeAtTenKilohertz)
{
    auto delay = std::make_unique<ChirpFractionalDelay>();
    delay->setSampleRate (44100.0f);
    // The design comes to about 67.9456 samples, split into 67 whole ones and a fraction left to
    // the allpass.
    delay->design (100.0f, 2.0f, -0.5f, 10000.0f);
    EXPECT_EQ (delay->getDelaySamples(), 67);
    EXPECT_NEAR (delay->getFraction(), 0.9456, 1.0e-3);

    // The whole delay plus the allpass fraction: an impulse arrives after 67 samples
    // and the response then rings through the allpass.
    const auto response = impulseResponse (*delay, 80);
    for (int i = 0; i < 67; ++i)
        ASSERT_EQ (response[(size_t) i], 0.0);
    // The first sample out of a first-order allpass is the input times its coefficient, as in the
    // one-stage cascade above.
    EXPECT_NEAR (response[67], delay->getCoefficient(), 1.0e-15);
}

// A sample rate, the index of the coefficient set it must select, and the frequency where the
// response is 3 dB down. The coefficients are fixed numbers, so a set used away from its own rate
// moves its corner in proportion: set 1 has it at 5600 Hz for 32000 Hz, and at 5600 * 23025 /
// 32000, about 4029 Hz, for 23025 Hz.
struct BandCase
{
    float rate;
    size_t set;
    double cornerHz;
};

class DownSampleFilterBands : public testing::TestWithParam<BandCase>
{};

TEST_P (DownSampleFilterBands, FlatToTheCornerAndSteepAfterIt)
{
    const auto c = GetParam();

    SpringLowpassFilter output;
    output.setSampleRate (c.rate);
    // Compares addresses, not contents: the filter has to refer to the table entry itself, so a
    // copy with equal numbers would fail.
    EXPECT_EQ (&output.getCoefficients(), &ChirpDownSampleFilter::outputTable[c.set]);

    const auto response = impulseResponse (output, 1 << 16);

    // The probes are given for a 4200 Hz corner and scaled to the case's own, so each keeps its
    // place in the band: with a corner of 5600 Hz, 3000 becomes 4000 Hz.
    for (double hz : { 50.0, 500.0, 1000.0, 2000.0, 3000.0 })
        EXPECT_NEAR (magnitudeDb (response, c.rate, hz * c.cornerHz / 4200.0), 0.0, 0.3) << c.rate << " at " << hz;

    EXPECT_NEAR (magnitudeDb (response, c.rate, c.cornerHz), -3.0, 0.3) << c.rate;
    EXPECT_LT (magnitudeDb (response, c.rate, c.cornerHz * 1.25), -25.0) << c.rate;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (TypicalRates, DownSampleFilterBands, testing::Values (
    BandCase { 22050.0f, 0, 4200.0 }, BandCase { 23025.0f, 1, 5600.0 * 23025.0 / 32000.0 }, BandCase { 32000.0f, 1, 5600.0 },
    BandCase { 44100.0f, 2, 4200.0 }, BandCase { 48000.0f, 3, 4200.0 }, BandCase { 88200.0f, 4, 4200.0 },
    BandCase { 96000.0f, 5, 4200.0 }, BandCase { 176400.0f, 6, 4200.0 }, BandCase { 184200.0f, 7, 4200.0 * 184200.0 / 192000.0 },
    BandCase { 192000.0f, 7, 4200.0 }),
    [] (const testing::TestParamInfo<BandCase>& caseInfo)
    {
        // testName() turns the spaces into underscores, so the first case is called
        // "Rate_22050_set_0".
        return TestNames::testName ("Rate " + TestNames::number (caseInfo.param.rate) + " set "
                                    + std::to_string (caseInfo.param.set));
    });
// clang-format on

TEST (ChirpDownSampleFilter, PublishedHighRateSetsAreTheRoundingOfTheExactOnes)
{
    // Printed to 14 digits, the 192 kHz set carries nearly 4 dB of ripple; worked out
    // to full precision the same filter is flat. The sets agree to the printed digits.
    for (auto [set, exact] : { std::pair { (size_t) 6, &ChirpDownSampleFilter::fullPrecision176k },
                               std::pair { (size_t) 7, &ChirpDownSampleFilter::fullPrecision192k } })
        for (size_t i = 0; i < 10; ++i)
            EXPECT_NEAR (ChirpDownSampleFilter::publishedTable[set].d[i], exact->d[i], std::abs (exact->d[i]) * 1.0e-12) << i;

    // Runs one table through the filter at 192 kHz, where set 7 applies, and returns the gain at
    // 50 Hz and at 1500 Hz. Both tables go through the same code, so a difference between the
    // results comes from the coefficients alone.
    const auto gainsAt = [] (const ChirpDownSampleFilter::Table& table) {
        struct Probe : SymmetricIirFilter<10>
        {
            explicit Probe (const Table& t) : SymmetricIirFilter<10> (t) {}
        } probe (table);
        probe.setSampleRate (192000.0f);
        const auto response = impulseResponse (probe, 1 << 17);
        return std::pair { magnitudeDb (response, 192000.0, 50.0), magnitudeDb (response, 192000.0, 1500.0) };
    };

    const auto [printedDc, printedPeak] = gainsAt (ChirpDownSampleFilter::publishedTable);
    EXPECT_NEAR (printedDc, -2.65, 0.05);
    EXPECT_GT (printedPeak, 3.0);

    const auto [exactDc, exactPeak] = gainsAt (ChirpDownSampleFilter::outputTable);
    EXPECT_NEAR (exactDc, 0.0, 0.01);
    EXPECT_NEAR (exactPeak, 0.0, 0.05);
}

TEST (ChirpDownSampleFilter, LoopSetAt22kStaysUnderTheReducedRate)
{
    ChirpDownSampleFilter loop;
    loop.setSampleRate (22050.0f);
    const auto response = impulseResponse (loop, 1 << 16);

    // The low sections run at 22050 / 3 = 7350 Hz: what lies above 3675 Hz folds back.
    EXPECT_NEAR (magnitudeDb (response, 22050.0, 1000.0), 0.0, 0.05);
    // This line and the next bracket the -3 dB point between 3480 and 3540 Hz. Further up, 4200 Hz
    // would fold to 7350 - 4200 = 3150 Hz, inside the band that is kept, which is why it has to be
    // 35 dB down.
    EXPECT_GT (magnitudeDb (response, 22050.0, 3480.0), -3.0) << "the -3 dB point lies near 3.5 kHz";
    EXPECT_LT (magnitudeDb (response, 22050.0, 3540.0), -3.0);
    EXPECT_LT (magnitudeDb (response, 22050.0, 3675.0), -9.0);
    EXPECT_LT (magnitudeDb (response, 22050.0, 4200.0), -35.0);

    ChirpDownSampleFilter elsewhere;
    elsewhere.setSampleRate (44100.0f);
    EXPECT_EQ (elsewhere.getCoefficients().d, ChirpDownSampleFilter::publishedTable[2].d) << "other bands as published";
}
} // namespace
