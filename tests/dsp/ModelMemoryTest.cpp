#include "dsp/ModelMemory.h"
#include "ModelTools.h"
#include "dsp/ConcertHallReverb.h"
#include "dsp/PlateReverb3.h"
#include "dsp/RoomReverb.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace
{
using namespace ModelTools;

bool allZero (const double* buffer, int n)
{
    return std::all_of (buffer, buffer + n, [] (double s) { return s == 0.0; });
}

/** Two buffers laid out in one memory, to be filled with signal. */
struct TwoBuffers
{
    TwoBuffers()
    {
        memory.beginLayout();
        memory.claim (a, 1000);
        memory.claim (b, 3);
        memory.finishLayout();
    }

    void play()
    {
        std::fill (a, a + 1000, 0.5);
        std::fill (b, b + 3, -0.5);
        memory.markPlayed();
    }

    bool silent() const { return allZero (a, 1000) && allZero (b, 3); }

    ModelMemory memory;
    double* a = nullptr;
    double* b = nullptr;
};

TEST (ModelMemory, ClaimsStartSilentOnTheirOwnCacheLines)
{
    TwoBuffers m;
    ASSERT_NE (m.a, nullptr);
    EXPECT_TRUE (m.silent());
    EXPECT_EQ ((reinterpret_cast<std::uintptr_t> (m.b) - reinterpret_cast<std::uintptr_t> (m.a)) % 64, 0u);
    EXPECT_EQ (m.memory.getBankSize(), 1008u);
    EXPECT_TRUE (m.memory.isSilent());
    EXPECT_TRUE (m.memory.isSpareSilent());
}

TEST (ModelMemory, ClearSwapsInTheSilentBankThenTheOldOneIsCleanedInBoundedSlices)
{
    TwoBuffers m;
    const double* firstBank = m.a;

    m.memory.clear();
    EXPECT_EQ (m.a, firstBank) << "a silent bank stays where it is";

    m.play();
    EXPECT_FALSE (m.memory.isSilent());
    m.memory.clear();
    EXPECT_NE (m.a, firstBank);
    EXPECT_TRUE (m.silent());
    EXPECT_FALSE (m.memory.isSpareSilent());

    // While the model is heard its playing bank is left alone, whatever the budget.
    m.play();
    size_t cleaned = 0;

    for (int slice = 0; slice < 100 && ! m.memory.isSpareSilent(); ++slice)
    {
        const auto done = m.memory.clean (300, true);
        EXPECT_LE (done, 300u);
        cleaned += done;
    }

    EXPECT_EQ (cleaned, 1008u);
    EXPECT_TRUE (m.memory.isSpareSilent());
    EXPECT_EQ (m.a[0], 0.5) << "the bank being heard was not touched";
    EXPECT_EQ (m.memory.clean (300, true), 0u);

    // The next restart swaps back into the bank cleaned above.
    m.memory.clear();
    EXPECT_EQ (m.a, firstBank);
    EXPECT_TRUE (m.silent());
}

TEST (ModelMemory, AModelNotHeardIsCleanedInPlace)
{
    TwoBuffers m;
    m.play();
    const double* playing = m.a;

    while (! m.memory.isSilent())
        m.memory.clean (100, false);

    EXPECT_EQ (m.a, playing);
    EXPECT_TRUE (m.silent());
    m.memory.clear();
    EXPECT_EQ (m.a, playing) << "nothing left to do";
}

TEST (ModelMemory, ARestartBeforeTheSpareIsCleanStillStartsFromSilence)
{
    for (size_t cleanedFirst : { (size_t) 0, (size_t) 200, (size_t) 1000 })
    {
        TwoBuffers m;
        m.play();
        m.memory.clear();
        m.play();
        m.memory.clean (cleanedFirst, true);
        m.memory.clear(); // both banks hold signal: the one closer to silence is finished now

        EXPECT_TRUE (m.silent()) << cleanedFirst;
        EXPECT_TRUE (m.memory.isSilent()) << cleanedFirst;
    }
}

/** Every model, restarted from silence however its memory got there, plays exactly
    what a model that never played does. */
template <typename Model>
void expectRestartsLikeNew (float rate, float stereoOn)
{
    std::mt19937 generator (17);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const auto signal = [&] (int n) {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = noise (generator);
            s.right[(size_t) i] = noise (generator);
        }
        return s;
    };

    const ModelControls settings { stereoOn, 0.8f, 0.6f, 0.5f, 0.5f };
    const auto probe = signal (6000);
    const auto expected = runStereo (*prepared<Model> (rate, settings), probe);

    auto model = prepared<Model> (rate, settings);
    const auto restart = [&] {
        model->reset();
        model->prepare();
    };

    // A swap into the spare bank; then, before it is cleaned, a second restart.
    runStereo (*model, signal (20000));
    restart();
    runStereo (*model, signal (3000));
    restart();
    auto out = runStereo (*model, probe);
    EXPECT_EQ (out.left, expected.left) << model->getName() << " after two quick restarts";
    EXPECT_EQ (out.right, expected.right) << model->getName();

    // Half of the spare cleaned in slices, the rest on the restart.
    model->getMemory().clean (model->getMemory().getBankSize() / 2, true);
    restart();
    out = runStereo (*model, probe);
    EXPECT_EQ (out.left, expected.left) << model->getName() << " after a partly cleaned spare";

    // Cleaned in place while not heard, as the processor does for an idle model.
    while (! model->getMemory().isSilent())
        model->getMemory().clean (4096, false);

    restart();
    out = runStereo (*model, probe);
    EXPECT_EQ (out.left, expected.left) << model->getName() << " after cleaning in place";
}

TEST (ModelMemory, EveryModelRestartsExactlyLikeANewOne)
{
    for (float stereoOn : { 0.0f, 1.0f })
    {
        expectRestartsLikeNew<RoomReverb> (48000.0f, stereoOn);
        expectRestartsLikeNew<ConcertHallReverb> (48000.0f, stereoOn);
        expectRestartsLikeNew<PlateReverb3> (44100.0f, stereoOn);
        expectRestartsLikeNew<SpringReverb> (48000.0f, stereoOn);
        expectRestartsLikeNew<ShimmerReverb> (44100.0f, stereoOn);
    }
}

TEST (ModelMemory, AStereoChangeRestartsFromSilenceWithoutZeroingTheBankHeard)
{
    // The models that restart on a StereoOn change swap banks at the next block.
    auto room = prepared<RoomReverb> (48000.0f, ModelControls { 0.0f, 0.9f, 0.5f, 0.5f, 0.0f });
    runStereo (*room, Stereo { impulse (20000), impulse (20000) });
    EXPECT_TRUE (room->getMemory().isSpareSilent());

    room->setControl (ModelControls::Control::stereoOn, 1.0f);
    const auto out = runStereo (*room, Stereo { std::vector<float> (4096, 0.0f), std::vector<float> (4096, 0.0f) });
    EXPECT_EQ (energy (out.left, 0, 4096) + energy (out.right, 0, 4096), 0.0);
    EXPECT_FALSE (room->getMemory().isSpareSilent()) << "the old tail waits in the other bank to be cleaned";
}
} // namespace
