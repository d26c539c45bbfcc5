#include "ModuleModel.h"

#include "RateBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const juce::String& ModuleModel::arrangementMessage()
{
    // One text for every model and every message.
    static const juce::String message ("ModuleViewController arrangeModelInputsOutputs");
    return message;
}

ModuleModel::ModuleModel (const char* modelLabel, ParameterSlots parameterSlots)
    : label (modelLabel), slots (parameterSlots)
{
    name = "ModuleModel";
    arrangementMessage();
}

void ModuleModel::finishConstruction()
{
    parameters.reset (new float[(size_t) slots.count]());
    numParameters = slots.count;
    name = label;

    stereoOn = false;
    stereoProcessed = false;
    outputsStereo = false;
    outputsStereoAnnounced = true; // so that the default "StereoOn" of 0 announces itself once

    for (int i = 0; i < slots.count; ++i)
        setParameter (i, getDefaultParameter (i));

    // The default "StereoOn" announces itself at once, on the constructing thread,
    // before anyone can listen.
    deliverArrangementMessages();

    clear();
    initialise();
}

//==============================================================================
void ModuleModel::setSampleRate (float newSampleRate)
{
    FxBase::setSampleRate (newSampleRate);
    wetRamp.setSampleRate (newSampleRate);
    dryRamp.setSampleRate (newSampleRate);
    restSpan = 8 * RateBands::rampLength (newSampleRate);
}

void ModuleModel::initialise()
{
    wetRamp.settle();
    dryRamp.settle();
}

void ModuleModel::update()
{
    wetRamp.startRamp();
    dryRamp.startRamp();
}

//==============================================================================
float ModuleModel::getDefaultParameter (int index)
{
    if (index == slots.bypass)
        return 1.0f;

    if (index == slots.reverb || index == slots.tone || index == slots.dryLevel || index == slots.wetLevel)
        return 0.5f;

    return 0.0f; // "StereoOn", an unused slot, or outside the table
}

int ModuleModel::slotOf (ModelControls::Control c) const noexcept
{
    switch (c)
    {
        case ModelControls::Control::stereoOn: return slots.stereoOn;
        case ModelControls::Control::reverb: return slots.reverb;
        case ModelControls::Control::tone: return slots.tone;
        case ModelControls::Control::wetLevel: return slots.wetLevel;
        case ModelControls::Control::dryLevel: return slots.dryLevel;
    }

    return -1;
}

void ModuleModel::setControls (const ModelControls& controls)
{
    setParameter (slots.bypass, 1.0f);

    for (const auto c : ModelControls::all)
        setControl (c, controls[c]);
}

const char* ModuleModel::getParameterName (int index)
{
    if (index == slots.bypass) return "Bypass";
    if (index == slots.stereoOn) return "StereoOn";
    if (index == slots.reverb) return "Reverb";
    if (index == slots.tone) return "Tone";
    if (index == slots.dryLevel) return "DryLevel";
    if (index == slots.wetLevel) return "WetLevel";
    return "";
}

void ModuleModel::setParameter (int index, float value)
{
    // Unsigned, so that a negative index is ignored as well.
    if ((unsigned int) index >= (unsigned int) numParameters)
        return;

    parameters[(size_t) index] = value;

    if (index == slots.stereoOn)
    {
        applyStereoOn (value > 0.0f);
    }
    else if (index == slots.dryLevel)
    {
        dryGain = 2.0f * value;
        dryRamp.setTarget (dryGain);
    }
    else if (index == slots.wetLevel)
    {
        wetGain = 2.0f * value;
        wetRamp.setTarget (wetGain);
    }
    else if (index == slots.reverb)
    {
        setReverbAmount (value);
    }
    else if (index == slots.tone)
    {
        setToneAmount (value);
    }
}

void ModuleModel::parameterChanged (int index)
{
    if (index == slots.dryLevel)
        dryRamp.startRamp();
    else if (index == slots.wetLevel)
        wetRamp.startRamp();
    else if (index == slots.tone)
        toneChanged();
}

void ModuleModel::applyStereoOn (bool flag)
{
    stereoOn = flag;
    outputsStereo = stereoOn;

    if (outputsStereo != outputsStereoAnnounced)
        pendingArrangementMessages.fetch_add (1, std::memory_order_release);

    outputsStereoAnnounced = outputsStereo;
}

void ModuleModel::deliverArrangementMessages()
{
    for (int n = pendingArrangementMessages.exchange (0, std::memory_order_acquire); n > 0; --n)
        sendActionMessage (arrangementMessage());
}

