#include "AudioEngine.h"

#include "TailLength.h"
#include "dsp/RateBands.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** Non-finite input (from a faulty plug-in upstream or a glitching interface) would
    stay in the reverb's memory for good: it counts as silence. Written without a
    branch so that the compiler can vectorise it. Returns whether every sample is
    (then) exactly zero, of either sign. */
bool replaceNonFinite (float* samples, int numSamples) noexcept
{
    juce::uint32 any = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        const bool finite = (bits & 0x7f800000u) != 0x7f800000u;
        samples[i] = finite ? samples[i] : 0.0f;
        any |= finite ? bits & 0x7fffffffu : 0u;
    }

    return any == 0;
}

/** out = (1 - gain) dry + gain out, as the bypass fade mixes each sample. */
void mixSteady (float* out, const float* dry, int numSamples, float gain) noexcept
{
    const float dryGain = 1.0f - gain;

    for (int i = 0; i < numSamples; ++i)
        out[i] = dryGain * dry[i] + gain * out[i];
}

/** The host parameter of each control a model is played with: the same names in the
    same order. */
constexpr int parameterOf (ModelControls::Control c) noexcept
{
    return ParameterTable::stereoOn + (int) c;
}

static_assert (parameterOf (ModelControls::Control::stereoOn) == ParameterTable::stereoOn
               && parameterOf (ModelControls::Control::reverb) == ParameterTable::reverb
               && parameterOf (ModelControls::Control::tone) == ParameterTable::tone
               && parameterOf (ModelControls::Control::wetLevel) == ParameterTable::wetLevel
               && parameterOf (ModelControls::Control::dryLevel) == ParameterTable::dryLevel);

/** The controls of a block, as the models take them. */
ModelControls modelControlsOf (const AudioEngine::Controls& controls) noexcept
{
    ModelControls m;
    m.stereoOn = controls[ParameterTable::stereoOn];
    m.reverb = controls[ParameterTable::reverb];
    m.tone = controls[ParameterTable::tone];
    m.wetLevel = controls[ParameterTable::wetLevel];
    m.dryLevel = controls[ParameterTable::dryLevel];
    return m;
}
} // namespace

AudioEngine::AudioEngine() = default;

void AudioEngine::prepare (double sampleRate, int maximumExpectedSamplesPerBlock, const Controls& controls)
{
    rate = sampleRate;
    rampLength = (juce::int16) RateBands::rampLength (sampleRate);
    bypassCounter = rampLength;
    switchDelaySamples = juce::jmax (0, juce::roundToInt (modelSwitchDelaySeconds * sampleRate));

    scratchLength = juce::jmax (maximumExpectedSamplesPerBlock, minimumScratchLength);
    for (auto* scratch : { &dryLeft, &dryRight, &crossfadeLeft, &crossfadeRight })
    {
        scratch->allocate ((size_t) scratchLength, true);
        ModelMemory::touchPages (scratch->get(), (size_t) scratchLength * sizeof (float));
    }

    for (auto* model : models)
    {
        model->setSampleRate ((float) sampleRate);
        model->setBufferSize (scratchLength);
    }

    prepareModels (controls);
}

void AudioEngine::prepareModels (const Controls& controls)
{
    bypassCounter = rampLength;
    bypassStep = 0.0f;
    isOn = controls[ParameterTable::onBypass] > 0.0f && ! bypassedByHost;
    bypassGain = bypassTarget = isOn ? 1.0f : 0.0f;

    // A switch asked for before now is settled by the type below.
    typeChangesSeen = controls.typeChanges;
    samplesUntilSwitch = -1;
    activeModel = incomingModel = ParameterTable::modelIndexFor (controls[ParameterTable::reverbType]);
    crossfadeActive = false;
    crossfadeGain = 1.0f;
    crossfadeStep = 0.0f;

    for (auto* model : models)
        model->reset();

    // The models stay engaged: onBypass is the engine's own fade.
    const auto played = modelControlsOf (controls);

    for (size_t m = 0; m < models.size(); ++m)
    {
        models[m]->setControls (played);

        for (const auto c : ModelControls::all)
            heldByModel[m][(size_t) parameterOf (c)] = controls[parameterOf (c)];
    }

    for (const auto c : ModelControls::all)
        lastPushed[(size_t) parameterOf (c)] = controls[parameterOf (c)];

    for (size_t m = 0; m < models.size(); ++m)
        updateRest ((int) m, controls[ParameterTable::reverb]);

    for (auto* model : models)
        model->prepare();
}

