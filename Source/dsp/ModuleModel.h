#pragma once

#include "FxBase.h"
#include "ModelControls.h"
#include "ModelMemory.h"
#include "RunLength.h"
#include "Simd.h"
#include "SmoothVolume.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <type_traits>
#include <utility>

/** A complete reverb model as the processor drives it, with the behaviour that all
    five models share: parameter storage and defaults, the "StereoOn" handling and
    its arrangement message, the ramped dry and wet gains, the block entry, rest, the
    common part of prepare() and the model's signal memory.

    A model always processes: its "Bypass" slot is kept as a parameter, but the fade
    that is heard when the reverb is switched off is the audio engine's, which keeps
    every model engaged.

    The five models are NetworkModels (NetworkModel.h): that base owns the lifecycle
    of the model's building blocks and the run entry, so a model's own file holds its
    constants, its layout, its network and the conversions of "Reverb" and "Tone".
    The hooks below are called once per block or per setting, never per sample.
    All calls come from one thread at a time, the host's audio thread, except
    deliverArrangementMessages. */
class ModuleModel : public FxBase,
                    public juce::ActionBroadcaster
{
public:
    /** Where a model keeps its named parameters; the hall model has an unused slot at 1. */
    struct ParameterSlots
    {
        int bypass, stereoOn, reverb, tone, dryLevel, wetLevel, count;
    };

    static constexpr ParameterSlots standardSlots { 0, 1, 2, 3, 4, 5, 6 };

    /** The message sent when the model's output arrangement changes. */
    static const juce::String& arrangementMessage();

    ~ModuleModel() override = default;

    //==============================================================================
    void setSampleRate (float newSampleRate) override;
    void initialise() override;
    void update() override;

    /** Silences the model's memory; a model's own clear() ends with this. Cheap while
        the other bank of the memory is silent (see ModelMemory). A model at rest stays
        at rest: silent memory on silent input puts out the zeros rest does. */
    void clear() override
    {
        memory.clear();
        networkWidth = 0;
    }

    void processStereo (float* left, float* right, int numSamples) final;
    void processMono (float* samples, int numSamples) final;
    void setParameter (int index, float value) final;
    void parameterChanged (int index) final;
    float getDefaultParameter (int index) final;
    const char* getParameterName (int index) final;
    void prepare() override;

    /** The delay memory, for the owner that keeps its spare bank clean. */
    ModelMemory& getMemory() noexcept { return memory; }

    //==============================================================================
    /** Rest never cuts a tail louder than this (-140 dBFS). */
    static constexpr float restLevel = 1.0e-7f;

    /** What the output must stay below for a whole span before the model rests
        (-150 dBFS): a tail that has stayed under a level for a span can still swell
        above it afterwards, by up to 6.6 dB measured over every model and setting, so
        the judgement keeps 10 dB clear of restLevel. */
    static constexpr float restThreshold = 3.1622777e-8f;

    /** The model rests at the end of a span of its own samples (getRestSpan, counted
        from its prepare()) over which its input was exactly zero and its output stayed
        below restThreshold, once the input has been zero for longer than this many
        samples (the tail its owner reports for it). At rest it puts out zeros and
        computes nothing, but everything that moves with time (modulator phases, noise
        walks, ramps, counters) moves as processing the silence would; the first sample
        of sound wakes it on that sample, from the signal state it rested in. So the
        output depends on the input and the settings alone, never on how they come in
        blocks, and differs from a model that never rests by less than restLevel.
        Until its owner sets it, a model never rests. */
    void setRestAfter (juce::int64 numSamples) noexcept { restAfter = numSamples; }

    bool isResting() const noexcept { return resting; }

    /** The span of samples over which the output is judged before a rest: long enough
        to reach across the slowest swells of the quietest tails (a third of a second
        at 44.1 and 48 kHz, the same time at every rate). */
    int getRestSpan() const noexcept { return restSpan; }

    /** A block of exactly silent input, not looked at: a model at rest moves on as
        processing it would (it puts out the zeros it was given) and returns true; a
        model that is not at rest does nothing and returns false. `stereoBlock` says
        which of the two entries the block would have taken. */
    bool restThrough (int numSamples, bool stereoBlock) noexcept
    {
        beginBlock (stereoBlock);

        if (! resting)
            return false;

        restThroughSamples (numSamples);
        return true;
    }

    /** The vector instructions the sample loops run on: the best this machine offers
        (Simd::bestPath) unless set here, for comparing the paths. A path the machine
        cannot run is ignored. */
    void setSimdPath (Simd::Path path) noexcept
    {
        if (Simd::canRun (path))
            simdPath = path;
    }

    Simd::Path getSimdPath() const noexcept { return simdPath; }

    /** Message thread: sends the arrangement message once for every change of the
        output arrangement since the last call. The audio thread only counts them:
        posting a message there would lock. */
    void deliverArrangementMessages();

    //==============================================================================
    /** The slot this model keeps a control in. */
    int slotOf (ModelControls::Control) const noexcept;

    /** A control's new value, by name: setParameter on its slot. */
    void setControl (ModelControls::Control c, float value) { setParameter (slotOf (c), value); }

    /** parameterChanged for a control, by name. */
    void controlChanged (ModelControls::Control c) { parameterChanged (slotOf (c)); }

    /** Every control at once, with the model engaged (its "Bypass" slot on), as the
        engine sets them when it prepares. */
    void setControls (const ModelControls&);

    const ParameterSlots& getSlots() const noexcept { return slots; }
    bool isStereoOn() const noexcept { return stereoOn; }
    const SmoothVolume& getDryRamp() const noexcept { return dryRamp; }
    const SmoothVolume& getWetRamp() const noexcept { return wetRamp; }

protected:
    ModuleModel (const char* label, ParameterSlots parameterSlots);

    /** The last step of every model's constructor, once its blocks exist: allocates
        the parameters, sets each to its default through setParameter, then clears
        and initialises the model. */
    void finishConstruction();

    //==============================================================================
    // A model's own parts.

    /** The stereo sample loop over a block, in place. */
    virtual void processStereoSamples (float* left, float* right, int numSamples) = 0;

    /** The mono sample loop over a block, in place. */
    virtual void processMonoSamples (float* samples, int numSamples) = 0;

    /** Converts a new "Reverb" value to the model's decay or feedback. */
    virtual void setReverbAmount (float value) = 0;

    /** Converts a new "Tone" value to the model's tone setting. */
    virtual void setToneAmount (float value) = 0;

    /** Side effects of a reported "Tone" change, for models that apply it there. */
    virtual void toneChanged() {}

    /** prepare(): the model's fixed settings (gains, corner frequencies, rates). */
    virtual void applyFixedSettings() {}

    /** prepare(): smoothed values jump to their targets. */
    virtual void snapSmoothedValues() {}

    /** At rest: moves on by numSamples everything that moves with time (gain ramps,
        smoothing, modulator phases, noise walks, reduced-rate counters) exactly as
        processing that much silence would, and nothing else. A model with more of
        those adds them. Called for every stretch of rest, so it must cost next to
        nothing per call: what is not settled moves on by the whole stretch at once. */
    virtual void restFor (int numSamples) noexcept
    {
        wetRamp.advance (numSamples);
        dryRamp.advance (numSamples);
    }

    //==============================================================================
    /** Calls body (isa, offset, count) for the runs that make up a block, in order,
        none longer than runLength, all compiled for this model's vector path (isa is
        Simd::Avx or Simd::Baseline, for kernels that pack registers by their width). */
    template <typename Body>
    void forEachRun (int numSamples, Body&& body)
    {
        Simd::run (simdPath, [&] (auto isa) {
            for (int start = 0; start < numSamples; start += runLength)
                body (isa, start, std::min (runLength, numSamples - start));
        });
    }

    /** A network runs `width` channels side by side from here on. Its memory holds
        frames of the width it runs, so a change of width starts it from silence. */
    void useNetworkWidth (int width) noexcept
    {
        if (networkWidth != 0 && networkWidth != width)
            clear();

        networkWidth = width;
    }

    /** The end of a run: `wet` holds a frame per output channel (V is Lanes for a
        stereo block, double for a mono one); each goes through the wet ramp, the
        block's input through the dry ramp, and their sum replaces the input. */
    template <typename V>
    void mixOutput (double* wet, float* left, float* right, int count) noexcept
    {
        double* dry = dryRun.data();

        for (int n = 0; n < count; ++n)
        {
            if constexpr (laneCount<V> == 2)
            {
                dry[2 * n] = (double) left[n];
                dry[2 * n + 1] = (double) right[n];
            }
            else
            {
                dry[n] = (double) left[n];
            }
        }

        wetRamp.process<V> (wet, count);
        dryRamp.process<V> (dry, count);

        for (int n = 0; n < count; ++n)
        {
            if constexpr (laneCount<V> == 2)
            {
                left[n] = (float) (wet[2 * n] + dry[2 * n]);
                right[n] = (float) (wet[2 * n + 1] + dry[2 * n + 1]);
            }
            else
            {
                left[n] = (float) (wet[n] + dry[n]);
            }
        }
    }

    //==============================================================================
    /** Whether prepare() begins with clear(). */
    bool clearsOnPrepare = true;

    /** Whether the stereo loop restarts from silence when "StereoOn" changed. */
    bool clearsOnStereoChange = true;

    bool stereoOn = false;
    bool stereoProcessed = false;
    bool outputsStereo = false;
    bool outputsStereoAnnounced = true;

    float dryGain = 1.0f;
    float wetGain = 1.0f;
    SmoothVolume wetRamp;
    SmoothVolume dryRamp;

    /** The delay buffers of the model's blocks (they take them with useMemory). */
    ModelMemory memory;

    /** The longest run the model's network takes at its rate (see RunLength.h). */
    int runLength = 1;

    /** Whether a block has a useMemory (for the models' block lists). */
    template <typename Block, typename = void>
    struct UsesMemory : std::false_type
    {
    };

    template <typename Block>
    struct UsesMemory<Block, std::void_t<decltype (std::declval<Block&>().useMemory (std::declval<ModelMemory&>()))>> : std::true_type
    {
    };

    /** Whether a block has anything that moves with time (a write position, a phase,
        a noise walk): then it has a skip (numSamples) for rest. */
    template <typename Block, typename = void>
    struct MovesWithTime : std::false_type
    {
    };

    template <typename Block>
    struct MovesWithTime<Block, std::void_t<decltype (std::declval<Block&>().skip (juce::int64 {}))>> : std::true_type
    {
    };

    /** A block's part of restFor (for the models' block lists). */
    template <typename Block>
    static void skipBlock (Block& block, juce::int64 numSamples) noexcept
    {
        if constexpr (MovesWithTime<Block>::value)
            block.skip (numSamples);
    }

private:
    void applyStereoOn (bool flag);

    /** What a block changes before any of its samples, at rest or not: a new
        "StereoOn" on a stereo block, or a new network width, starts from silence. */
    void beginBlock (bool stereoBlock) noexcept;

    /** Both block entries: `right` is nullptr for a mono block. The block goes through
        in pieces that end where a span ends, resting through silence while at rest. */
    void processBlock (float* left, float* right, int numSamples);

    /** Samples up to the end of the current span at most, through the sample loops,
        and what they say about resting. */
    void processPiece (float* left, float* right, int numSamples);

    /** Moves the model and its span on by numSamples of rest. */
    void restThroughSamples (int numSamples) noexcept;

    const char* const label;
    const ParameterSlots slots;
    std::atomic<int> pendingArrangementMessages { 0 };

    Simd::Path simdPath = Simd::bestPath();
    juce::int64 restAfter = std::numeric_limits<juce::int64>::max();
    juce::int64 silentInput = 0; // samples of exactly zero input up to now
    int restSpan = 16384;
    int spanPosition = 0;  // samples of the current span so far
    float spanPeak = 0.0f; // of the current span's output, while its input is silent
    bool resting = false;
    int networkWidth = 0; // 0 after a clear: silent memory suits any width
    alignas (32) std::array<double, 2 * maxRunLength> dryRun {};
};
