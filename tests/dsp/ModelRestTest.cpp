// A model rests at the end of a span of its own samples whose input was silent and
// whose output stayed below -150 dBFS, once the input has been silent for longer than
// its tail. At rest it computes no signal, but everything that moves with time moves
// on exactly as it would while playing the silence; the first sample of sound wakes it
// on that sample.

#include "../TestNames.h"
#include "EveryModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace
{
using namespace ModelTools;

struct RestCase
{
    NamedModel model;
    Path path;
    float rate;
};

constexpr juce::int64 never = std::numeric_limits<juce::int64>::max();

/** One model driven a block at a time on one of its paths. */
struct Track
{
    Track (const RestCase& c, juce::int64 restAfter, float reverb = 0.0f) : path (c.path)
    {
        ModelControls settings;
        settings.stereoOn = c.path == Path::stereoOn ? 1.0f : 0.0f;
        settings.reverb = reverb;
        model = c.model.make (c.rate, settings);
        model->setRestAfter (restAfter);
    }

    /** A block in place; returns its peak. */
    float play (std::vector<float>& left, std::vector<float>& right)
    {
        juce::ScopedNoDenormals noDenormals;

        if (path == Path::mono)
            model->processMono (left.data(), (int) left.size());
        else
            model->processStereo (left.data(), right.data(), (int) left.size());

        float peak = 0.0f;

        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), path == Path::mono ? 0.0f : std::abs (right[i]) });

        return peak;
    }

    float playSilence (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f);
        return play (left, right);
    }

    /** Noise at -12 dBFS, so that the output stays below full scale: there a float
        step is smaller than restLevel. */
    void playNoise (int numSamples, unsigned seed = 23)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);

        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (generator);
            right[i] = noise (generator);
        }

        play (left, right);
    }

    void setControl (ModelControls::Control c, float value)
    {
        model->setControl (c, value);
        model->controlChanged (c);
    }

    Path path;
    std::unique_ptr<ModuleModel> model;
};

std::string restCaseName (const testing::TestParamInfo<RestCase>& info)
{
    return TestNames::testName (std::string (info.param.model.name) + " " + pathName (info.param.path) + " "
                                + std::to_string ((int) info.param.rate));
}

class ModelRest : public testing::TestWithParam<RestCase>
{};

TEST_P (ModelRest, RestsOnlyWhereASpanOfItsSilenceEndsBelowTheThreshold)
{
    const auto& c = GetParam();
    const int restAfter = (int) c.rate / 4;
    Track track (c, restAfter);
    const int span = track.model->getRestSpan();
    EXPECT_EQ (span, c.rate < 68000.0f ? 16384 : 32768) << "a third of a second at 44.1 and 48 kHz, as long at 96";

    // The sound ends in the middle of a span; the output is judged sample by sample.
    const int sound = span + span / 3;
    track.playNoise (sound);

    juce::int64 position = sound;
    float spanPeak = 0.0f;
    juce::int64 spanStart = span; // the first span whose input is all silence

    while (! track.model->isResting())
    {
        ASSERT_LT (position, 60 * (juce::int64) c.rate) << "never rested";

        // One sample at a time, so that the test sees where the rest begins.
        spanPeak = std::max (spanPeak, track.playSilence (1));
        ++position;

        if (track.model->isResting())
        {
            EXPECT_EQ (position % span, 0) << "a rest begins only where a span of the model's samples ends";
            EXPECT_GE (position - spanStart, span);
            EXPECT_GT (position - sound, restAfter);
            EXPECT_LT (spanPeak, ModuleModel::restThreshold);
        }
        else if (position % span == 0)
        {
            spanStart = position;
            spanPeak = 0.0f;
        }
    }

    // At rest: exactly zero out, and still at rest.
    for (int b = 0; b < 8; ++b)
    {
        std::vector<float> left (512, 0.0f), right (512, 0.0f);
        track.play (left, right);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], 0.0f);
            ASSERT_EQ (right[i], 0.0f);
        }
    }

    EXPECT_TRUE (track.model->isResting());

    // A model whose owner never set a tail never rests.
    Track unset (c, never);
    unset.playNoise (2048);
    unset.playSilence (8 * span);
    EXPECT_FALSE (unset.model->isResting());
}

