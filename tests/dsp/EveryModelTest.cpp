// What every model must do, whatever its network: repeat itself after a reset, and
// keep its longest tails finite, free of denormals and decaying at every rate.

#include "EveryModel.h"
#include "../TestNames.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace ModelTools;

struct ModelAtRate
{
    NamedModel model;
    float rate;
};

// Pairs every model with every rate, models in the outer loop: five models at two rates give ten
// cases.
std::vector<ModelAtRate> casesAt (std::initializer_list<float> rates)
{
    std::vector<ModelAtRate> cases;

    for (const auto& model : everyModel())
        for (const float rate : rates)
            cases.push_back ({ model, rate });

    return cases;
}

// The rate is cut to a whole number, giving names such as room with 44100, and model plus rate
// keeps them unique as the test framework demands.
std::string caseName (const testing::TestParamInfo<ModelAtRate>& info)
{
    return TestNames::testName (std::string (info.param.model.name) + " " + std::to_string ((int) info.param.rate));
}

// The seed fixes the sequence, so a failure comes back on the next run; the range stays within
// half of full scale.
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<float> signal ((size_t) length);

    for (auto& s : signal)
        s = distribution (generator);

    return signal;
}

class EveryModelReset : public testing::TestWithParam<ModelAtRate>
{};

TEST_P (EveryModelReset, RepeatsTheOutputBitForBit)
{
    const auto& c = GetParam();
    // Different seeds give the channels different noise, so a mix-up between left and right cannot
    // go unnoticed.
    const Stereo input { noise (30000, 3), noise (30000, 4) };
    auto model = c.model.make (c.rate, ModelControls { 1.0f, 0.8f, 0.3f, 0.5f, 0.5f });

    const auto first = runStereo (*model, input);
    // The same instance is used again, so every delay line, filter and modulation phase must
    // return to its start. reset comes before prepare, and the second run relies on both.
    model->reset();
    model->prepare();
    const auto second = runStereo (*model, input);

    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

INSTANTIATE_TEST_SUITE_P (Models, EveryModelReset, testing::ValuesIn (casesAt ({ 44100.0f, 48000.0f })), caseName);

class EveryModelLongTail : public testing::TestWithParam<ModelAtRate>
{};

TEST_P (EveryModelLongTail, StaysFiniteAndDecays)
{
    const auto& c = GetParam();
    const ModelControls longest { 1.0f, 1.0f, 1.0f, 0.5f, 0.5f };
    // Forty seconds, which at 192 kHz is 7,680,000 samples and still fits an int.
    const int length = (int) c.rate * 40;

    // The right impulse has half the level and the opposite sign, so the channels do not carry the
    // same signal.
    const auto out = runStereo (*c.model.make (c.rate, longest), Stereo { impulse (length), impulse (length, -0.5f) });
    EXPECT_TRUE (allFiniteAndNormal (out.left));
    EXPECT_TRUE (allFiniteAndNormal (out.right));

    // At the longest setting the tail rings for tens of seconds, but it does fall.
    EXPECT_LT (windowDb (out.left, out.left.size() - (size_t) c.rate, out.left.size()), windowDb (out.left, 0, (size_t) c.rate) - 20.0);

    // The mono path gets its own fresh model and a quarter of the length, ten seconds, and is
    // checked only for bad values, not for its decay.
    EXPECT_TRUE (allFiniteAndNormal (runMono (*c.model.make (c.rate, longest), impulse (length / 4)))) << "mono";
}

INSTANTIATE_TEST_SUITE_P (Models, EveryModelLongTail, testing::ValuesIn (casesAt ({ 22050.0f, 44100.0f, 96000.0f, 192000.0f })),
                          caseName);
} // namespace
