// What the audio thread never does, counted around the whole call a host makes into
// each built plug-in binary, from the wrapper's entry to its return: no allocation, no
// free and no lock, in any call. tests/AudioThreadTest.cpp holds processBlock itself
// to that over the same control scenarios (bench/ControlTable.h); here JUCE's wrapper
// code around it is held to it as well, as the build mends it (cmake/MendJuce.cmake):
// no callback lock around processBlock, a host's value set without telling listeners
// under their lock, no channel mapping copied. The controls travel as a host of each
// format sends them, from the host's message thread between two audio calls, and are
// not counted; the audio calls run on a thread of their own, the host's audio thread,
// and are.

#include "../AudioThreadCounter.h"
#include "../TestNames.h"
#include "HostedPlugin.h"
#include "InterposingCounter.h"

#include <dsp/RateBands.h>

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace
{
using ControlScenarios::Control;
using Kind = Control::Kind;

/** A plug-in format as this test hosts it. */
struct Format
{
    const char* name;
    const char* audioCall;
    std::unique_ptr<HostedPlugin> (*load) (double sampleRate, int maxBlockSize);

    /** Controls no call of the format sends, and why. */
    std::map<Kind, const char*> inexpressible;
};

// The A/B compare lives in the plug-in's own editor; no format has a call that selects
// or copies a channel, so the scenarios that use it are not played through the formats.
constexpr const char* abCompareIsTheEditors = "the A/B compare is the plug-in editor's own: no host call reaches it";

// CLAP has no programs: a host keeps its own presets, and a session's state carries
// the plug-in's twelve.
constexpr const char* clapHasNoPrograms = "CLAP has no programs: a session's state carries them";

// Parameters: VST3 through the controller and the next process call's
// IParameterChanges, VST2 through setParameter, LV2 as patch:Set on the next run's
// control port. Programs: VST3's program-change parameter, VST2's effSetProgram,
// LV2's preset of the program. Sessions: each format's state calls. CLAP: parameter
// events with the next process call, each at a sample of its own inside the block;
// sessions through clap.state.
// clang-format off
const Format formats[] = {
    { "VST3", "IAudioProcessor::process", loadVst3Plugin,
      { { Kind::channel, abCompareIsTheEditors }, { Kind::copyChannel, abCompareIsTheEditors } } },
    { "VST2", "AEffect::processReplacing", loadVst2Plugin,
      { { Kind::channel, abCompareIsTheEditors }, { Kind::copyChannel, abCompareIsTheEditors } } },
    { "LV2", "LV2_Descriptor::run", loadLv2Plugin,
      { { Kind::channel, abCompareIsTheEditors }, { Kind::copyChannel, abCompareIsTheEditors } } },
#ifdef DALVUNE_CLAP_PATH
    { "CLAP", "clap_plugin_t::process", loadClapPlugin,
      { { Kind::channel, abCompareIsTheEditors }, { Kind::copyChannel, abCompareIsTheEditors }, { Kind::program, clapHasNoPrograms } } },
#endif
};
// clang-format on

void PrintTo (const Format& format, std::ostream* out) { *out << format.name; }

/** The host's audio thread: runs each job it is given there while the caller, the
    host's message thread, waits for it. */
class AudioThread
{
public:
    AudioThread() : thread ([this] { loop(); }) {}

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }

        wake.notify_all();
        thread.join();
    }

    void run (const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pending = &job;
        wake.notify_all();
        done.wait (lock, [this] { return pending == nullptr; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return quit || pending != nullptr; });

            if (quit)
                return;

            const auto* job = pending;
            lock.unlock();
            (*job)();
            lock.lock();
            pending = nullptr;
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void()>* pending = nullptr;
    bool quit = false;
    std::thread thread;
};

/** Stereo white noise at -12 dBFS RMS, the processor test's input, block by block;
    or exactly zero. */
