#pragma once

#include "FxBase.h"
#include "ModelMemory.h"
#include "SmoothVolume.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** A complete reverb model as the processor drives it, with the behaviour that all
    five models share: parameter storage and defaults, the engage/disengage
    crossfade behind "Bypass", the "StereoOn" handling and its arrangement message,
    the ramped dry and wet gains, the block entry, the common part of prepare() and
    the model's signal memory.

    A model supplies its sample loops and the conversions of "Reverb" and "Tone";
    the hooks below are called once per block or per setting, never per sample.
    All calls come from one thread at a time, the host's audio thread, except
    deliverArrangementMessages. */
class ModuleModel : public FxBase,
                    public juce::ActionBroadcaster
{
public:
    enum FadeState
    {
        Bypassed = 0,
        FadingIn = 1,
        Engaged = 2,
        FadingOut = 3
    };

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
        the other bank of the memory is silent (see ModelMemory). */
    void clear() override { memory.clear(); }

    void processStereo (float* left, float* right, int numSamples) final;
    void processMono (float* samples, int numSamples) final;
    void setParameter (int index, float value) final;
    void parameterChanged (int index) final;
    float getDefaultParameter (int index) final;
    const char* getParameterName (int index) final;
    void setBufferSize (int numSamples) final;
    void prepare() override;

    int getNumInputs() const noexcept { return numInputs; }

    /** The delay memory, for the owner that keeps its spare bank clean. */
    ModelMemory& getMemory() noexcept { return memory; }

    /** Message thread: sends the arrangement message once for every change of the
        output arrangement since the last call. The audio thread only counts them:
        posting a message there would lock. */
    void deliverArrangementMessages();

    //==============================================================================
    const ParameterSlots& getSlots() const noexcept { return slots; }
    FadeState getFadeState() const noexcept { return fadeState; }
    int getFadeLength() const noexcept { return fadeLength; }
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

    /** Starts the engage or disengage crossfade when "Bypass" changed since the last one. */
    void engageStep() noexcept;

    //==============================================================================
    /** Whether prepare() begins with clear(). */
    bool clearsOnPrepare = true;

    /** Whether the stereo loop restarts from silence when "StereoOn" changed. */
    bool clearsOnStereoChange = true;

    bool engaged = false;
    bool engagedApplied = false;
    FadeState fadeState = Bypassed;
    int fadeLength = 2048;
    float fadeStep = 1.0f / 2048.0f;
    float fadeWetGain = 0.0f;
    float fadeDryGain = 1.0f;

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

private:
    void applyStereoOn (bool flag);
    void runStereoLoop (float* left, float* right, int numSamples);

    template <bool stereo>
    void mixFade (float* left, float* right, int numSamples) noexcept;

    const char* const label;
    const ParameterSlots slots;
    const int numInputs = 1;
    std::atomic<int> pendingArrangementMessages { 0 };

    juce::HeapBlock<float> dryBufferLeft;
    juce::HeapBlock<float> dryBufferRight;
};
