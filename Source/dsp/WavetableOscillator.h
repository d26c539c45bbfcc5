#pragma once

#include "OscBaseClass.h"
#include "RepeatedAddition.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <limits>

/** A unipolar (0 to 1) table oscillator over one 1024-entry period.

    The read blends from the entry after the phase, table[j] + (table[j] - table[i]) f,
    so it runs one entry ahead of a plain linear interpolation and leans slightly
    beyond table[j]; the models' delay modulation was tuned with this read. */
template <typename Waveform>
class WavetableOscillator : public OscBaseClass
{
public:
    static constexpr int tableSize = 1024;
    static constexpr int tableMask = tableSize - 1;

    WavetableOscillator()
    {
        WavetableOscillator::clear();
        WavetableOscillator::initialise();
    }

    void clear() override
    {
        OscBaseClass::clear();
        tablePhase = 0.0f;
    }

    void initialise() override
    {
        OscBaseClass::initialise();
        tablePhase = 0.0f;
    }

    void update() override
    {
        increment = frequency * (float) tableSize / sampleRate;

        // Only a rate that is no rate at all (0, negative, not a number) gets here.
        if (! (increment >= 0.0f && increment < 1.0e30f))
            increment = 0.0f;
    }

    /** The gliding step: the increment follows frequency changes over the glide length. */
    float processSample() override { return read (tablePhase, glideStepIncrement()); }

    /** The table step with the current increment and no glide. */
    float nextValue() noexcept { return read (tablePhase, increment); }

    /** The gliding steps with the phase and the glide in local variables, for loops
        that run several oscillators side by side: next() is processSample(); the
        state goes back into the oscillator when the loop is done with it. */
    class Running
    {
    public:
        explicit Running (WavetableOscillator& o) noexcept : osc (o)
        {
            // The restart processSample() would make: the increment stays as it is
            // while the loop runs.
            if (o.glideTarget != o.increment)
            {
                o.glideTarget = o.increment;
                o.glideCount = 0;
                o.glideStep = (o.increment - o.glideIncrement) * o.glideInverse;
            }

            position = o.tablePhase;
            advance = o.glideIncrement;
            glideCount = o.glideCount;
            glideLength = o.glideLength;
            glideStep = o.glideStep;
        }

        ~Running()
        {
            osc.tablePhase = position;
            osc.glideIncrement = advance;
            osc.glideCount = glideCount;
        }

        float next() noexcept
        {
            if (glideCount < glideLength)
            {
                ++glideCount;
                advance += glideStep;
            }

            return osc.read (position, advance);
        }

    private:
        WavetableOscillator& osc;
        float position, advance, glideStep;
        int glideCount, glideLength;

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

    /** `count` steps of nextValue(). */
    void fillWithoutGlide (float* out, int count) noexcept
    {
        float position = tablePhase;

        for (int n = 0; n < count; ++n)
            out[n] = read (position, increment);

        tablePhase = position;
    }

    /** Where `numSteps` calls of processSample() leave the oscillator, the glide
        included, without computing its values: for a model at rest. */
    void skipGliding (juce::int64 numSteps) noexcept
    {
        // The restart processSample() would make.
        if (glideTarget != increment)
        {
            glideTarget = increment;
            glideCount = 0;
            glideStep = (increment - glideIncrement) * glideInverse;
        }

        for (; numSteps > 0 && glideCount < glideLength; --numSteps)
        {
            ++glideCount;
            glideIncrement += glideStep;
            tablePhase = stepPhase (tablePhase, glideIncrement);
        }

        tablePhase = skipPhase (tablePhase, glideIncrement, numSteps);
    }

    /** Where `numSteps` calls of nextValue() leave the phase, without the values. */
    void skipWithoutGlide (juce::int64 numSteps) noexcept { tablePhase = skipPhase (tablePhase, increment, numSteps); }

    float getTablePhase() const noexcept { return tablePhase; }

    /** One period of the waveform, shared by every oscillator of this shape. */
    static const std::array<float, tableSize>& table()
    {
        static const auto values = [] {
            std::array<float, tableSize> t {};

            for (int i = 0; i < tableSize; ++i)
                t[(size_t) i] = Waveform::value ((float) i * 0.0009765625f * 6.2831855f) * 0.5f + 0.5f;

            return t;
        }();

        return values;
    }

private:
    /** The phase one step on: the increment added, and a turn of the table taken off. */
    static float stepPhase (float position, float advance) noexcept
    {
        float next = position + advance;

        if (next >= (float) tableSize)
        {
            next -= (float) tableSize;

            // A step longer than the whole table: only at rates far below any
            // host's, where one turn back is not enough.
            if (next >= (float) tableSize)
                next = std::fmod (next, (float) tableSize);
        }

        return next;
    }

    static float skipPhase (float position, float advance, juce::int64 numSteps) noexcept
    {
        return RepeatedAddition::skip (position, advance, numSteps, std::numeric_limits<float>::lowest(), (float) tableSize,
                                       [advance] (float p) { return stepPhase (p, advance); });
    }

    /** The value at `position`, which then moves on by `advance`. */
    float read (float& position, float advance) const noexcept
    {
        const float* t = tableData;
        const float a = position;
        // Truncation is the floor of a phase that is not negative, and costs one
        // instruction where a floor without SSE4.1 takes a dozen; a glide may leave
        // the phase a hair below zero, which takes the floor.
        const int i = a >= 0.0f ? (int) a : (int) std::floor (a);
        const float f = a - (float) i;

        position = stepPhase (a, advance);

        // The masks change nothing while the phase is inside the table; they keep
        // every read inside it whatever happens.
        const int j = (i + 1) & tableMask;
        return t[j] + (t[j] - t[i & tableMask]) * f;
    }

    const float* tableData = table().data();
    float tablePhase = 0.0f;
};
