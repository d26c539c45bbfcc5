#include "dsp/SpringReverb.h"
#include "../TestNames.h"
#include "GoldenRender.h"
#include "ModelTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <random>

namespace
{
using namespace ModelTools;

constexpr ModelControls wetOnly { 0.0f, 0.5f, 0.5f, 0.5f, 0.0f };

struct LayoutCase
{
    float rate;
    // The pairs hold one value for each of the two springs. A zero in the first element of
    // bypassDelay or wideTaps means that the case leaves those values unchecked, as the 22050 Hz
    // case does.
    std::array<int, 2> lowLine, highLine, bypassDelay;
    std::array<int, 4> wideTaps; // tapLow1Wide, tapLow2Wide, tapHigh1Wide, tapHigh2Wide
    int lowFactor, highFactor;
    bool oversampled;
};

// The empty class gives these tests a parameter type and an instantiation of their own, apart from
// the plain list of rates that SpringAtRate uses.
class SpringLayout : public testing::TestWithParam<LayoutCase>
{};

TEST_P (SpringLayout, LengthsAndTapsFollowTheSpringDesign)
{
    const auto c = GetParam();
    auto spring = prepared<SpringReverb> (c.rate);
    const auto l = spring->getLayout();

    EXPECT_EQ (l.lowLine, c.lowLine);
    EXPECT_EQ (l.highLine, c.highLine);
    // The narrow taps sit at the very end of their lines, so their expected values are the line
    // lengths themselves. The wide taps have their own numbers in the table, such as 2579 against
    // a line of 2557 at 44100 Hz.
    EXPECT_EQ (l.tapLow1, c.lowLine[0]);
    EXPECT_EQ (l.tapHigh2, c.highLine[1]);
    EXPECT_EQ (spring->getLowFactor(), c.lowFactor);
    EXPECT_EQ (spring->getHighFactor(), c.highFactor);
    EXPECT_EQ (spring->isOversampled(), c.oversampled);

    if (c.bypassDelay[0] > 0)
    {
        EXPECT_EQ (l.bypassDelay, c.bypassDelay);
    }

    if (c.wideTaps[0] > 0)
    {
        EXPECT_EQ ((std::array<int, 4> { l.tapLow1Wide, l.tapLow2Wide, l.tapHigh1Wide, l.tapHigh2Wide }), c.wideTaps);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Rates, SpringLayout, testing::Values (
    LayoutCase { 44100.0f, { 2557, 2927 }, { 1117, 1277 }, { 67, 56 }, { 2579, 2939, 499, 563 }, 5, 2, false },
    LayoutCase { 48000.0f, { 2789, 3181 }, { 1213, 1399 }, { 70, 59 }, { 2797, 3191, 541, 617 }, 11, 2, true },
    LayoutCase { 22050.0f, { 1279, 1471 }, { 557, 641 }, { 0, 0 }, { 0, 0, 0, 0 }, 3, 1, false }),
    [] (const testing::TestParamInfo<LayoutCase>& caseInfo)
    {
        return TestNames::testName ("Rate " + TestNames::number (caseInfo.param.rate)
                                    + (caseInfo.param.oversampled ? " oversampled" : ""));
    });
// clang-format on

TEST (SpringReverb, EchoTapsOfTheLinesAtTheNamedRates)
{
    auto at44 = prepared<SpringReverb> (44100.0f);
    // Each triple is echo, ripple and main delay, with one triple per spring. The expected delays
    // are all prime, so no two different ones share a common factor that would make their echoes
    // coincide early.
    const std::array<int, 3> expected44[] = { { 521, 5, 2039 }, { 587, 5, 2339 } };
    const std::array<int, 3> expected44High[] = { { 223, 5, 907 }, { 257, 5, 1019 } };

    for (int s = 0; s < 2; ++s)
    {
        const auto& low = at44->getLowLine (s);
        const auto& high = at44->getHighLine (s);
        EXPECT_EQ ((std::array<int, 3> { low.getEchoDelay(), low.getRippleDelay(), low.getMainDelay() }), expected44[s]);
        EXPECT_EQ ((std::array<int, 3> { high.getEchoDelay(), high.getRippleDelay(), high.getMainDelay() }), expected44High[s]);
    }

    auto at48 = prepared<SpringReverb> (48000.0f);
    EXPECT_EQ ((std::array<int, 3> { at48->getLowLine (0).getEchoDelay(), at48->getLowLine (0).getRippleDelay(), at48->getLowLine (0).getMainDelay() }),
               (std::array<int, 3> { 563, 7, 2221 }));
    EXPECT_EQ ((std::array<int, 3> { at48->getLowLine (1).getEchoDelay(), at48->getLowLine (1).getRippleDelay(), at48->getLowLine (1).getMainDelay() }),
               (std::array<int, 3> { 641, 7, 2539 }));

    EXPECT_NEAR (at44->getChirpEq().getStretch(), 5.069f, 1.0e-3f);
    EXPECT_FALSE (at44->getChirpEq().isLowpassMode());

    auto at22 = prepared<SpringReverb> (22050.0f);
    EXPECT_TRUE (at22->getChirpEq().isLowpassMode());
}

TEST (SpringReverb, BandEdgesPickTheReducedRates)
{
    // 46000 Hz is still oversampled and gets the same low factor of 11 as 48000 Hz, while 68000 Hz
    // runs without oversampling and gets 10. The factor therefore follows the internal rate and
    // does not simply grow with the host's.
    auto at46 = prepared<SpringReverb> (46000.0f);
    EXPECT_TRUE (at46->isOversampled());
    EXPECT_EQ (at46->getLowFactor(), 11);

    auto at68 = prepared<SpringReverb> (68000.0f);
    EXPECT_FALSE (at68->isOversampled());
    EXPECT_EQ (at68->getLowFactor(), 10);
    EXPECT_EQ (at68->getHighMask(), 3);
}

TEST (SpringReverb, TapersOfReverbAndTone)
{
    // The taper is far from linear: half way up, the feedback already has 0.6887 / 0.815, about 85
    // percent, of its full size. It stays below 1 in magnitude, which lets the loop decay even at
    // the top setting.
    const std::pair<float, float> feedback[] = { { 0.0f, 0.0f }, { 0.5f, -0.6887f }, { 1.0f, -0.815f } };
    const std::pair<float, float> shelf[] = { { 0.0f, -6.0f }, { 0.5f, -1.857f }, { 1.0f, 0.0f } };
    // The spring is never prepared here, so both getters have to follow setParameter at once,
    // without a sample rate or a processed block.
    auto spring = std::make_unique<SpringReverb>();

    for (auto [v, expected] : feedback)
    {
        spring->setParameter (2, v);
        EXPECT_NEAR (spring->getFeedback(), expected, 1.0e-4f) << v;
    }

    for (auto [v, expected] : shelf)
    {
        spring->setParameter (3, v);
        EXPECT_NEAR (spring->getToneShelfDb(), expected, 1.0e-3f) << v;
    }
}

TEST (SpringReverb, NoiseTableComesFromTheSeededGenerator)
{
    auto a = std::make_unique<SpringReverb>();
    auto b = std::make_unique<SpringReverb>();
    // Comparing the bytes of two separate objects shows that the table depends on nothing but the
    // seed, neither on time nor on a generator shared between instances.
    EXPECT_EQ (std::memcmp (a->getNoiseTable(), b->getNoiseTable(), 65536 * sizeof (float)), 0);

    // The first values of the 32-bit step seeded with 5778, 15 bits out.
    juce::uint32 state = 5778;
    for (int i = 0; i < 4; ++i)
    {
        // The unsigned product wraps modulo 2^32, which is part of the generator. The first step
        // gives 5778 * 214013 + 2531011 = 1239098125; shifted right by 16 that is 18907, and
        // divided by 32767 about 0.577. Masking with 32767 keeps 15 bits, so the values run from 0
        // to 1 inclusive.
        state = state * 214013u + 2531011u;
        EXPECT_EQ (a->getNoiseTable()[i], (float) ((state >> 16) & 32767u) / 32767.0f);
    }

    for (int line = 0; line < 4; ++line)
    {
        // The start positions index a table of 65536 entries, so 65535 is the last valid one.
        EXPECT_GE (a->getNoiseStart (line), 0);
        EXPECT_LE (a->getNoiseStart (line), 65535);
    }
}

TEST (SpringReverb, NoiseWalksForgetWhereTheyBeganWithinTheSettlingSteps)
{
    // A rest takes only the last steps of a line's noise walk (see ChirpDelayLine).
    // That gives the walk's bits only if, from every place in the table, the walks
    // from 0 and from 1 (which enclose every other, the walk staying within 0..1)
    // have met by then.
    auto spring = std::make_unique<SpringReverb>();
    const float* table = spring->getNoiseTable();
    constexpr int size = SpringReverb::noiseTableSize;
    for (int start = 0; start < size; ++start)
    {
        double low = 0.0, high = 1.0;
        int steps = 0;

        for (int index = start; low != high && steps < ChirpDelayLine::noiseSettlingSteps; ++steps)
        {
            index = index >= size - 1 ? 0 : index + 1;
            low = ChirpDelayLine::walk (low, (double) table[index], ChirpDelayLine::noiseSmoothingFactor);
            high = ChirpDelayLine::walk (high, (double) table[index], ChirpDelayLine::noiseSmoothingFactor);
        }

        ASSERT_EQ (low, high) << "from table place " << start;
    }
}

TEST (SpringReverb, SwitchingStereoKeepsTheTail)
{
    auto spring = prepared<SpringReverb> (44100.0f, wetOnly);
    const int n = 22050;
    Stereo in { impulse (n), impulse (n) };
    runStereo (*spring, in);

    spring->setParameter (1, 1.0f);
    // The input is silent now, so energy in the output can come only from what the springs already
    // held. A switch that emptied the lines would leave none.
    const auto after = runStereo (*spring, Stereo { std::vector<float> (2048, 0.0f), std::vector<float> (2048, 0.0f) });
    EXPECT_GT (energy (after.left, 0, 2048), 1.0e-6) << "the tail keeps ringing through the switch";
}

TEST (SpringReverb, OneInputWithStereoOnGivesTwoDifferentOutputs)
{
    const int n = 44100;

    auto wide = prepared<SpringReverb> (44100.0f, ModelControls { 1.0f, 0.5f, 0.5f, 0.5f, 0.0f });
    const auto spread = runStereo (*wide, Stereo { impulse (n), impulse (n) });
    EXPECT_NE (spread.left, spread.right);
    EXPECT_GT (energy (spread.right, 0, (size_t) n), 1.0e-4);

    auto narrow = prepared<SpringReverb> (44100.0f, wetOnly);
    const auto same = runStereo (*narrow, Stereo { impulse (n), impulse (n) });
    EXPECT_EQ (same.left, same.right) << "without StereoOn both lanes process the same input alike";
}

TEST (SpringReverb, ClearSilencesAtOnce)
{
    // This rate is one of the oversampled ones, so the state of that path has to be emptied along
    // with the lines.
    auto spring = prepared<SpringReverb> (48000.0f, wetOnly);
    runStereo (*spring, Stereo { impulse (20000), impulse (20000) });
    spring->clear();

    const auto out = runStereo (*spring, Stereo { std::vector<float> (4096, 0.0f), std::vector<float> (4096, 0.0f) });
    // The energy must be exactly zero, since even one tiny value left in a line or filter would
    // show up in the sum.
    EXPECT_EQ (energy (out.left, 0, 4096), 0.0);
    EXPECT_EQ (energy (out.right, 0, 4096), 0.0);
}

TEST (SpringReverb, ReverbZeroIsOnePassThroughTheSprings)
{
    const float rate = 44100.0f;
    auto none = prepared<SpringReverb> (rate, ModelControls { 0.0f, 0.0f, 0.5f, 0.5f, 0.0f });
    auto half = prepared<SpringReverb> (rate, wetOnly);
    const auto a = runMono (*none, impulse ((int) rate * 4));
    const auto b = runMono (*half, impulse ((int) rate * 4));

    EXPECT_LT (windowDb (a, (size_t) rate, a.size()), -80.0) << "nothing recirculates";
    EXPECT_LT (decayTime (a, 40.0), decayTime (b, 40.0));
}

/** Energy-weighted arrival time of a band of a response within a window. */
double arrivalTime (const std::vector<float>& response, size_t from, size_t to, double lowHz, double highHz, double rate)
{
    // Frames of 256 samples overlap heavily with a hop of 32, so the result moves finely although
    // each frame is long enough to tell the bands apart. The return value is a sample index, not a
    // time in seconds.
    const size_t frame = 256, hop = 32;
    double weighted = 0.0, total = 0.0;

    for (size_t start = from; start + frame <= to; start += hop)
    {
        double bandEnergy = 0.0;

        // Nine frequencies, both band edges included, are evaluated directly instead of with an
        // FFT: 200 to 600 Hz goes in steps of 50 Hz.
        for (double hz = lowHz; hz <= highHz; hz += (highHz - lowHz) / 8.0)
        {
            std::complex<double> sum;
            for (size_t n = 0; n < frame; ++n)
            {
                // The Hann window fades each frame to zero at its edges, which keeps loud content
                // of other bands from leaking into the measured one.
                const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) n / (double) frame);
                sum += window * (double) response[start + n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) n / rate);
            }
            bandEnergy += std::norm (sum);
        }

