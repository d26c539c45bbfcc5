/*
 * Turns the pitch and delay settings into sample counts for two taps half a window apart.
 * setSampleRate has to run before update, because the window scales with the rate and the delay is
 * capped by the buffer length.
 */
#include "DopplerPitchShifter.h"

void DopplerPitchShifter::setSampleRate (float newSampleRate)
{
    DspBase::setSampleRate (newSampleRate);

    for (auto* f : { &feedbackLowPass1, &feedbackLowPass2, &feedbackHighPass1, &feedbackHighPass2 })
        f->setSampleRate (newSampleRate);

    // Half a second of memory, rounded up to a power of two so that every index is a mask.
    bufferLength = juce::nextPowerOfTwo (juce::jmax ((int) std::ceil (newSampleRate * 0.5f), 1));
    buffer.setLength (bufferLength);
    mask = bufferLength - 1;
    writeIndex = 0;
}

void DopplerPitchShifter::update()
{
    feedbackLowPass1.setCutoff (5000.0f);
    feedbackLowPass2.setCutoff (5000.0f);
    feedbackHighPass1.setCutoff (40.0f);
    feedbackHighPass2.setCutoff (40.0f);

    for (auto* f : { &feedbackLowPass1, &feedbackLowPass2, &feedbackHighPass1, &feedbackHighPass2 })
        f->update();

    updatePitch();
    updateDelay();
}

void DopplerPitchShifter::updatePitch()
{
    // The fraction of semitones is dropped; fineTune 0.5 adds nothing, 0 and 1 give one semitone
    // down or up.
    const float exponent = std::trunc (semitones) + fineTune * 2.0f - 1.0f;
    const float ratio = std::pow (1.0594631f, exponent);

    phaseRate = -((double) ratio - 1.0);
    // At ratio 2 and 48000 Hz this is 0.4 s, 19200 samples; at ratio 1 it is still 1 ms.
    windowLength = ((double) std::abs (ratio - 1.0f) * 0.399 + 0.001) * (double) sampleRate;
    inverseWindow = windowLength > 0.0 ? 1.0 / windowLength : 0.0;
    tapPhase1 = ratio >= 1.0f ? windowLength : 0.0;
    tapPhase2 = windowLength * 0.5;
}

void DopplerPitchShifter::updateDelay()
{
    // At 48000 Hz the buffer holds 32768 frames, so the delay stops at 32767.
    baseDelay = juce::jlimit (0.0, (double) juce::jmax (bufferLength - 1, 0), (double) delayTime * (double) sampleRate);
}
