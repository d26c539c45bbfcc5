#pragma once

// Control actions a host or the editor performs while audio runs, each repeated many
// times over a long stretch of audio: the table alone, as data, so that every way of
// reaching the plug-in replays the same sequence. ControlScenarios.h plays it to the
// processor class (the block-timing benchmark, the audio-thread test); the host tests
// (tests/host/WrapperAudioThreadTest.cpp) send it through each plug-in format's own
// calls to the built binaries. Nothing here knows the processor.

#include "ParameterTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ControlScenarios
{
/** The input every replay plays, the same samples in every tool: stereo white noise
    at -12 dBFS RMS, `length` samples a channel (a power of two, to be read round and
    round by a mask). */
inline std::array<std::vector<float>, 2> replayNoise (int length)
{
    std::mt19937 generator (5190);
    const float peak = 0.25f * std::sqrt (3.0f); // a uniform distribution's RMS is peak / sqrt 3
    std::uniform_real_distribution<float> uniform (-peak, peak);
    std::array<std::vector<float>, 2> noise;

    for (auto& channel : noise)
    {
        channel.resize ((size_t) length);

        for (auto& sample : channel)
            sample = uniform (generator);
    }

    return noise;
}

using Values = std::array<float, ParameterTable::count>;

/** A host session, saved by an instance of its own that was set up so: its program
    made current, then its seven values written in index order. */
struct Session
{
    int program = 0;
    Values values {};
};

/** One control action: what is done, and to what. */
struct Control
{
    enum class Kind
    {
        parameter,   // parameter `index` is set to `value`
        program,     // program `index` becomes the current one
        channel,     // the A/B compare selects channel `index`
        copyChannel, // channel `index` is copied over channel `target`
        session      // the host loads the state that `session` saved
    };

    Kind kind = Kind::parameter;
    int index = 0;
    float value = 0.0f;
    int target = 0;
    std::shared_ptr<const Session> session;
};

/** Controls applied in order, at one moment between two blocks; empty for none. */
using Action = std::vector<Control>;

/** One control action, then the audio that plays before the next one. */
struct Step
{
    Action action; // message-thread side, between two blocks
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
    Action setUp;             // values, programs or channels before playback is prepared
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
inline Action join (std::initializer_list<Action> parts)
{
    Action all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

inline Control makeControl (Control::Kind kind, int index, float value = 0.0f, int target = 0)
{
    Control control;
    control.kind = kind;
    control.index = index;
    control.value = value;
    control.target = target;
    return control;
}

inline Action setParameter (int index, float value) { return { makeControl (Control::Kind::parameter, index, value) }; }

inline Action setValues (const Values& values)
{
    Action action;

    for (int i = 0; i < ParameterTable::count; ++i)
        action.push_back (makeControl (Control::Kind::parameter, i, values[(size_t) i]));

    return action;
}

inline Action setModel (int model, bool stereoOn)
{
    return join ({ setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model)),
                   setParameter (ParameterTable::stereoOn, stereoOn ? 1.0f : 0.0f) });
}

inline Action setProgram (int program) { return { makeControl (Control::Kind::program, program) }; }
inline Action selectChannel (int channel) { return { makeControl (Control::Kind::channel, channel) }; }
inline Action copyChannel (int from, int to) { return { makeControl (Control::Kind::copyChannel, from, 0.0f, to) }; }

inline Action loadSession (std::shared_ptr<const Session> session)
{
    auto control = makeControl (Control::Kind::session, 0);
    control.session = std::move (session);
    return { control };
}

/** Every control of a scenario, its set-up first, for a caller that must know them
    all beforehand (which states to save, whether it can send each one). */
inline std::vector<const Control*> everyControl (const Scenario& scenario)
{
    std::vector<const Control*> all;

    for (const auto& control : scenario.setUp)
        all.push_back (&control);

    for (const auto& event : scenario.cycle)
        for (const auto& step : event)
            for (const auto& control : step.action)
                all.push_back (&control);

    return all;
}

inline std::string lowerCaseModelName (int model)
{
    std::string name = ParameterTable::modelNames[(size_t) model];
    std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return name;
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

//==============================================================================
/** Every scenario. */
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
    // reverb 0 the room's is under 1.4 s) and a span of its silence has ended; the
    // first block of sound wakes it.
    // clang-format off
    table.push_back ({ "rest-and-wake", "silence for longer than the tail, then sound; Room at reverb 0, StereoOn on",
                       join ({ setModel (room, true), setParameter (PT::reverb, 0.0f) }),
                       { { Step { {}, 2.0, 0, false, true },
                           Step { {}, 0.2 } } } });
    // clang-format on

    {
        constexpr int first = 3, second = 8;

        table.push_back ({ "program-change",
                           "setCurrentProgram between programs differing in all seven values (Hall on/stereo, Shimmer bypassed/mono)",
                           join ({ setProgram (second), setValues (bypassedShimmerMono), setProgram (first), setValues (engagedHallStereo) }),
                           { { Step { setProgram (second), 0.3, 1, true } },
                             { Step { setProgram (first), 0.3, 1, true } } } });
    }

    // clang-format off
    table.push_back ({ "ab-switch", "selectChannel 1 and 0 in turn; A Hall stereo, B Shimmer mono, all values differ but onBypass",
                       join ({ setValues (engagedHallStereo), copyChannel (0, 1), selectChannel (1),
                               setValues (engagedShimmerMono), selectChannel (0) }),
                       { { Step { selectChannel (1), 0.3, 1, true } },
                         { Step { selectChannel (0), 0.3, 1, true } } } });
    // clang-format on

    {
        const auto plateSession = std::make_shared<const Session> (Session { 2, engagedPlateStereo });
        const auto roomSession = std::make_shared<const Session> (Session { 9, engagedRoomMono });

        // clang-format off
        table.push_back ({ "state-load", "setStateInformation of two saved sessions in turn (Plate stereo, Room mono)",
                           loadSession (plateSession),
                           { { Step { loadSession (roomSession), 0.3, 1, true } },
                             { Step { loadSession (plateSession), 0.3, 1, true } } } });
        // clang-format on
    }

    return table;
}

//==============================================================================
inline const Event& eventAt (const Scenario& scenario, int e)
{
    return scenario.cycle[(size_t) e % scenario.cycle.size()];
}

/** Blocks of a step at a rate and block size, for a processor whose fades take
    rampLength samples. */
inline int blocksFor (const Step& step, double sampleRate, int blockSize, int rampLength)
{
    const double samples = step.seconds * sampleRate + step.ramps * rampLength;
    return std::max (1, (int) std::ceil (samples / blockSize));
}
} // namespace ControlScenarios