        // A frame counts at its centre, start + 128, weighted by its energy. A response with no
        // energy at all would divide 0 by 0, and the resulting NaN fails the comparisons of the
        // calling test.
        weighted += bandEnergy * (double) (start + frame / 2);
        total += bandEnergy;
    }

    return weighted / total;
}

TEST (SpringReverb, AnImpulseBecomesADispersiveChirpThatRepeatsWithTheLine)
{
    const double rate = 44100.0;
    auto spring = prepared<SpringReverb> ((float) rate, ModelControls { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f });
    const auto response = runMono (*spring, impulse ((int) rate));

    // The high section (above 4.2 kHz) runs on the shorter line: its band arrives
    // before the low chirp does.
    const double high = arrivalTime (response, 0, 6000, 5000.0, 9000.0, rate);
    const double low = arrivalTime (response, 0, 6000, 200.0, 600.0, rate);
    EXPECT_GT (low, high + 500.0) << "low band at " << low << ", high band at " << high;

    // Within the first pass of spring 1 (its line of 2557 samples plus the cascade's
    // own delay) the low cascade spreads the band out in time: its positive allpass
    // coefficient delays the upper part of the band more than the lower.
    const double lower = arrivalTime (response, 2400, 5000, 200.0, 600.0, rate);
    const double upper = arrivalTime (response, 2400, 5000, 2000.0, 3500.0, rate);
    EXPECT_GT (upper, lower + 80.0) << "200-600 Hz at " << lower << ", 2-3.5 kHz at " << upper;

    // Echoes repeat at the low line's period: the energy envelope correlates with
    // itself one period (0.06 s of spring 1, 2646 samples) later.
    std::vector<double> envelope (response.size() / 64, 0.0);
    for (size_t i = 0; i < envelope.size() * 64; ++i)
        envelope[i / 64] += (double) response[i] * response[i];

    const auto correlation = [&] (size_t lag) {
        double sum = 0.0;
        for (size_t i = 0; i + lag < envelope.size(); ++i)
            sum += envelope[i] * envelope[i + lag];
        return sum;
    };

    const size_t period = 2646 / 64;
    EXPECT_GT (correlation (period), 1.5 * correlation (period / 2));
    EXPECT_GT (correlation (period), 1.5 * correlation (period * 3 / 2));
}

