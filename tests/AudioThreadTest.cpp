// What the audio thread never does, counted across every control action a user or a
// host makes while audio plays: no allocation, no free, no lock.

#include "AudioThreadCounter.h"
#include "ControlScenarios.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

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

/** Every control scenario of the block-timing benchmark, replayed with the audio
    thread's side counted: what a host does between blocks on its message thread is
    not counted, what runs in the callback is. */
class AudioThreadFixture : public testing::TestWithParam<double>
{
protected:
    struct Counts
    {
        std::size_t allocations = 0, frees = 0, locks = 0;

        void add (const AudioThreadCounter& counter)
        {
            allocations += counter.allocations();
            frees += counter.frees();
            locks += counter.locks();
        }
    };

    static void expectNothing (const Counts& counts, const std::string& scenario)
    {
        EXPECT_EQ (counts.allocations, 0u) << scenario;
        EXPECT_EQ (counts.frees, 0u) << scenario;
        EXPECT_EQ (counts.locks, 0u) << scenario;
    }
};

TEST_P (AudioThreadFixture, NoControlActionMakesTheAudioThreadAllocateFreeOrLock)
{
    for (const auto& scenario : ControlScenarios::makeScenarios())
    {
        ControlScenarios::Runner runner (scenario, GetParam(), 64, 6);
        runner.warmUp (0.3);
        Counts counts;
        int blocksAtRest = 0, wakes = 0;

        runner.run ([&] (Processor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const auto&) {
            auto& engine = p.getEngine();
            const bool wasResting = engine.getModel (engine.getActiveModel()).isResting();
            AudioThreadCounter counter;
            p.processBlock (buffer, midi);
            counts.add (counter);

            const bool resting = engine.getModel (engine.getActiveModel()).isResting();
            blocksAtRest += resting ? 1 : 0;
            wakes += wasResting && ! resting ? 1 : 0;
        });

        expectNothing (counts, scenario.name);
        EXPECT_EQ (runner.getIncompleteSwitches(), 0) << scenario.name;

        // The scenario that lets the model rest did make it rest and wake, every time.
        if (scenario.name == "rest-and-wake")
        {
            EXPECT_GT (blocksAtRest, 0);
            EXPECT_EQ (wakes, 6);
        }
    }
}

TEST_P (AudioThreadFixture, HostAutomationOnTheAudioThreadNeverAllocatesFreesOrLocks)
{
    // A host writing automation before every block, on the audio thread: every knob,
    // the stereo switch every seventh block, bypass now and then and the model every
    // tenth block, through the parameter objects a host talks to; and asking for the
    // current program and a program's name, as some hosts do from there.
    const auto table = ControlScenarios::makeScenarios();
    ControlScenarios::Runner runner (table.front(), GetParam(), 64, 4);
    runner.warmUp (0.3);
    auto& parameters = runner.getProcessor().getParameters();
    runner.getProcessor().setCurrentPresetPath ("Halls\\A Named Room.otqp");
    Counts counts;
    std::size_t names = 0;

    // clang-format off
    runner.run ([&] (Processor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ControlScenarios::BlockInfo& info)
                {
                    const int b = info.index;
                    const float ramp = (float) (b % 100) / 100.0f;
                    AudioThreadCounter counter;
        // clang-format on

        for (int index : { ParameterTable::reverb, ParameterTable::tone, ParameterTable::wetLevel, ParameterTable::dryLevel })
            parameters[index]->setValue (ramp);

        parameters[ParameterTable::stereoOn]->setValue ((b / 7) % 2 == 0 ? 1.0f : 0.0f);
        parameters[ParameterTable::onBypass]->setValue (b % 300 < 280 ? 1.0f : 0.0f);

        if (b % 10 == 0)
            parameters[ParameterTable::reverbType]->setValue (ParameterTable::reverbTypeForModel ((b / 10) % 5));

        names += (size_t) p.getProgramName ((p.getCurrentProgram() + b) % Processor::numPrograms).length();

        p.processBlock (buffer, midi);
        counts.add (counter);
    });

    expectNothing (counts, "automation every block");
    EXPECT_GT (names, 0u) << "the names were read";
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioThreadFixture, testing::Values (48000.0, 192000.0), TestNames::rateName<double>);

TEST (CallbackLock, NothingInThePlugInSuspendsProcessingOrTakesIt)
{
    // The VST3, VST2 and LV2 wrappers are built without the processor's callback lock
    // around processBlock (cmake/MendJuce.cmake). The lock's one use is
    // suspendProcessing(), which nothing in JUCE's modules calls; should the plug-in
    // ever call it, or take the lock to keep processBlock out, the wrappers need the
    // lock back or a suspension of another kind.
    namespace fs = std::filesystem;
    int files = 0;

    for (const auto& entry : fs::recursive_directory_iterator (fs::path (DALVUNE_SOURCE_DIR) / "Source"))
    {
        if (! entry.is_regular_file())
            continue;

        std::ifstream in (entry.path(), std::ios::binary);
        const std::string text { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        ++files;

        for (const auto* name : { "suspendProcessing", "getCallbackLock" })
            EXPECT_EQ (text.find (name), std::string::npos) << entry.path() << " uses " << name;
    }

    EXPECT_GT (files, 50);
}
} // namespace