class Input
{
public:
    explicit Input (int samplesPerBlock) : blockSize (samplesPerBlock)
    {
        noise = ControlScenarios::replayNoise (noiseLength);

        for (size_t c = 0; c < 2; ++c)
        {
            in[c].resize ((size_t) blockSize);
            out[c].resize ((size_t) blockSize);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }

    void next (bool silent) noexcept
    {
        for (size_t c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                in[c][(size_t) i] = silent ? 0.0f : noise[c][(size_t) ((cursor + i) & (noiseLength - 1))];

        cursor = (cursor + blockSize) & (noiseLength - 1);
    }

    const int blockSize;
    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};

private:
    static constexpr int noiseLength = 1 << 16;
    std::array<std::vector<float>, 2> noise, in, out;
    int cursor = 0;
};

/** Why a format cannot play a scenario, or nullptr when it sends every control in it. */
const char* whyNotPlayable (const Format& format, const ControlScenarios::Scenario& scenario)
{
    for (const auto* control : ControlScenarios::everyControl (scenario))
        if (const auto reason = format.inexpressible.find (control->kind); reason != format.inexpressible.end())
            return reason->second;

    return nullptr;
}

/** A session's state as this format saves it: an instance of its own, set up as the
    session says, plays one block (which brings it the changes a format sends with
    audio) and saves. */
std::vector<char> savedState (const Format& format, const ControlScenarios::Session& session, double sampleRate, int blockSize)
{
    auto source = format.load (sampleRate, blockSize);
    source->activate();

    for (const auto& control : ControlScenarios::join ({ ControlScenarios::setProgram (session.program), ControlScenarios::setValues (session.values) }))
        source->apply (control);

    Input input (blockSize);
    input.next (true);
    source->process (input.inputs.data(), input.outputs.data(), blockSize);

    CallCounts ignored;
    return source->saveState (ignored);
}

/** What the audio calls of one scenario did. */
struct Played
{
    CallCounts counts;
    long calls = 0;
    long changes = 0;        // parameter and program changes brought by the calls
    long faulty = 0;         // calls that allocated, freed or locked
    std::string firstFaulty; // where the first of them did it
};

class WrapperAudioThread : public testing::TestWithParam<std::tuple<Format, double>>
{
protected:
    static constexpr int blockSize = 64;
    static constexpr int events = 6;

    const Format& format() const { return std::get<0> (GetParam()); }
    double rate() const { return std::get<1> (GetParam()); }

    /** Replays a scenario as ControlScenarios::Runner replays it to the processor. */
    Played play (const ControlScenarios::Scenario& scenario)
    {
        std::map<const ControlScenarios::Session*, std::vector<char>> states;

        for (const auto* control : ControlScenarios::everyControl (scenario))
            if (control->kind == Kind::session && states.count (control->session.get()) == 0)
                states[control->session.get()] = savedState (format(), *control->session, rate(), blockSize);

        auto plugin = format().load (rate(), blockSize);
        Played played;

        if (! plugin->getError().empty())
        {
            ADD_FAILURE() << format().name << ": " << plugin->getError();
            return played;
        }

        const auto apply = [&] (const ControlScenarios::Action& action) {
            for (const auto& control : action)
            {
                if (control.kind == Kind::session)
                {
                    CallCounts ignored;
                    plugin->loadState (states.at (control.session.get()), ignored);
                }
                else
                {
                    plugin->apply (control);
                }
            }
        };

        apply (scenario.setUp);
        plugin->activate();

        Input input (blockSize);

        // Long enough to fill the delay memories; not counted, as in the processor test.
        audioThread.run ([&] {
            for (int b = (int) std::ceil (0.3 * rate() / blockSize); --b >= 0;)
            {
                input.next (false);
                plugin->process (input.inputs.data(), input.outputs.data(), blockSize);
            }

            InterposingCounter::takeFirstTraces();
        });

        const auto playBlocks = [&] (int blocks, bool silent) {
            audioThread.run ([&] {
                for (int b = 0; b < blocks; ++b)
                {
                    input.next (silent);
                    const int changes = plugin->changesForNextCall();
                    const auto call = plugin->process (input.inputs.data(), input.outputs.data(), blockSize);
                    const bool faulty = call.allocations > 0 || call.frees > 0 || call.locks > 0;

                    played.counts += call;
                    played.changes += changes;
                    played.faulty += faulty ? 1 : 0;
                    ++played.calls;

                    if (faulty && played.firstFaulty.empty())
                        played.firstFaulty = "call " + std::to_string (played.calls) + " (" + std::to_string (changes) + " changes) made "
                            + std::to_string (call.allocations) + " allocations, " + std::to_string (call.frees) + " frees and "
                            + std::to_string (call.locks) + " locks\n" + InterposingCounter::takeFirstTraces();
                    else
                        InterposingCounter::takeFirstTraces();
                }
            });
        };

        for (int e = 0; e < events; ++e)
        {
            for (const auto& step : ControlScenarios::eventAt (scenario, e))
            {
                apply (step.action);
                playBlocks (ControlScenarios::blocksFor (step, rate(), blockSize, RateBands::rampLength (rate())), step.silent);
            }
        }

        return played;
    }

    void playOneBlock (HostedPlugin& plugin)
    {
        audioThread.run ([&] {
            Input input (blockSize);
            input.next (false);
            plugin.process (input.inputs.data(), input.outputs.data(), blockSize);
        });
    }

