#pragma once

#include "OnePole.h"

/** The one-pole low-pass with a pass-through start state: until its first update()
    it passes its input unchanged, and clear() restores stored initial outputs
    instead of zero. The hall, plate, room and shimmer models use this one. */
class OnePoleV2 final : public OnePole
{
public:
    OnePoleV2()
    {
        clear();
        initialise();
    }

    void clear() override
    {
        OnePole::clear();
        state[0] = initialLeft;
        state[1] = initialRight;
    }

    void initialise() override
    {
        setCoefficients (1.0, 0.0);
        cutoff = 0.0f;
    }

    void setInitialOutputs (double left, double right) noexcept
    {
        initialLeft = left;
        initialRight = right;
    }

private:
    double initialLeft = 0.0;
    double initialRight = 0.0;
};