/** When the first echo arrives: the first 0.5 ms after 20 ms whose energy reaches a
    tenth of the loudest 0.5 ms up to 150 ms. */
double firstEchoSeconds (float rate)
{
    auto spring = prepared<SpringReverb> (rate, wetOnly);
    const auto out = runMono (*spring, impulse ((int) (rate * 0.15f)));
    // A bin holds half a millisecond whatever the rate, 96 samples at 192 kHz, so bin numbers can
    // be compared between rates.
    const auto bin = (size_t) (rate * 0.0005f);
    std::vector<double> envelope (out.size() / bin, 0.0);

    for (size_t i = 0; i < envelope.size() * bin; ++i)
        envelope[i / bin] += (double) out[i] * out[i];

    const size_t from = 40; // 20 ms
    // The search for the maximum skips the first 20 ms too, so that early sound cannot raise the
    // threshold above the echo.
    const double loudest = *std::max_element (envelope.begin() + (long) from, envelope.end());

    for (size_t k = from; k < envelope.size(); ++k)
        if (envelope[k] >= 0.1 * loudest)
            return (double) k * 0.0005;

    return 0.0;
}

TEST (SpringReverb, TheHighestRatesKeepTheEchoesOfTheLowerOnes)
{
    // The lines hold what their length needs at every rate. When they held 16384
    // samples whatever the rate, the 22271 to 25523 samples of 352.8 and 384 kHz
    // wrapped, and the first echo came at 13 to 17 ms instead of about 60 ms.
    for (float rate : { 352800.0f, 384000.0f })
    {
        auto spring = prepared<SpringReverb> (rate, wetOnly);
        const auto layout = spring->getLayout();

        for (int line : { 0, 1 })
        {
            EXPECT_GT (spring->getLowLine (line).getCapacity(), layout.lowLine[(size_t) line] + 100) << rate;
            EXPECT_GT (spring->getHighLine (line).getCapacity(), layout.highLine[(size_t) line] + 100) << rate;
        }

        // The input is read back at these taps, and the wide ones can lie beyond the line's own
        // length, so the buffer is measured against the largest tap and not against the line.
        EXPECT_GT (spring->getInputCapacity(), std::max ({ layout.tapLow1Wide, layout.tapLow2Wide, layout.tapLow2 })) << rate;
    }

    // 22271 samples at 384 kHz last 58.0 ms, the same as 2557 samples at 44.1 kHz.
    EXPECT_EQ (prepared<SpringReverb> (384000.0f)->getLayout().lowLine, (std::array<int, 2> { 22271, 25447 }));

    // The lines' time is the same at every rate. From 184.2 kHz on the low cascades
    // run on one sample in 22, so above twice that rate they take half the time of
    // their 192 kHz run: the first echo comes up to 1 ms earlier, never far off.
    const double at192 = firstEchoSeconds (192000.0f);
    EXPECT_NEAR (at192, 0.0605, 0.001);
    EXPECT_NEAR (firstEchoSeconds (176400.0f), at192, 0.001);
    EXPECT_NEAR (firstEchoSeconds (352800.0f), at192, 0.0015);
    EXPECT_NEAR (firstEchoSeconds (384000.0f), at192, 0.0015);
}

