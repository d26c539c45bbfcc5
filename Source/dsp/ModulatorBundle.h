#pragma once

#include "DspBase.h"
#include "ModelCurves.h"
#include "RunLength.h"
#include "WavetableCosOsc.h"
#include "WavetableSineOsc.h"

#include <algorithm>
#include <array>
#include <cstring>

/** What the controls of a ring model do every sample: four slow modulators for its
    modulated allpasses (cosine, sine, cosine, sine) and the 50 ms one-pole smoothing
    of one control value (the hall's decay, the tone of the room, the plate and the
    shimmer). Those four models share it. */
class ModulatorBundle final : public DspBase
{
public:
    /** The controls of a run of samples, sample by sample. */
    struct Run
    {
        std::array<float, maxRunLength> smoothed;
        std::array<std::array<float, maxRunLength>, 4> modulation;
    };

    ModulatorBundle()
    {
        name = "ModulatorBundle";
        ModulatorBundle::clear();
        ModulatorBundle::initialise();
    }

    void setSampleRate (float newSampleRate) override
    {
        DspBase::setSampleRate (newSampleRate);
        forEachModulator ([newSampleRate] (OscBaseClass& m) { m.setSampleRate (newSampleRate); });
        pole = ModelCurves::smoothingPoleFor (newSampleRate);
    }

    /** The modulators back to their start, and the smoothed value glides back from 0
        to its target. */
    void clear() override
    {
        forEachModulator ([] (OscBaseClass& m) { m.clear(); });
        smoothed = 0.0f;
    }

    void initialise() override
    {
        forEachModulator ([] (OscBaseClass& m) { m.initialise(); });
    }

    void update() override
    {
        forEachModulator ([] (OscBaseClass& m) { m.update(); });
    }

    void setFrequencies (float first, float second, float third, float fourth) noexcept
    {
        modulator1.setFrequency (first);
        modulator2.setFrequency (second);
        modulator3.setFrequency (third);
        modulator4.setFrequency (fourth);
    }

    void setTarget (float value) noexcept { target = value; }
    float getTarget() const noexcept { return target; }
    float getSmoothed() const noexcept { return smoothed; }

    /** The smoothed value jumps to its target. */
    void snap() noexcept { smoothed = target; }

    /** Moves the smoothing and the modulators on by `numSamples` steps, as fill()
        does, without their values: for a model at rest. Once a step leaves the
        smoothed value where it is, every further step does too. */
    void skip (juce::int64 numSamples) noexcept
    {
        forEachModulator ([numSamples] (auto& m) { m.skipGliding (numSamples); });

        for (juce::int64 n = 0; n < numSamples; ++n)
        {
            const float next = smoothingStep (smoothed);

            if (hasSettled (next, smoothed))
                break;

            smoothed = next;
        }
    }

    /** The controls of the next `count` samples (at most maxRunLength). */
    void fill (Run& run, int count) noexcept
    {
        // The smoothing on its own: its recurrence is the longest chain here, and a
        // settled value (a control left alone) costs nothing to go on.
        float value = smoothed;
        int n = 0;

        for (; n < count; ++n)
        {
            const float next = smoothingStep (value);

            if (hasSettled (next, value))
                break;

            value = next;
            run.smoothed[(size_t) n] = value;
        }

        std::fill (run.smoothed.begin() + n, run.smoothed.begin() + count, value);
        smoothed = value;

        WavetableCosOsc::Running first (modulator1);
        WavetableSineOsc::Running second (modulator2);
        WavetableCosOsc::Running third (modulator3);
        WavetableSineOsc::Running fourth (modulator4);

        for (n = 0; n < count; ++n)
        {
            run.modulation[0][(size_t) n] = first.next();
            run.modulation[1][(size_t) n] = second.next();
            run.modulation[2][(size_t) n] = third.next();
            run.modulation[3][(size_t) n] = fourth.next();
        }
    }

private:
    float smoothingStep (float value) const noexcept { return (value - target) * pole + target; }

    /** Whether a step gave back the very bits it took: then every further step does
        too. Bits, not values, so that a zero of the other sign goes on. */
    static bool hasSettled (float next, float value) noexcept { return std::memcmp (&next, &value, sizeof next) == 0; }

    template <typename F>
    void forEachModulator (F&& f)
    {
        f (modulator1);
        f (modulator2);
        f (modulator3);
        f (modulator4);
    }

    WavetableCosOsc modulator1;
    WavetableSineOsc modulator2;
    WavetableCosOsc modulator3;
    WavetableSineOsc modulator4;

    float target = 0.0f;
    float smoothed = 0.0f;
    float pole = 0.0f;
};