//==============================================================================
void ModuleModel::prepare()
{
    if (clearsOnPrepare)
        clear();

    // The span count starts here, so that where a rest may begin depends on the audio
    // alone.
    resting = false;
    silentInput = 0;
    spanPosition = 0;
    spanPeak = 0.0f;

    applyFixedSettings();
    applyStereoOn (stereoOn);

    dryRamp.setTarget (dryGain);
    wetRamp.setTarget (wetGain);
    // Every model, the room included, takes its first stereo block after a prepare on
    // the network it was prepared for: a mismatch here would clear the model in that
    // block and start the room's tone smoothing again from 0.
    stereoProcessed = stereoOn;
    snapSmoothedValues();

    update();
}

//==============================================================================
void ModuleModel::beginBlock (bool stereoBlock) noexcept
{
    // Switching between the one-network and the two-network stereo paths starts
    // from silence rather than feeding one network's memory into the other. At rest
    // too: the clear puts the modulators back to their start, and they must move on
    // from there as they would while playing.
    if (stereoBlock && clearsOnStereoChange && stereoOn != stereoProcessed)
    {
        stereoProcessed = stereoOn;
        clear();
    }

    if (networkWidth != 0)
        useNetworkWidth (stereoBlock && ! stereoOn ? 2 : 1);
}

namespace
{
/** Whether samples [first, first + count) of a channel are all exactly zero (either
    sign). Or-ing the bits without the sign lets the compiler take many at a time. */
bool isSilent (const float* samples, int first, int count) noexcept
{
    juce::uint32 any = 0;

    for (int i = first; i < first + count; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        any |= bits & 0x7fffffffu;
    }

    return any == 0;
}

bool isSilent (const float* left, const float* right, int first, int count) noexcept
{
    return isSilent (left, first, count) && (right == nullptr || isSilent (right, first, count));
}

/** Samples at the start of a block before the first that is not exactly zero: a
    piece at a time, where the whole piece is silent. */
int leadingSilence (const float* left, const float* right, int numSamples) noexcept
{
    constexpr int piece = 32;
    int i = 0;

    while (i + piece <= numSamples && isSilent (left, right, i, piece))
        i += piece;

    while (i < numSamples && isSilent (left, right, i, 1))
        ++i;

    return i;
}

/** Samples at the end of a block after the last that is not exactly zero. */
int trailingSilence (const float* left, const float* right, int numSamples) noexcept
{
    int i = numSamples;

    while (i > 0 && isSilent (left, right, i - 1, 1))
        --i;

    return numSamples - i;
}

float peakOf (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}
} // namespace

void ModuleModel::restThroughSamples (int numSamples) noexcept
{
    restFor (numSamples);
    silentInput += numSamples;

    // A rest starts where a span ends, and its zeros are all the span's output.
    spanPosition = (int) (((juce::int64) spanPosition + numSamples) % restSpan);
}

void ModuleModel::processPiece (float* left, float* right, int numSamples)
{
    const int trailing = trailingSilence (left, right, numSamples);

    if (right != nullptr)
        processStereoSamples (left, right, numSamples);
    else
        processMonoSamples (left, numSamples);

    // After the loop: a StereoOn change inside it may have swapped the banks.
    memory.markPlayed();

    if (trailing < numSamples)
    {
        silentInput = trailing;
    }
    else
    {
        silentInput += numSamples;

        // Only a span whose input was silent throughout can end in a rest.
        spanPeak = std::max ({ spanPeak, peakOf (left, numSamples), right != nullptr ? peakOf (right, numSamples) : 0.0f });
    }

    spanPosition += numSamples;

    if (spanPosition == restSpan)
    {
        resting = silentInput >= restSpan && silentInput > restAfter && spanPeak < restThreshold;
        spanPosition = 0;
        spanPeak = 0.0f;
    }
}

void ModuleModel::processBlock (float* left, float* right, int numSamples)
{
    beginBlock (right != nullptr);

    for (int done = 0; done < numSamples;)
    {
        float* l = left + done;
        float* r = right != nullptr ? right + done : nullptr;

        if (resting)
        {
            const int silent = leadingSilence (l, r, numSamples - done);
            restThroughSamples (silent);
            done += silent;

            if (done == numSamples)
                break;

            // The first sound wakes the model on its own sample.
            resting = false;
            continue;
        }

        const int length = std::min (numSamples - done, restSpan - spanPosition);
        processPiece (l, r, length);
        done += length;
    }
}

void ModuleModel::processStereo (float* left, float* right, int numSamples)
{
    processBlock (left, right, numSamples);
}

void ModuleModel::processMono (float* samples, int numSamples)
{
    processBlock (samples, nullptr, numSamples);
}
