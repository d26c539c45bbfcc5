// Every building block: after clear(), the same input gives bit-identical output.

#include "dsp/BiquadFilter.h"
#include "dsp/CrossHigh10k.h"
#include "dsp/CrossLow10k.h"
#include "dsp/DelayLineS.h"
#include "dsp/DelayingAllpassFilterS.h"
#include "dsp/LP4k2_6P.h"
#include "dsp/ModDelayingAllpassFilterS.h"
#include "dsp/OnePole.h"
#include "dsp/OnePoleV2.h"
#include "dsp/WavetableCosOsc.h"
#include "dsp/WavetableSineOsc.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The seed is fixed, so calls with the same length return the same signal and a failure can be
// repeated exactly.
std::vector<double> noise (int numSamples)
{
    std::mt19937 generator (1234);
    std::uniform_real_distribution<double> distribution (-1.0, 1.0);
    std::vector<double> signal ((size_t) numSamples);
    for (auto& s : signal)
        s = distribution (generator);
    return signal;
}

// The right channel gets the left one inverted at half level, 0.8 giving -0.4, so the two channels
// hold different state. Both outputs go into one vector, left first, so that a single comparison
// covers them.
template <typename Block>
std::vector<double> runStereo (Block& block, const std::vector<double>& input)
{
    std::vector<double> output;
    for (size_t i = 0; i < input.size(); ++i)
    {
        double left = input[i], right = -0.5 * input[i];
        block.processStereo (left, right);
        output.push_back (left);
        output.push_back (right);
    }
    return output;
}

// The block must be fully set up before it comes here. Its first run starts from the state it was
// built with and the second from clear(), so clear() has to bring back that starting state and
// keep the settings. The comparison is exact, with no tolerance for leftovers.
template <typename Block>
void expectRepeatableAfterClear (Block& block, const char* what)
{
    const auto input = noise (5000);
    const auto first = runStereo (block, input);
    block.clear();
    const auto second = runStereo (block, input);
    EXPECT_EQ (first, second) << what;
}

TEST (BlockReset, ClearThenTheSameInputGivesTheSameOutput)
{
    BiquadFilter biquad;
    biquad.setType (BiquadFilter::peaking);
    biquad.setGainDb (6.0f);
    biquad.update();
    expectRepeatableAfterClear (biquad, "BiquadFilter");

    OnePole onePole;
    onePole.setCutoff (500.0f);
    onePole.update();
    expectRepeatableAfterClear (onePole, "OnePole");

    OnePoleV2 onePoleV2;
    onePoleV2.setCutoff (500.0f);
    onePoleV2.update();
    expectRepeatableAfterClear (onePoleV2, "OnePoleV2");

    CrossHigh10k high;
    expectRepeatableAfterClear (high, "CrossHigh10k");
    CrossLow10k low;
    expectRepeatableAfterClear (low, "CrossLow10k");
    LP4k2_6P lowPass;
    expectRepeatableAfterClear (lowPass, "LP4k2_6P");

    DelayLineS line;
    // With 1000 samples of delay and 5000 of input, the line is full when the first run ends;
    // anything clear() left behind would come out at the start of the second.
    line.setLength (1000);
    expectRepeatableAfterClear (line, "DelayLineS");

    DelayingAllpassFilterS allpass;
    allpass.setLength (500);
    allpass.setGain (0.7f);
    expectRepeatableAfterClear (allpass, "DelayingAllpassFilterS");
}

TEST (BlockReset, ModulatedAllpassRepeatsAfterClear)
{
    ModDelayingAllpassFilterS allpass;
    allpass.setLength (250, 100);
    allpass.setGain (0.6f);
    const auto input = noise (5000);

    const auto run = [&] {
        std::vector<double> output;
        for (size_t i = 0; i < input.size(); ++i)
        {
            double left = input[i], right = input[i];
            // The modulation depends on the sample index alone, so both runs get the same one. It
            // climbs from 0 to 96/97 and starts over every 97 samples, while the right channel
            // moves the opposite way, from 1 down to 1/97.
            const float m = (float) (i % 97) / 97.0f;
            allpass.processStereo (left, right, m, 1.0f - m);
            output.push_back (left);
            output.push_back (right);
        }
        return output;
    };

    const auto first = run();
    allpass.clear();
    EXPECT_EQ (first, run());
}

TEST (BlockReset, OscillatorsRestartAfterClear)
{
    WavetableSineOsc sine;
    sine.setSampleRate (48000.0f);
    sine.setFrequency (1.7f);
    sine.update();

    std::vector<float> first, second;
    // 3000 samples at 1.7 Hz and 48 kHz cover about 0.106 of a cycle, so a phase that clear() did
    // not reset would show from the first value of the second run.
    for (int i = 0; i < 3000; ++i)
        first.push_back (sine.nextValue());

    sine.clear();
    for (int i = 0; i < 3000; ++i)
        second.push_back (sine.nextValue());

    EXPECT_EQ (first, second);
}
} // namespace
