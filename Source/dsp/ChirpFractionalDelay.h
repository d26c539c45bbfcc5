#pragma once

#include "Lanes.h"
#include "ModuleBase.h"
#include "StereoStorage.h"

#include <juce_core/juce_core.h>

#include <cstddef>

/** A whole-sample delay followed by a first-order allpass (a + z^-1) / (1 + a z^-1)
    for the fraction, designed so that a band passed around an allpass cascade
    arrives together with it at one frequency.

    Its buffers hold a power of two of samples (16384 until setCapacity), so that
    every position is a mask. */
class ChirpFractionalDelay final : public ModuleBase
{
public:
    static constexpr int defaultCapacity = 16384;

    ChirpFractionalDelay()
    {
        setCapacity (defaultCapacity);
        clear();
        initialise();
    }

    /** Takes its buffers from a model's memory from then on. */
    void useMemory (ModelMemory& modelMemory) noexcept { buffer.useMemory (modelMemory); }

    /** Buffers for delays up to `samples` - 1, rounded up to a power of two. Allocates:
        call from setSampleRate only. */
    void setCapacity (int samples)
    {
        mask = buffer.allocatePowerOfTwo (samples) - 1;
        writeIndex = 0;
    }

    int getCapacity() const noexcept { return mask + 1; }

    /** The whole-sample delay that design() with these arguments gives at a rate, so
        that an owner can size the buffers before it designs. */
    static int designedDelay (float stages, float stretch, float cascadeCoefficient, float frequencyHz, float rate) noexcept;

    void initialise() override
    {
        delaySamples = 0;
        coefficient = (double) -0.6f;
    }

    void clear() override
    {
        writeIndex = 0;
        stateLeft = stateRight = 0.0;
        buffer.clear (mask + 1);
    }

    /** The write position moves on as `numSamples` samples would, writing nothing: for
        a model at rest. */
    void skip (juce::int64 numSamples) noexcept { writeIndex = (int) ((writeIndex + (numSamples & mask)) & mask); }

    /** Matches the group delay at `frequencyHz` of `stages` allpass sections with
        coefficient `cascadeCoefficient` on a time axis stretched by `stretch`. */
    void design (float stages, float stretch, float cascadeCoefficient, float frequencyHz);

    int getDelaySamples() const noexcept { return delaySamples; }
    double getCoefficient() const noexcept { return coefficient; }
    double getFraction() const noexcept { return fraction; }

    void processStereo (double& left, double& right) override
    {
        throughLanes (left, right, [this] (Lanes x) { return step (x); });
    }

    void processMono (double& sample) override { sample = step (sample); }

    /** One frame: the left channel alone for a double, both for Lanes. */
    template <typename V>
    V step (V x) noexcept
    {
        const int w = writeIndex & mask;
        writeIndex = (writeIndex + 1) & mask;

        if constexpr (laneCount<V> == 1)
            return stepChannel (buffer.left, stateLeft, x, w);
        else
            return Lanes { stepChannel (buffer.left, stateLeft, x[0], w), stepChannel (buffer.right, stateRight, x[1], w) };
    }

    /** The delay on frames of V (a double: the left channel; Lanes: both) with its
        position and states in local variables, for loops; step() is the delay's own
        step, and the position and states go back when the loop is done with it. */
    template <typename V>
    class Running
    {
    public:
        explicit Running (ChirpFractionalDelay& d) noexcept
            : delay (d), left (d.buffer.left), right (d.buffer.right), mask (d.mask), samples (d.delaySamples),
              a (d.coefficient), index (d.writeIndex)
        {
            if constexpr (laneCount<V> == 1)
                state = d.stateLeft;
            else
                state = Lanes { d.stateLeft, d.stateRight };
        }

        ~Running()
        {
            delay.writeIndex = index;

            if constexpr (laneCount<V> == 1)
            {
                delay.stateLeft = state;
            }
            else
            {
                delay.stateLeft = state[0];
                delay.stateRight = state[1];
            }
        }

        V step (V x) noexcept
        {
            const int w = index & mask;
            const int r = (w - samples) & mask;
            index = (index + 1) & mask;
            V v;

            if constexpr (laneCount<V> == 1)
            {
                left[w] = x;
                v = left[r];
            }
            else
            {
                left[w] = x[0];
                right[w] = x[1];
                v = Lanes { left[r], right[r] };
            }

            const V t = v - a * state;
            const V out = t * a + state;
            state = t;
            return out;
        }

    private:
        ChirpFractionalDelay& delay;
        double* const left;
        double* const right;
        const int mask, samples;
        const double a;
        int index;
        V state;

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

private:
    /** The stretched cascade's group delay at omega, in samples, kept within 0..limit. */
    static double groupDelayWithin (float stages, float stretch, float cascadeCoefficient, double omega,
                                    double limit) noexcept;

    double stepChannel (double* channel, double& state, double x, int w) const noexcept
    {
        channel[w] = x;
        const double v = channel[(w - delaySamples) & mask];
        const double t = v - coefficient * state;
        const double out = t * coefficient + state;
        state = t;
        return out;
    }

    int delaySamples = 0;
    double coefficient = (double) -0.6f;
    double fraction = 0.0;
    StereoStorage buffer;
    int mask = defaultCapacity - 1;
    int writeIndex = 0;
    double stateLeft = 0.0, stateRight = 0.0;
};