void AudioEngine::release()
{
    dryLeft.free();
    dryRight.free();
    crossfadeLeft.free();
    crossfadeRight.free();
    scratchLength = 0;
}

void AudioEngine::deliverArrangementMessages()
{
    for (auto* model : models)
        model->deliverArrangementMessages();
}

void AudioEngine::process (juce::AudioBuffer<float>& buffer, int numIn, int numOut, const Controls& controls,
                           bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    bypassedByHost = bypassed;

    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = (numIn > 1 || numOut > 1) && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    if (right == nullptr)
        numOut = numIn = 1;

    bool silent = replaceNonFinite (left, numSamples);

    if (numIn > 1)
        silent = replaceNonFinite (right, numSamples) && silent;

    if (scratchLength == 0)
    {
        // Not prepared: hosts must not get here; pass the input through.
        if (numOut > 1 && numIn < 2)
            std::copy (left, left + numSamples, right);

        return;
    }

    // The 50 ms before a model switch start at the block that first sees a new type.
    if (controls.typeChanges != typeChangesSeen)
    {
        typeChangesSeen = controls.typeChanges;
        samplesUntilSwitch = switchDelaySamples;
    }

    // The block goes through in pieces: none longer than the scratch buffers (a host
    // may exceed the size it announced), and one boundary exactly where the switch
    // falls, so that the switch does not depend on the host's block size.
    for (int start = 0; start < numSamples;)
    {
        if (samplesUntilSwitch == 0)
        {
            samplesUntilSwitch = -1;
            startSwitch (ParameterTable::modelIndexFor (controls[ParameterTable::reverbType]));
        }

        int length = juce::jmin (scratchLength, numSamples - start);

        if (samplesUntilSwitch > 0)
            length = juce::jmin (length, samplesUntilSwitch);

        processChunk (left + start, right != nullptr ? right + start : nullptr, length, numIn, numOut, controls, silent);

        if (samplesUntilSwitch > 0)
            samplesUntilSwitch -= length;

        start += length;
    }
}

void AudioEngine::startSwitch (int k) noexcept
{
    if (k == incomingModel)
        return;

    if (crossfadeActive && k == activeModel)
    {
        // Back to the model still playing: the one on its way in is simply dropped,
        // rather than running one model twice or clearing the tail that is heard.
        incomingModel = activeModel;
        crossfadeActive = false;
        crossfadeGain = 1.0f;
        return;
    }

    incomingModel = k;
    crossfadeGain = 1.0f;
    crossfadeStep = -1.0f / (float) rampLength;

    // Its memory was kept silent while it was not heard, so this costs no more than
    // setting up its filters.
    models[(size_t) k]->reset();
    models[(size_t) k]->prepare();
    forgetHeldValues (k);
    crossfadeActive = true;
}

void AudioEngine::cleanIdleMemory (int numSamples, bool modelsRun, const Controls& controls) noexcept
{
    auto budget = (size_t) numSamples * (size_t) cleaningPerSample;

    // The model a pending switch brings in goes first: it must start from silence.
    if (samplesUntilSwitch >= 0)
    {
        const int pending = ParameterTable::modelIndexFor (controls[ParameterTable::reverbType]);

        if (! (modelsRun && isHeard (pending)))
            budget -= models[(size_t) pending]->getMemory().clean (budget, false);
    }

    for (int m = 0; m < ParameterTable::numModels && budget > 0; ++m)
        budget -= models[(size_t) m]->getMemory().clean (budget, modelsRun && isHeard (m));
}

void AudioEngine::updateRest (int model, float reverb) noexcept
{
    // The tail the plug-in reports for the model at this setting.
    const double samples = std::ceil (TailLength::secondsFor (model, reverb) * rate);
    models[(size_t) model]->setRestAfter (restAllowed ? (juce::int64) juce::jlimit (0.0, 1.0e15, samples)
                                                      : std::numeric_limits<juce::int64>::max());
}

void AudioEngine::allowRest (bool allowed) noexcept
{
    restAllowed = allowed;

    for (int m = 0; m < ParameterTable::numModels; ++m)
        updateRest (m, models[(size_t) m]->getParameter (models[(size_t) m]->getSlots().reverb));
}

void AudioEngine::forgetHeldValues (int model) noexcept
{
    // NaN equals nothing, so the next block hands the model every value again.
    heldByModel[(size_t) model].fill (std::numeric_limits<float>::quiet_NaN());
}

