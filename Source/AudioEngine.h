#pragma once

#include "ParameterTable.h"
#include "dsp/ConcertHallReverb.h"
#include "dsp/PlateReverb3.h"
#include "dsp/RoomReverb.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The sound of the plug-in: the five models, the 50 ms wait and the crossfade of a
    model switch, the fade of onBypass and of the host's bypass, and the upkeep of the
    models' memory.

    Threads: prepare, release and process run on the thread that processes (one call at
    a time); deliverArrangementMessages on the message thread. Nothing here allocates,
    locks or waits outside prepare and release. */
class AudioEngine
{
public:
    static constexpr double modelSwitchDelaySeconds = 0.05;
    static constexpr int minimumScratchLength = 16384;

    /** Doubles of idle model memory zeroed per sample processed (2 KB): the biggest
        model is silent again within about 16 ms of audio at any rate. */
    static constexpr int cleaningPerSample = 256;

    /** What the engine plays for one block: the seven values, on their steps, and the
        count of reverb-type changes written so far (see ProgramBank). */
    struct Controls
    {
        std::array<float, ParameterTable::count> values;
        juce::uint32 typeChanges;

        float operator[] (int index) const noexcept { return values[(size_t) index]; }
    };

    AudioEngine();

    /** Sizes the scratch buffers and configures every model for the controls. */
    void prepare (double sampleRate, int maximumExpectedSamplesPerBlock, const Controls&);
    void release();

    /** One host block in place, mono or stereo. A host bypass fades the reverb out
        like onBypass. Any block size: it runs in pieces no longer than the scratch
        buffers, split where a model switch falls. */
    void process (juce::AudioBuffer<float>&, int numIn, int numOut, const Controls&, bool bypassedByHost) noexcept;

    /** Message thread: sends the arrangement messages the models counted. */
    void deliverArrangementMessages();

    //==============================================================================
    // For tests and tools on the thread that processes.
    int getRampLength() const noexcept { return rampLength; }
    int getScratchLength() const noexcept { return scratchLength; }
    int getSwitchDelaySamples() const noexcept { return switchDelaySamples; }

    /** Samples of audio until the pending model switch, or -1 when none is pending. */
    int getSamplesUntilSwitch() const noexcept { return samplesUntilSwitch; }
    int getActiveModel() const noexcept { return activeModel; }
    int getIncomingModel() const noexcept { return incomingModel; }
    bool isCrossfading() const noexcept { return crossfadeActive; }
    ModuleModel& getModel (int modelIndex) noexcept { return *models[(size_t) modelIndex]; }

    /** Whether the models may rest on silence (they may unless told otherwise): for
        comparing renders with and without rest. */
    void allowRest (bool allowed) noexcept;

private:
    /** The block path for at most scratchLength samples; `silent` when every input
        sample is exactly zero. */
    void processChunk (float* left, float* right, int numSamples, int numIn, int numOut, const Controls&, bool silent) noexcept;

    /** Configures every model from the controls. */
    void prepareModels (const Controls&);

    /** Resets and prepares model k and starts the crossfade to it. */
    void startSwitch (int k) noexcept;

    /** Zeroes a bounded share of the memory of models that are not heard, so that a
        model restarting from silence finds a silent bank (see ModelMemory). */
    void cleanIdleMemory (int numSamples, bool modelsRun, const Controls&) noexcept;

    /** Hands the knobs and StereoOn to all five models, each only the values that
        changed for it; a changed value is reported to the model that will be heard only. */
    void pushControls (const Controls&, ModuleModel& target) noexcept;

    /** After a model's reset, which puts its settings back to their start. */
    void forgetHeldValues (int model) noexcept;

    /** A model rests after silence as long as the tail reported for it at `reverb`. */
    void updateRest (int model, float reverb) noexcept;

    bool isHeard (int modelIndex) const noexcept
    {
        return modelIndex == activeModel || (crossfadeActive && modelIndex == incomingModel);
    }

    // The five models, held for the engine's whole life in model-index order; the
    // audio path reaches them through `models`.
    RoomReverb roomReverb;
    ConcertHallReverb hallReverb;
    PlateReverb3 plateReverb;
    SpringReverb springReverb;
    ShimmerReverb shimmerReverb;
    const std::array<ModuleModel*, ParameterTable::numModels> models { &roomReverb, &hallReverb, &plateReverb,
                                                                       &springReverb, &shimmerReverb };

    double rate = 44100.0;
    juce::int16 rampLength = 2048;
    juce::int16 bypassCounter = 2048;
    float bypassGain = 1.0f;
    float bypassTarget = 1.0f;
    float bypassStep = 0.0f;
    bool isOn = true;
    bool bypassedByHost = false;

    int activeModel = 0;
    int incomingModel = 0;
    bool crossfadeActive = false;
    float crossfadeGain = 1.0f;
    float crossfadeStep = 0.0f;

    // The last values reported to a model, by parameter index.
    std::array<float, ParameterTable::count> lastPushed {};

    // The values each model was last given, by model and parameter index.
    std::array<std::array<float, ParameterTable::count>, ParameterTable::numModels> heldByModel {};

    bool restAllowed = true;

    int scratchLength = 0;
    juce::HeapBlock<float> dryLeft, dryRight, crossfadeLeft, crossfadeRight;

    // The model-switch debounce, counted in audio so that an offline render switches
    // where real-time playback does: the 50 ms start at the block that first sees the
    // count of type changes move.
    juce::uint32 typeChangesSeen = 0;
    int switchDelaySamples = 2400;
    int samplesUntilSwitch = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEngine)
};
