#pragma once

#include "Lanes.h"
#include "ModuleBase.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** First-order low-pass, y = (1 - p) x + p y[n-1] with p = exp (-2 pi fc / fs), with a
    state per channel. The high-pass forms return x - y and update the same state.

    Until its first update() the filter is silent (both coefficients are zero). */
class OnePole : public ModuleBase
{
public:
    OnePole()
    {
        clear();
        initialise();
    }

    void clear() override
    {
        state[0] = 0.0;
        state[1] = 0.0;
    }

    void initialise() override { setCoefficients (0.0, 0.0); }

    void update() override
    {
        const double p = std::exp (-juce::MathConstants<double>::twoPi * (double) cutoff / (double) sampleRate);
        setCoefficients (1.0 - p, -p);
    }

    void processStereo (double& left, double& right) override { lowPassStereo (left, right); }
    void processMono (double& sample) override { sample = lowPassMono (sample); }

    void setCutoff (float hz) noexcept { cutoff = hz; }
    float getCutoff() const noexcept { return cutoff; }

    //==============================================================================
    double lowPassMono (double x) noexcept
    {
        state[0] = a0[0] * x - b1[0] * state[0];
        return state[0];
    }

    double lowPassRight (double x) noexcept
    {
        state[1] = a0[0] * x - b1[0] * state[1];
        return state[1];
    }

    void lowPassStereo (double& left, double& right) noexcept
    {
        left = lowPassMono (left);
        right = lowPassRight (right);
    }

    double highPassMono (double x) noexcept { return x - lowPassMono (x); }
    double highPassRight (double x) noexcept { return x - lowPassRight (x); }

    void highPassStereo (double& left, double& right) noexcept
    {
        left = highPassMono (left);
        right = highPassRight (right);
    }

    /** Both channels of a frame at once, each lane with the scalar arithmetic. */
    Lanes lowPassLanes (Lanes x) noexcept
    {
        const Lanes y = LaneAccess::load (a0) * x - LaneAccess::load (b1) * LaneAccess::load (state);
        LaneAccess::store (state, y);
        return y;
    }

    Lanes highPassLanes (Lanes x) noexcept { return x - lowPassLanes (x); }

protected:
    void setCoefficients (double newA0, double newB1) noexcept
    {
        a0[0] = a0[1] = newA0;
        b1[0] = b1[1] = newB1;
    }

    float cutoff = 0.0f; // every user sets it before update()

    // Each coefficient twice, so that the lanes load it ready for both channels.
    alignas (16) double a0[2] = { 0.0, 0.0 };
    alignas (16) double b1[2] = { 0.0, 0.0 }; // stored negative, so that the difference equation subtracts it

    alignas (16) double state[2] = { 0.0, 0.0 }; // left, right: one frame, for the lanes
};