    AudioThread audioThread;
};

TEST_P (WrapperAudioThread, NoControlActionMakesTheAudioCallAllocateFreeOrLock)
{
    Played all;
    int scenarios = 0;

    for (const auto& scenario : ControlScenarios::makeScenarios())
    {
        if (const auto* reason = whyNotPlayable (format(), scenario))
        {
            std::cout << format().name << ": " << scenario.name << " not played: " << reason << std::endl;
            continue;
        }

        const auto result = play (scenario);
        const auto& counts = result.counts;

        EXPECT_GT (result.calls, 0) << scenario.name;
        EXPECT_TRUE (counts.allocations == 0 && counts.frees == 0 && counts.locks == 0)
            << scenario.name << ": " << result.calls << " calls of " << format().audioCall << " made " << counts.allocations
            << " allocations, " << counts.frees << " frees and " << counts.locks << " locks, in " << result.faulty
            << " of them; the first of them: " << result.firstFaulty;

        all.counts += result.counts;
        all.calls += result.calls;
        all.changes += result.changes;
        ++scenarios;
    }

    std::cout << format().name << " at " << rate() << " Hz, " << scenarios << " scenarios: " << all.calls << " calls of "
              << format().audioCall << ", bringing " << all.changes << " parameter and program changes, made "
              << all.counts.allocations << " allocations, " << all.counts.frees << " frees and " << all.counts.locks << " locks"
              << std::endl;
}

TEST_P (WrapperAudioThread, TheControlsReachThePlugInAsAHostSendsThem)
{
    // Values and a program sent while audio plays, and a session loaded then, leave the
    // plug-in in the state of an instance that was set up so before it played: the
    // scenarios above do change what they are meant to.
    using namespace ControlScenarios;
    Values defaults {};

    for (int i = 0; i < ParameterTable::count; ++i)
        defaults[(size_t) i] = ParameterTable::defaultValue (i);

    const auto playing = [this] {
        auto plugin = format().load (rate(), blockSize);
        plugin->activate();
        playOneBlock (*plugin);
        return plugin;
    };

    const auto send = [this] (HostedPlugin& plugin, const Action& action) {
        for (const auto& control : action)
            plugin.apply (control);

        playOneBlock (plugin);
    };

    CallCounts ignored;
    auto plugin = playing();
    const auto untouched = plugin->saveState (ignored);
    send (*plugin, setValues (engagedHallStereo));
    const auto withValues = plugin->saveState (ignored);
    EXPECT_NE (withValues, untouched);
    EXPECT_EQ (withValues, savedState (format(), { 0, engagedHallStereo }, rate(), blockSize));

    if (format().inexpressible.count (Kind::program) == 0)
    {
        plugin = playing();
        send (*plugin, setProgram (5));
        EXPECT_EQ (plugin->saveState (ignored), savedState (format(), { 5, defaults }, rate(), blockSize));
    }

    const auto session = savedState (format(), { 2, engagedPlateStereo }, rate(), blockSize);
    plugin = playing();
    plugin->loadState (session, ignored);
    playOneBlock (*plugin);
    EXPECT_EQ (plugin->saveState (ignored), session);
}

TEST_P (WrapperAudioThread, TheCounterSeesInsideThePlugIn)
{
    // The state calls build and parse the state document, and a load takes the state
    // lock: counted as an audio call is, they must show up, or the test above could
    // pass by seeing nothing of the plug-in.
    auto plugin = format().load (rate(), blockSize);
    ASSERT_TRUE (plugin->getError().empty()) << plugin->getError();
    plugin->activate();

    CallCounts save, load;
    const auto state = plugin->saveState (save);
    ASSERT_FALSE (state.empty());
    plugin->loadState (state, load);

    EXPECT_GT (save.allocations, 0u);
    EXPECT_GT (save.frees, 0u);
    EXPECT_GT (load.allocations, 0u);
    EXPECT_GT (load.locks, 0u);
}

std::string caseName (const testing::TestParamInfo<std::tuple<Format, double>>& info)
{
    return TestNames::testName (std::string (std::get<0> (info.param).name) + " " + std::to_string ((int) std::get<1> (info.param)));
}

INSTANTIATE_TEST_SUITE_P (Formats, WrapperAudioThread,
                          testing::Combine (testing::ValuesIn (formats), testing::Values (48000.0, 192000.0)),
                          caseName);
} // namespace

int main (int argc, char** argv)
{
    // The plug-ins read and write the user's documents and settings folders: the tests
    // get a home of their own.
    char home[] = "/tmp/dalvune-wrapper-tests-home-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all (home);
    return result;
}