TEST_P (ModelRest, WokenFromRestItPlaysTheBitsOfAModelThatNeverRested)
{
    // On silence from the start every signal in a model is exactly zero, so a model
    // that rested and one that played the silence through differ only in what moves
    // with time: the modulators, the noise walks, the write positions, the ramps, the
    // smoothing and the counters. After rests of many lengths, and settings changed
    // during the rest, the two must give the same bits, the sound's tail included.
    const auto& c = GetParam();

    for (int restLength : { 1, 257, 100003, 20 * (int) c.rate })
    {
        Track rested (c, 0), played (c, never);

        for (auto* track : { &rested, &played })
        {
            // The whole first span is silent, so the model rests where it ends.
            track->playSilence (track->model->getRestSpan());
            track->playSilence (restLength / 2);
            track->setControl (ModelControls::Control::tone, 0.9f);
            track->setControl (ModelControls::Control::wetLevel, 0.3f);
            track->setControl (ModelControls::Control::reverb, 0.6f);
            track->playSilence (restLength - restLength / 2);
        }

        ASSERT_TRUE (rested.model->isResting());
        ASSERT_FALSE (played.model->isResting());

        for (int b = 0; b < 12; ++b)
        {
            std::mt19937 generator ((unsigned) b);
            std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
            std::vector<float> left (4096, 0.0f), right (4096, 0.0f);

            // A burst that starts in the middle of the first block, then its tail.
            for (size_t i = b == 0 ? 100 : 0; b < 2 && i < left.size(); ++i)
            {
                left[i] = noise (generator);
                right[i] = noise (generator);
            }

            auto left2 = left, right2 = right;
            rested.play (left, right);
            played.play (left2, right2);

            ASSERT_EQ (std::memcmp (left.data(), left2.data(), left.size() * sizeof (float)), 0)
                << "after a rest of " << restLength << ", block " << b;
            ASSERT_EQ (std::memcmp (right.data(), right2.data(), right.size() * sizeof (float)), 0)
                << "after a rest of " << restLength << ", block " << b;
        }
    }
}

TEST_P (ModelRest, AfterATailTheRestCutsNothingAboveMinus140Dbfs)
{
    // A sound, its tail until the model rests and a while longer, and the sound again:
    // against a model that never rests, the difference, before and after the wake, is
    // the little that rest dropped of the first tail.
    const auto& c = GetParam();
    const int restAfter = (int) c.rate / 4;
    Track rested (c, restAfter, 0.3f), played (c, never, 0.3f);
    float largest = 0.0f;

    const auto play = [&] (bool sound, unsigned seed) {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
        std::vector<float> left (1024, 0.0f), right (1024, 0.0f);

        for (size_t i = 0; sound && i < left.size(); ++i)
        {
            left[i] = noise (generator);
            right[i] = noise (generator);
        }

        auto left2 = left, right2 = right;
        rested.play (left, right);
        played.play (left2, right2);

        for (size_t i = 0; i < left.size(); ++i)
            largest = std::max ({ largest, std::abs (left[i] - left2[i]), std::abs (right[i] - right2[i]) });
    };

    for (unsigned b = 0; b < 10; ++b)
        play (true, b);

    int silentBlocks = 0;

    while (! rested.model->isResting() && silentBlocks < 60 * (int) c.rate / 1024)
    {
        play (false, 0);
        ++silentBlocks;
    }

    ASSERT_TRUE (rested.model->isResting());

    for (int b = 0; b < 50; ++b)
        play (false, 0);

    for (unsigned b = 0; b < 20; ++b)
        play (b % 2 == 0, 100 + b);

    EXPECT_FALSE (rested.model->isResting());

    for (int b = 0; b < 100; ++b)
        play (false, 0);

    EXPECT_LE (largest, ModuleModel::restLevel);
}

std::vector<RestCase> allCases()
{
    std::vector<RestCase> cases;

    for (float rate : { 44100.0f, 96000.0f })
        for (Path path : { Path::stereoOn, Path::stereoOff, Path::mono })
            for (const auto& model : everyModel())
                cases.push_back ({ model, path, rate });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Models, ModelRest, testing::ValuesIn (allCases()), restCaseName);
} // namespace