void AudioEngine::pushControls (const Controls& controls, ModuleModel& target) noexcept
{
    for (const auto c : ModelControls::all)
    {
        const int index = parameterOf (c);
        const float value = controls[index];

        // Only what changed: a model works out its curves (logarithms, powers) from
        // every value it is given.
        for (size_t m = 0; m < models.size(); ++m)
        {
            if (heldByModel[m][(size_t) index] != value)
            {
                models[m]->setControl (c, value);
                heldByModel[m][(size_t) index] = value;

                if (index == ParameterTable::reverb)
                    updateRest ((int) m, value);
            }
        }

        if (value != lastPushed[(size_t) index])
        {
            target.controlChanged (c);
            lastPushed[(size_t) index] = value;
        }
    }
}

void AudioEngine::processChunk (float* left, float* right, int numSamples, int numIn, int numOut,
                                const Controls& controls, bool silent) noexcept
{
    const bool stereoIn = numIn > 1;
    const bool stereoOut = numOut > 1;

    if (stereoOut && ! stereoIn)
        std::copy (left, left + numSamples, right);

    const bool on = controls[ParameterTable::onBypass] > 0.0f && ! bypassedByHost;

    if (on != isOn)
    {
        isOn = on;

        // Engaging again starts the reverb from silence. Only the models that will
        // be heard need it now: the others are reset before they are heard again.
        if (on)
        {
            models[(size_t) activeModel]->clear();

            if (crossfadeActive)
                models[(size_t) incomingModel]->clear();
        }
    }

    if (! on && bypassGain < 1.0e-15f)
    {
        cleanIdleMemory (numSamples, false, controls);
        return;
    }

    // Silence into a model at rest, engaged and without a fade or a crossfade: the
    // block stays the zeros it came as, which is what the mix below would make of it.
    if (silent && on && ! crossfadeActive && bypassTarget == 1.0f && bypassGain == 1.0f && bypassCounter >= rampLength)
    {
        pushControls (controls, *models[(size_t) activeModel]);

        if (models[(size_t) activeModel]->restThrough (numSamples, stereoOut))
        {
            cleanIdleMemory (numSamples, true, controls);
            return;
        }
    }

    std::copy (left, left + numSamples, dryLeft.get());

    if (stereoIn || stereoOut)
        std::copy (right, right + numSamples, dryRight.get());

    const bool fading = crossfadeActive;
    const int target = incomingModel;
    auto& targetModel = *models[(size_t) target];

    pushControls (controls, targetModel);

    if (fading)
    {
        std::copy (left, left + numSamples, crossfadeLeft.get());

        if (stereoOut)
            std::copy (right, right + numSamples, crossfadeRight.get());
    }

    if (stereoOut)
        models[(size_t) activeModel]->processStereo (left, right, numSamples);
    else
        models[(size_t) activeModel]->processMono (left, numSamples);

    if (fading)
    {
        if (stereoOut)
            targetModel.processStereo (crossfadeLeft.get(), crossfadeRight.get(), numSamples);
        else
            targetModel.processMono (crossfadeLeft.get(), numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            if (crossfadeGain > 1.0e-15f)
            {
                crossfadeGain += crossfadeStep;

                if (crossfadeGain <= 1.0e-15f)
                {
                    crossfadeGain = 0.0f;
                    crossfadeActive = false;
                    activeModel = target;
                }
            }

            const float g = crossfadeGain;
            left[i] = (1.0f - g) * crossfadeLeft[i] + g * left[i];

            if (stereoOut)
                right[i] = (1.0f - g) * crossfadeRight[i] + g * right[i];
        }
    }

    const float targetGain = isOn ? 1.0f : 0.0f;

    if (targetGain != bypassTarget)
    {
        bypassTarget = targetGain;
        bypassCounter = 0;
        bypassStep = (targetGain - bypassGain) * (1.0f / (float) rampLength);
    }

    int i = 0;

    for (; i < numSamples && bypassCounter < rampLength; ++i)
    {
        ++bypassCounter;
        bypassGain += bypassStep;

        if (bypassGain > 1.0f)
            bypassGain = 1.0f;
        else if (bypassGain < 1.0e-15f)
            bypassGain = 0.0f;

        left[i] = (1.0f - bypassGain) * dryLeft[i] + bypassGain * left[i];

        if (stereoOut)
            right[i] = (1.0f - bypassGain) * dryRight[i] + bypassGain * right[i];
    }

    // Past the fade, the same sum with one gain for the rest of the block, which the
    // compiler takes many samples at a time.
    mixSteady (left + i, dryLeft.get() + i, numSamples - i, bypassGain);

    if (stereoOut)
        mixSteady (right + i, dryRight.get() + i, numSamples - i, bypassGain);

    cleanIdleMemory (numSamples, true, controls);
}
