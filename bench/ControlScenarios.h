#pragma once

// Control actions a host or the editor performs while audio runs, each repeated many
// times over a long stretch of audio, together with the loop that replays them. The
// table reaches the processor through its public API only and knows nothing about
// how a block is observed: the caller wraps every processBlock call (timing it,
// counting locks or allocations), so all tools replay exactly the same sequence.

#include "AudioEngine.h"
#include "DalvuneTQ5190AudioProcessor.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ControlScenarios
{
using Processor = DalvuneTQ5190AudioProcessor;
using Action = std::function<void (Processor&)>;
using Values = std::array<float, ParameterTable::count>;

/** One control action, then the audio that plays before the next one. */
struct Step
{
    Action action; // message-thread side, between two blocks; empty for none
    double seconds = 0.3;
    int ramps = 0; // plus this many of the processor's fade lengths, which depend on the rate
    bool changesReverbType = false;
    bool silent = false; // exactly zero input instead of noise
};

/** What counts as one event: usually one step; a bypass round trip is two. */
using Event = std::vector<Step>;

struct Scenario
{
    std::string name;
    std::string description;
    Action setUp;             // values, programs or channels before prepareToPlay
    std::vector<Event> cycle; // replayed in order, round and round
};

/** Where a block sits relative to the control actions. */
struct BlockInfo
{
    int index = 0; // from 0, warm-up not counted
    int event = 0;
    int sinceAction = -1; // 0 for the first block after an action; -1 before any action
};

//==============================================================================
inline void setValues (Processor& processor, const Values& values)
{
    for (int i = 0; i < ParameterTable::count; ++i)
        processor.setParameter (i, values[(size_t) i]);
}

inline Action setParameter (int index, float value)
{
    return [index, value] (Processor& p) { p.setParameter (index, value); };
}

inline Action setModel (int model, bool stereoOn)
{
    return [model, stereoOn] (Processor& p) {
        p.setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        p.setParameter (ParameterTable::stereoOn, stereoOn ? 1.0f : 0.0f);
    };
}

inline std::string lowerCaseModelName (int model)
{
    return juce::String (ParameterTable::modelNames[(size_t) model]).toLowerCase().toStdString();
}

// Two complete settings that differ in every value, so loading one over the other
// changes the model, the channel mode and bypass together.
inline constexpr Values engagedHallStereo { 1.0f, 0.25f, 1.0f, 0.7f, 0.3f, 0.6f, 0.4f };
inline constexpr Values bypassedShimmerMono { 0.0f, 1.0f, 0.0f, 0.35f, 0.8f, 0.45f, 0.55f };

// The A/B comparison is listened to, so both channels stay engaged there.
inline constexpr Values engagedShimmerMono { 1.0f, 1.0f, 0.0f, 0.35f, 0.8f, 0.45f, 0.55f };

// Sessions saved by two differently configured instances.
inline constexpr Values engagedPlateStereo { 1.0f, 0.5f, 1.0f, 0.65f, 0.45f, 0.55f, 0.5f };
inline constexpr Values engagedRoomMono { 1.0f, 0.0f, 0.0f, 0.4f, 0.6f, 0.5f, 0.45f };

inline std::shared_ptr<const juce::MemoryBlock> savedState (int program, const Values& values)
{
    auto source = std::make_unique<Processor>();
    source->setCurrentProgram (program);
    setValues (*source, values);

    auto state = std::make_shared<juce::MemoryBlock>();
    source->getStateInformation (*state);
    return state;
}

//==============================================================================
/** Every scenario; builds two processors to save the state chunks, so call it once. */
inline std::vector<Scenario> makeScenarios()
{
    using PT = ParameterTable::Index;
    constexpr int room = 0, hall = 1, plate = 2, shimmer = 4;
    std::vector<Scenario> table;

    for (int model = 0; model < ParameterTable::numModels; ++model)
        table.push_back ({ "steady-" + lowerCaseModelName (model),
                           std::string ("no control action; ") + ParameterTable::modelNames[(size_t) model] + ", StereoOn on",
                           setModel (model, true),
                           { { Step {} } } });

    {
        // clang-format off
        Scenario s { "model-switch", "reverb type to Room, Hall, Plate, Spring, Shimmer in turn; StereoOn on",
                     setModel (shimmer, true), {} };
        // clang-format on

        for (int model = 0; model < ParameterTable::numModels; ++model)
            s.cycle.push_back ({ Step { setParameter (PT::reverbType, ParameterTable::reverbTypeForModel (model)), 0.3, 1, true } });

        table.push_back (std::move (s));
    }

    // Engaging again starts the reverb from silence, so the first block after it is the
    // one to watch; the quick variant comes back while the fade-out is still running.
    // clang-format off
    table.push_back ({ "re-engage", "onBypass 0, the fade and 0.2 s more, then 1; Room, StereoOn on",
                       setModel (room, true),
                       { { Step { setParameter (PT::onBypass, 0.0f), 0.2, 1 },
                           Step { setParameter (PT::onBypass, 1.0f), 0.3 } } } });
    // clang-format on

    // clang-format off
    table.push_back ({ "quick-re-engage", "onBypass 0, then 1 after 10 ms; Room, StereoOn on",
                       setModel (room, true),
                       { { Step { setParameter (PT::onBypass, 0.0f), 0.01 },
                           Step { setParameter (PT::onBypass, 1.0f), 0.3 } } } });
    // clang-format on

    // The spring keeps ringing through a StereoOn change; the other four start again
    // from silence.
    for (int model : { room, hall, plate, shimmer })
        table.push_back ({ "stereo-toggle-" + lowerCaseModelName (model),
                           std::string ("StereoOn 1 and 0 in turn; ") + ParameterTable::modelNames[(size_t) model],
                           setModel (model, false),
                           { { Step { setParameter (PT::stereoOn, 1.0f), 0.3 } },
                             { Step { setParameter (PT::stereoOn, 0.0f), 0.3 } } } });

    // A silent track lets its model rest once the tail it reports has passed (at
    // reverb 0 the room's is under 1.4 s); the first block of sound wakes it.
    // clang-format off
    table.push_back ({ "rest-and-wake", "silence for longer than the tail, then sound; Room at reverb 0, StereoOn on",
                       [] (Processor& p) {
                           setModel (room, true) (p);
                           p.setParameter (PT::reverb, 0.0f);
                       },
                       { { Step { {}, 2.0, 0, false, true },
                           Step { {}, 0.2 } } } });
    // clang-format on

    {
        constexpr int first = 3, second = 8;

        table.push_back ({ "program-change",
                           "setCurrentProgram between programs differing in all seven values (Hall on/stereo, Shimmer bypassed/mono)",
                           [] (Processor& p) {
                               p.setCurrentProgram (second);
                               setValues (p, bypassedShimmerMono);
                               p.setCurrentProgram (first);
                               setValues (p, engagedHallStereo);
                           },
                           { { Step { [] (Processor& p) { p.setCurrentProgram (second); }, 0.3, 1, true } },
                             { Step { [] (Processor& p) { p.setCurrentProgram (first); }, 0.3, 1, true } } } });
    }

    // clang-format off
    table.push_back ({ "ab-switch", "selectChannel 1 and 0 in turn; A Hall stereo, B Shimmer mono, all values differ but onBypass",
                       [] (Processor& p)
                       {
                           setValues (p, engagedHallStereo);
                           p.copyChannel (0, 1);
                           p.selectChannel (1);
                           setValues (p, engagedShimmerMono);
                           p.selectChannel (0);
                       },
                       { { Step { [] (Processor& p) { p.selectChannel (1); }, 0.3, 1, true } },
                         { Step { [] (Processor& p) { p.selectChannel (0); }, 0.3, 1, true } } } });
    // clang-format on

    {
        const auto plateSession = savedState (2, engagedPlateStereo);
        const auto roomSession = savedState (9, engagedRoomMono);

        const auto load = [] (std::shared_ptr<const juce::MemoryBlock> state) {
            return [state] (Processor& p) { p.setStateInformation (state->getData(), (int) state->getSize()); };
        };

        // clang-format off
        table.push_back ({ "state-load", "setStateInformation of two saved sessions in turn (Plate stereo, Room mono)",
                           load (plateSession),
                           { { Step { load (roomSession), 0.3, 1, true } },
                             { Step { load (plateSession), 0.3, 1, true } } } });
        // clang-format on
    }

    return table;
}

//==============================================================================
/** Builds, prepares and plays one processor through a scenario, stereo in and out,
    on white noise at -12 dBFS RMS. The caller's block function makes every
    processBlock call of the run; actions, the input copy and the wait for a model
    switch happen outside it. */
class Runner
{
public:
    static constexpr int defaultEvents = 40;

    Runner (const Scenario& scenarioToRun, double rate, int samplesPerBlock, int events = defaultEvents)
        : scenario (scenarioToRun), sampleRate (rate), blockSize (samplesPerBlock), numEvents (events),
          buffer (2, samplesPerBlock), processor (std::make_unique<Processor>())
    {
        std::mt19937 generator (5190);
        const float peak = 0.25f * std::sqrt (3.0f); // a uniform distribution's RMS is peak / sqrt 3
        std::uniform_real_distribution<float> uniform (-peak, peak);

        for (auto& channel : noise)
        {
            channel.resize ((size_t) noiseLength);

            for (auto& sample : channel)
                sample = uniform (generator);
        }

        if (scenario.setUp)
            scenario.setUp (*processor);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~Runner() { processor->releaseResources(); }

    Processor& getProcessor() noexcept { return *processor; }

    /** Blocks that run() hands to the block function, so that a caller can size its
        records beforehand. */
    int getNumBlocks() const
    {
        int total = 0;

        for (int e = 0; e < numEvents; ++e)
            for (const auto& step : eventAt (e))
                total += blocksFor (step);

        return total;
    }

    /** Plays noise long enough to fill every delay memory, without the block function. */
    void warmUp (double seconds = 1.0)
    {
        juce::MidiBuffer midi;
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            fillInput();
            processor->processBlock (buffer, midi);
        }
    }

    /** blockFunction (Processor&, juce::AudioBuffer<float>&, juce::MidiBuffer&, const BlockInfo&)
        must call processBlock once with the buffers it is given. */
    template <typename BlockFunction>
    void run (BlockFunction&& blockFunction)
    {
        juce::MidiBuffer midi;
        BlockInfo info;
        incompleteSwitches = 0;

        for (info.event = 0; info.event < numEvents; ++info.event)
        {
            for (const auto& step : eventAt (info.event))
            {
                if (step.action)
                {
                    step.action (*processor);
                    info.sinceAction = 0;
                }

                const int blocks = blocksFor (step);

                for (int b = 0; b < blocks; ++b)
                {
                    if (step.silent)
                        buffer.clear();
                    else
                        fillInput();

                    blockFunction (*processor, buffer, midi, info);
                    ++info.index;

                    if (info.sinceAction >= 0)
                        ++info.sinceAction;

                    // The message thread's turn: it sends what the audio thread counted.
                    if (b == 0)
                        processor->timerCallback();
                }

                if (step.changesReverbType && ! switchCompleted())
                    ++incompleteSwitches;
            }
        }
    }

    /** Steps of the last run() that changed the reverb type of an engaged processor and
        ended without the new model playing alone: a sign that the run did not exercise
        the switch it was meant to. */
    int getIncompleteSwitches() const noexcept { return incompleteSwitches; }

private:
    static constexpr int noiseLength = 1 << 16;

    const Event& eventAt (int e) const { return scenario.cycle[(size_t) e % scenario.cycle.size()]; }

    int blocksFor (const Step& step) const
    {
        const double samples = step.seconds * sampleRate + step.ramps * processor->getEngine().getRampLength();
        return juce::jmax (1, (int) std::ceil (samples / blockSize));
    }

    bool switchCompleted() const
    {
        // A bypassed processor stops its models once the fade is out, a crossfade included.
        if (processor->getLiveValue (ParameterTable::onBypass) <= 0.0f)
            return true;

        return ! processor->getEngine().isCrossfading()
            && processor->getEngine().getActiveModel() == ParameterTable::modelIndexFor (processor->getLiveValue (ParameterTable::reverbType));
    }

    void fillInput() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto& source = noise[(size_t) c];

            for (int i = 0; i < blockSize; ++i)
                out[i] = source[(size_t) ((noiseCursor + i) & (noiseLength - 1))];
        }

        noiseCursor = (noiseCursor + blockSize) & (noiseLength - 1);
    }

    const Scenario& scenario;
    const double sampleRate;
    const int blockSize;
    const int numEvents;

    std::array<std::vector<float>, 2> noise;
    int noiseCursor = 0;
    juce::AudioBuffer<float> buffer;
    std::unique_ptr<Processor> processor;
    int incompleteSwitches = 0;
};
} // namespace ControlScenarios
