#pragma once

#include "DelayBuffer.h"
#include "DspBase.h"
#include "OnePole.h"
#include "RepeatedAddition.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** Shifts pitch by reading a circular buffer through two taps whose delays sweep
    across a window (a moving read head, as in the Doppler effect). The taps sit half
    a window apart, each weighted by a half-sine over the window, so one is always
    loud while the other jumps back. Part of the output returns into the buffer
    through band-limiting filters, so shifts stack: an octave up, then another. */
class DopplerPitchShifter final : public DspBase
{
public:
    DopplerPitchShifter()
    {
        name = "Pitch Shifter";

        // Memory from the start, so that a shifter used before its owner sets the
        // rate reads silence instead of nothing.
        DopplerPitchShifter::setSampleRate (44100.0f);
        clear();
        initialise();
    }

    /** Takes its buffers from a model's memory from then on. */
    void useMemory (ModelMemory& modelMemory) noexcept { buffer.useMemory (modelMemory); }

    /** Allocates the buffers: call from setSampleRate only. */
    void setSampleRate (float newSampleRate) override;

    void clear() override
    {
        for (auto* f : { &feedbackLowPass1, &feedbackLowPass2, &feedbackHighPass1, &feedbackHighPass2 })
            f->clear();

        buffer.clear();

        last[0] = last[1] = 0.0;
        writeIndex = 0;
    }

    void initialise() override
    {
        for (auto* f : { &feedbackLowPass1, &feedbackLowPass2, &feedbackHighPass1, &feedbackHighPass2 })
            f->initialise();
    }

    void update() override;

    /** Restarts the sweep for the current semitones and fine tune. */
    void updatePitch();
    void updateDelay();

    void setSemitones (float value) noexcept { semitones = value; }
    void setFineTune (float value) noexcept { fineTune = value; }
    void setFeedback (float amount) noexcept { feedbackAmount = amount; }
    void setDelayTime (float seconds) noexcept { delayTime = seconds; }

    /** Where `numFrames` frames leave the write position and the taps' sweep, without
        any frames: for a model at rest. */
    void skip (juce::int64 numFrames) noexcept
    {
        writeIndex = (int) ((writeIndex + (numFrames & mask)) & mask);

        const auto step = [this] (double phase) {
            advance (phase);
            return phase;
        };

        tapPhase1 = RepeatedAddition::skip (tapPhase1, phaseRate, numFrames, 0.0, windowLength, step);
        tapPhase2 = RepeatedAddition::skip (tapPhase2, phaseRate, numFrames, 0.0, windowLength, step);
    }

    int getBufferLength() const noexcept { return bufferLength; }
    double getPhaseRate() const noexcept { return phaseRate; }
    double getWindowLength() const noexcept { return windowLength; }
    double getTapPhase (int tap) const noexcept { return tap == 0 ? tapPhase1 : tapPhase2; }
    double getBaseDelay() const noexcept { return baseDelay; }

    void processStereo (double& left, double& right) noexcept
    {
        throughLanes (left, right, [this] (Lanes x) { return step (x); });
    }

    void processMono (double& sample) noexcept { sample = step (sample); }

    /** One frame: a double is the left channel, Lanes both channels through the same
        taps and weights. */
    template <typename V>
    V step (V x) noexcept
    {
        V f = LaneAccess::load<V> (last);
        f = feedbackLowPass1.lowPass (f);
        f = feedbackLowPass2.lowPass (f);
        f = feedbackHighPass1.highPass (f);
        f = feedbackHighPass2.highPass (f);

        buffer.setFrame (writeIndex, (double) feedbackAmount * f + x);
        writeIndex = (writeIndex + 1) & mask;

        double weight1, weight2;
        int i1, i2;
        double f1, f2;
        readPositions (i1, f1, weight1, i2, f2, weight2);

        const V out = read<V> (i1, f1) * weight1 + read<V> (i2, f2) * weight2;
        LaneAccess::store (last, out);
        return out;
    }

    /** `count` frames from `in` into `out`, sample by sample: each writes what the
        next one's feedback reads. */
    template <typename V>
    void process (const double* in, double* out, int count) noexcept
    {
        constexpr int W = laneCount<V>;

        for (int n = 0; n < count; ++n)
            LaneAccess::store (out + n * W, step (LaneAccess::load<V> (in + n * W)));
    }

private:
    /** Both taps' read positions and weights from the phases before they move, then
        the sweep's step. */
    void readPositions (int& i1, double& f1, double& weight1, int& i2, double& f2, double& weight2) noexcept
    {
        tapPosition (tapPhase1, i1, f1);
        tapPosition (tapPhase2, i2, f2);
        weight1 = halfSine (tapPhase1 * inverseWindow);
        weight2 = halfSine (tapPhase2 * inverseWindow);

        advance (tapPhase1);
        advance (tapPhase2);
    }

    /** sin (pi x) for x in [0, 1], the taps' window: symmetric about 1/2, and on the
        first half an odd polynomial fitted to the sine (within 1e-15 of it), which
        costs a fraction of a library sine and rounds alike on every platform. */
    static double halfSine (double x) noexcept
    {
        const double u = x <= 0.5 ? x : 1.0 - x;
        const double s = u * u;

        // clang-format off
        return u * (3.1415926535897927 + s * (-5.1677127800497527 + s * (2.5501640398597578 + s * (-0.59926452877528491
                  + s * (0.082145878251829119 + s * (-0.007370361044587664 + s * (0.00046597753966745733
                  + s * -2.1122865974926816e-05)))))));
        // clang-format on
    }

    void tapPosition (double tapPhase, int& index, double& fraction) const noexcept
    {
        double p = (double) writeIndex - baseDelay - tapPhase;

        if (p < (double) bufferLength)
            p += (double) bufferLength;

        const double whole = std::trunc (p);
        index = (int) whole & mask;
        fraction = p - whole;
    }

    template <typename V>
    V read (int index, double fraction) const noexcept
    {
        return (1.0 - fraction) * buffer.frame<V> (index) + fraction * buffer.frame<V> ((index + 1) & mask);
    }

    void advance (double& tapPhase) const noexcept
    {
        tapPhase += phaseRate;

        if (tapPhase < 0.0)
            tapPhase = windowLength;
        else if (tapPhase >= windowLength)
            tapPhase = 0.0;
    }

    float semitones = 12.0f;
    float fineTune = 0.5f;
    float feedbackAmount = 0.0f;
    float delayTime = 0.0f;
    double windowLength = 0.0;
    double inverseWindow = 0.0;
    double baseDelay = 22.0;
    double tapPhase1 = 0.0, tapPhase2 = 0.0;
    int bufferLength = 0;
    int mask = 0;
    DelayBuffer buffer;                         // a power of two of frames; only the shifter's own index moves in it
    alignas (16) double last[2] = { 0.0, 0.0 }; // the previous output, per lane
    int writeIndex = 0;
    double phaseRate = 0.0;
    OnePole feedbackLowPass1, feedbackLowPass2, feedbackHighPass1, feedbackHighPass2;
};
