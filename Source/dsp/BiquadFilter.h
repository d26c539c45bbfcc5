#pragma once

#include "ModuleBase.h"

#include <algorithm>
#include <cmath>

/** Second-order filter with seven responses (the familiar cookbook forms) computed
    from frequency, Q and gain, in direct form I with a state per channel.
    Setters only store; update() recomputes the coefficients. */
class BiquadFilter final : public ModuleBase
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2, // 0 dB peak gain
        notch = 3,
        peaking = 4,
        lowShelf = 5,
        highShelf = 6
        // any other value passes the signal through
    };

    static constexpr float maxGainDb = 20.0f;

    BiquadFilter()
    {
        name = "Biquad Filter";
        clear();
        initialise();
    }

    void clear() override
    {
        left = {};
        right = {};
    }

    void initialise() override { b0 = b1 = b2 = a1 = a2 = 0.0; }

    void update() override;

    void processStereo (double& l, double& r) override
    {
        l = step (left, l);
        r = step (right, r);
    }

    void processMono (double& sample) override { sample = step (left, sample); }

    void setType (int newType) noexcept { type = newType; }
    void setFrequency (float hz) noexcept { frequency = hz; }
    void setQ (float newQ) noexcept { q = newQ; }
    void setGainDb (float db) noexcept { gainDb = std::clamp (db, -maxGainDb, maxGainDb); }
    void setHighShelf() noexcept { type = highShelf; }

    void setHighShelf (float hz, float newQ, float db) noexcept
    {
        type = highShelf;
        setFrequency (hz);
        setQ (newQ);
        setGainDb (db);
    }

    int getType() const noexcept { return type; }
    float getGainDb() const noexcept { return gainDb; }

private:
    struct State
    {
        double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;
    };

    double step (State& s, double x) noexcept
    {
        const double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    int type = lowPass;
    float frequency = 1000.0f;
    float q = 0.707f;
    float gainDb = 0.0f;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    State left, right;
};
