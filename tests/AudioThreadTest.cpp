// What the audio thread never does, counted across every control action a user or a
// host makes while audio plays: no allocation, no free, no lock.

#include "AudioThreadCounter.h"
#include "DalvuneTQ5190AudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <random>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

// Where the pointers go, so that the compiler cannot drop the allocations.
void* volatile escaped = nullptr;

TEST (AudioThreadCounter, SeesAllocationsFreesAndLocks)
{
    juce::CriticalSection section;
    std::mutex mutex;
    std::size_t allocations = 0, frees = 0, locks = 0;

    {
        AudioThreadCounter counter;
        auto viaNew = std::make_unique<std::vector<int>> (10);
        juce::HeapBlock<float> viaMalloc (10);
        juce::HeapBlock<float> viaCalloc (10, true);
        escaped = viaNew.get();
        escaped = viaNew->data();
        escaped = viaMalloc.get();
        escaped = viaCalloc.get();
        viaNew.reset();
        viaMalloc.free();

        {
            const juce::ScopedLock lock (section);
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
        }

        allocations = counter.allocations();
        frees = counter.frees();
        locks = counter.locks();
    }

    EXPECT_EQ (allocations, 4u); // the vector object, its elements, two HeapBlocks
    EXPECT_EQ (frees, 3u);
    EXPECT_EQ (locks, 2u);
}

/** A stereo processor playing noise in 64-sample blocks: the audio thread's side is
    counted, what a host does between blocks on its message thread is not. */
class AudioThreadFixture : public testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<Processor>();
        processor->prepareToPlay (GetParam(), blockSize);
        processor->stopTimer(); // the message thread's side runs between blocks, below

        std::mt19937 generator (5);
        std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (c, i, noise (generator));

        play (1.0, {}); // delay memories full
    }

    /** Plays `seconds` of audio; `hostAutomation`, if given, runs on the audio thread
        before every block, as a host's automation does. */
    void play (double seconds, const std::function<void (int block)>& hostAutomation)
    {
        const int blocks = (int) (seconds * GetParam()) / blockSize;

        for (int b = 0; b < blocks; ++b)
        {
            block.makeCopyOf (input, true);
            AudioThreadCounter counter;

            if (hostAutomation)
                hostAutomation (b);

            processor->processBlock (block, midi);

            allocations += counter.allocations();
            frees += counter.frees();
            locks += counter.locks();
        }

        processor->timerCallback(); // the message thread delivers what the audio thread counted
    }

    void expectNothingCounted (const char* scenario)
    {
        EXPECT_EQ (allocations, 0u) << scenario;
        EXPECT_EQ (frees, 0u) << scenario;
        EXPECT_EQ (locks, 0u) << scenario;
        allocations = frees = locks = 0;
    }

    void set (int index, float value) { processor->getParameters()[index]->setValueNotifyingHost (value); }

    static constexpr int blockSize = 64;
    std::unique_ptr<Processor> processor;
    juce::AudioBuffer<float> input { 2, blockSize }, block { 2, blockSize };
    juce::MidiBuffer midi;
    std::size_t allocations = 0, frees = 0, locks = 0;
};

TEST_P (AudioThreadFixture, NoControlActionMakesTheAudioThreadAllocateFreeOrLock)
{
    for (int model : { 1, 2, 3, 4, 0 })
    {
        set (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        play (0.3, {});
    }
    expectNothingCounted ("model switches");

    for (int model : { 0, 4 })
    {
        set (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        play (0.3, {});

        for (int round = 0; round < 3; ++round)
        {
            set (ParameterTable::stereoOn, round % 2 == 0 ? 1.0f : 0.0f);
            play (0.1, {});
        }
    }
    expectNothingCounted ("StereoOn toggles");

    set (ParameterTable::onBypass, 0.0f);
    play (0.3, {});
    set (ParameterTable::onBypass, 1.0f);
    play (0.1, {});
    set (ParameterTable::onBypass, 0.0f);
    play (0.01, {});
    set (ParameterTable::onBypass, 1.0f);
    play (0.1, {});
    expectNothingCounted ("bypass and engage again");

    processor->setCurrentProgram (1);
    set (ParameterTable::reverbType, 0.75f);
    set (ParameterTable::stereoOn, 1.0f);
    processor->setCurrentProgram (0);
    play (0.2, {});
    processor->setCurrentProgram (1);
    play (0.2, {});
    expectNothingCounted ("program changes");

    processor->copyChannel (0, 1);
    processor->selectChannel (1);
    set (ParameterTable::reverbType, 0.25f);
    set (ParameterTable::tone, 0.9f);
    processor->selectChannel (0);
    play (0.2, {});
    processor->selectChannel (1);
    play (0.2, {});
    expectNothingCounted ("A/B switches");

    juce::MemoryBlock stateA, stateB;
    processor->getStateInformation (stateA);
    set (ParameterTable::reverbType, 0.5f);
    set (ParameterTable::stereoOn, 0.0f);
    processor->getStateInformation (stateB);
    processor->setStateInformation (stateA.getData(), (int) stateA.getSize());
    play (0.2, {});
    processor->setStateInformation (stateB.getData(), (int) stateB.getSize());
    play (0.2, {});
    expectNothingCounted ("state loads while playing");

    // A host writing automation on the audio thread before every block: every knob,
    // the stereo switch and, every tenth block, the model.
    auto& parameters = processor->getParameters();
    play (1.0, [&] (int b)
          {
              const float ramp = (float) (b % 100) / 100.0f;

              for (int index : { ParameterTable::reverb, ParameterTable::tone, ParameterTable::wetLevel, ParameterTable::dryLevel })
                  parameters[index]->setValue (ramp);

              parameters[ParameterTable::stereoOn]->setValue ((b / 7) % 2 == 0 ? 1.0f : 0.0f);

              if (b % 10 == 0)
                  parameters[ParameterTable::reverbType]->setValue (ParameterTable::reverbTypeForModel ((b / 10) % 5));
          });
    expectNothingCounted ("automation every block");
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioThreadFixture, testing::Values (48000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& rate) { return juce::String ((int) rate.param).toStdString() + "Hz"; });
} // namespace
