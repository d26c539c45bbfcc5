// A model rests once its input has been exactly zero for longer than its tail and a
// whole block of its output has died below -140 dBFS: it then puts out zeros and
// computes nothing, and the first sample of sound wakes it on that sample, from the
// state it rested in.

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

constexpr int blockSize = 512;

/** One model driven a block at a time on one of its paths. */
struct Track
{
    Track (const RestCase& c, int restAfter) : path (c.path)
    {
        Settings settings;
        settings.stereoOn = c.path == Path::stereoOn ? 1.0f : 0.0f;
        settings.reverb = 0.0f; // the shortest decay, so that a test reaches the rest soon
        model = c.model.make (c.rate, settings);
        model->setRestAfter (restAfter);
    }

    /** One block in place; returns its peak. */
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

    float playSilence()
    {
        std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
        return play (left, right);
    }

    void playNoise (int blocks)
    {
        std::mt19937 generator (23);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> left (blockSize), right (blockSize);

            for (int i = 0; i < blockSize; ++i)
            {
                left[(size_t) i] = noise (generator);
                right[(size_t) i] = noise (generator);
            }

            play (left, right);
        }
    }

    /** Silent blocks until the model rests (at most a minute of audio); returns how many. */
    int silenceUntilRest()
    {
        int blocks = 0;

        while (! model->isResting() && blocks * blockSize < 60 * 48000)
        {
            playSilence();
            ++blocks;
        }

        return blocks;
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

TEST_P (ModelRest, RestsOnlyOnceTheTailHasPassedAndItsOutputHasDiedAway)
{
    const auto& c = GetParam();
    const int restAfter = (int) c.rate / 4;
    Track track (c, restAfter);
    track.playNoise (20);

    int silent = 0;
    bool heardTail = false;

    while (! track.model->isResting())
    {
        ASSERT_LT (silent, 60 * (int) c.rate) << "never rested";
        const float peak = track.playSilence();
        silent += blockSize;
        heardTail = heardTail || peak > 0.0f;

        // It rests after the block that first meets both conditions.
        if (track.model->isResting())
        {
            EXPECT_GT (silent, restAfter);
            EXPECT_LT (peak, ModuleModel::restLevel);
        }
    }

    EXPECT_TRUE (heardTail) << "the tail rang after the input stopped";

    // At rest: exactly zero out, and still at rest.
    for (int b = 0; b < 8; ++b)
    {
        std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
        track.play (left, right);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (left[(size_t) i], 0.0f);
            ASSERT_EQ (right[(size_t) i], 0.0f);
        }
    }

    EXPECT_TRUE (track.model->isResting());

    // A model whose owner never set a tail never rests.
    Track unset (c, 0);
    unset.model->setRestAfter (std::numeric_limits<juce::int64>::max());
    unset.playNoise (4);

    for (int b = 0; b < 200; ++b)
        unset.playSilence();

    EXPECT_FALSE (unset.model->isResting());
}

TEST_P (ModelRest, WakesOnTheFirstSampleOfSoundAsIfTheRestHadNotLasted)
{
    // Two identical tracks rest for different times; the one sound wakes both. At rest
    // nothing moves but the counters' places in their cycles, so the longer rest is
    // a whole number of every counter's cycle (2, 5 and 11 samples) longer, and the
    // two must then give the same bits: nothing was computed while they rested.
    const auto& c = GetParam();
    const int restAfter = (int) c.rate / 4;
    Track shortRest (c, restAfter), longRest (c, restAfter);

    for (auto* track : { &shortRest, &longRest })
    {
        track->playNoise (20);
        track->silenceUntilRest();
        ASSERT_TRUE (track->model->isResting());
    }

    for (int b = 0; b < 3; ++b)
        shortRest.playSilence();

    for (int b = 0; b < 3 + 55; ++b)
        longRest.playSilence();

    constexpr int wake = 100;
    std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
    left[wake] = 0.5f;
    right[wake] = -0.25f;
    auto left2 = left, right2 = right;

    shortRest.play (left, right);
    longRest.play (left2, right2);

    EXPECT_FALSE (shortRest.model->isResting());

    for (int i = 0; i < wake; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << "before the first sound, at " << i;

    EXPECT_NE (left[wake], 0.0f) << "the sound is heard on its own sample";
    EXPECT_EQ (std::memcmp (left.data(), left2.data(), left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (right.data(), right2.data(), right.size() * sizeof (float)), 0);

    // And from then on as well, the tail of the sound included.
    for (int b = 0; b < 20; ++b)
    {
        std::vector<float> l1 (blockSize, 0.0f), r1 (blockSize, 0.0f);
        auto l2 = l1, r2 = r1;
        shortRest.play (l1, r1);
        longRest.play (l2, r2);
        ASSERT_EQ (l1, l2) << "block " << b;
        ASSERT_EQ (r1, r2) << "block " << b;
    }
}

TEST_P (ModelRest, WakingIsClickFreeAgainstATrackThatNeverRested)
{
    // What the rested state leaves is below -140 dBFS, so until the new sound's wet
    // signal arrives (some hundred samples later in every model), the woken track
    // sounds as one that never rested and played the silence through: the dry sound
    // on its own sample, and nothing else.
    const auto& c = GetParam();
    Track rested (c, (int) c.rate / 4), neverRested (c, 0);
    neverRested.model->setRestAfter (std::numeric_limits<juce::int64>::max());

    rested.playNoise (20);
    neverRested.playNoise (20);
    const int blocks = rested.silenceUntilRest() + 10;
    ASSERT_TRUE (rested.model->isResting());

    for (int b = 0; b < 10; ++b)
        rested.playSilence();

    for (int b = 0; b < blocks; ++b)
        neverRested.playSilence();

    constexpr int wake = 37;
    std::vector<float> left (blockSize, 0.0f), right (blockSize, 0.0f);
    left[wake] = 1.0f;
    right[wake] = -1.0f;
    const auto dryLeft = left, dryRight = right;
    auto left2 = left, right2 = right;
    rested.play (left, right);
    neverRested.play (left2, right2);

    for (int i = 0; i < wake; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;

    // The wet signal arrives where the track that never rested first leaves the dry
    // sound (the tracks' modulators stand at different places from then on).
    int wetArrives = wake + 1;

    while (wetArrives < blockSize && std::abs (left2[(size_t) wetArrives] - dryLeft[(size_t) wetArrives]) < 1.0e-6f
           && std::abs (right2[(size_t) wetArrives] - (c.path == Path::mono ? 0.0f : dryRight[(size_t) wetArrives])) < 1.0e-6f)
        ++wetArrives;

    for (int i = wake; i < wetArrives; ++i)
    {
        ASSERT_NEAR (left[(size_t) i], left2[(size_t) i], 1.0e-6f) << "sample " << i;

        if (c.path != Path::mono)
        {
            ASSERT_NEAR (right[(size_t) i], right2[(size_t) i], 1.0e-6f) << "sample " << i;
        }
    }

    EXPECT_NEAR (left[wake], 1.0f, 0.5f) << "the dry sound at unity, on its own sample";
}

std::vector<RestCase> allCases()
{
    std::vector<RestCase> cases;

    for (float rate : { 44100.0f, 48000.0f })
        for (Path path : { Path::stereoOn, Path::stereoOff, Path::mono })
            for (const auto& model : everyModel())
                cases.push_back ({ model, path, rate });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Models, ModelRest, testing::ValuesIn (allCases()), restCaseName);
} // namespace