class SpringAtRate : public testing::TestWithParam<float>
{};

TEST_P (SpringAtRate, LongTailsStayFiniteAndFreeOfDenormals)
{
    const float rate = GetParam();
    auto spring = prepared<SpringReverb> (rate, ModelControls { 1.0f, 1.0f, 1.0f, 0.5f, 0.5f });
    const int n = (int) (rate * 20.0f);
    const auto out = runStereo (*spring, Stereo { impulse (n), impulse (n, -0.5f) });
    EXPECT_TRUE (allFiniteAndNormal (out.left));
    EXPECT_TRUE (allFiniteAndNormal (out.right));
    EXPECT_LT (windowDb (out.left, out.left.size() - (size_t) rate, out.left.size()), -60.0);

    auto mono = prepared<SpringReverb> (rate, ModelControls { 1.0f, 1.0f, 1.0f, 0.5f, 0.5f });
    EXPECT_TRUE (allFiniteAndNormal (runMono (*mono, impulse (n))));
}

TEST_P (SpringAtRate, LongBlocksGiveTheSameBitsAsOneSampleAtATime)
{
    // A block runs section by section over chunks of it; one sample at a time is the
    // plain order. Long enough for every line to recirculate a few times.
    const float rate = GetParam();
    const int n = (int) (rate * 0.3f);
    juce::Random generator (11);
    std::vector<float> left ((size_t) n), right ((size_t) n);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = i < 2000 ? generator.nextFloat() - 0.5f : 0.0f;
        right[i] = i < 3000 ? generator.nextFloat() - 0.5f : 0.0f;
    }

    for (float stereoOn : { 0.0f, 1.0f })
    {
        const ModelControls settings { stereoOn, 1.0f, 0.8f, 0.5f, 0.5f };
        auto bySample = prepared<SpringReverb> (rate, settings);
        auto byBlock = prepared<SpringReverb> (rate, settings);
        const auto expected = runStereo (*bySample, Stereo { left, right }, 1);
        const auto actual = runStereo (*byBlock, Stereo { left, right }, 4096);
        EXPECT_EQ (actual.left, expected.left) << "StereoOn " << stereoOn;
        EXPECT_EQ (actual.right, expected.right) << "StereoOn " << stereoOn;
    }

    auto bySample = prepared<SpringReverb> (rate);
    auto byBlock = prepared<SpringReverb> (rate);
    EXPECT_EQ (runMono (*byBlock, left, 4096), runMono (*bySample, left, 1)) << "mono";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Rates, SpringAtRate, testing::Values (22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                                                                 176400.0f, 192000.0f),
                          TestNames::rateName<float>);
// clang-format on

TEST (SpringReverb, GoldenImpulseResponses)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        auto spring = prepared<SpringReverb> (rate, ModelControls { 1.0f, 0.6f, 0.5f, 0.5f, 0.5f });
        const auto out = runStereo (*spring, Stereo { impulse (12000), impulse (12000) });
        GoldenRender::check ("spring-" + juce::String ((int) rate), out.left, out.right);
    }
}
} // namespace
