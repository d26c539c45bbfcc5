#pragma once

#include "Lanes.h"
#include "ModuleBase.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

/** Second-order filter with seven responses (the familiar cookbook forms) computed
    from frequency, Q and gain, in direct form I with a state per channel (up to
    four, one per lane of a frame). Setters only store; update() recomputes the
    coefficients. */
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
        x1 = x2 = y1 = y2 = {};
    }

    void initialise() override { b0 = b1 = b2 = a1 = a2 = 0.0; }

    void update() override;

    void processStereo (double& l, double& r) override
    {
        throughLanes (l, r, [this] (Lanes frame) { return step (frame); });
    }

    void processMono (double& sample) override { sample = step (sample); }

    /** One frame: channel c of V on state c. */
    template <typename V>
    V step (V x) noexcept
    {
        const V y = b0 * x + b1 * get<V> (x1) + b2 * get<V> (x2) - a1 * get<V> (y1) - a2 * get<V> (y2);
        put (x2, get<V> (x1));
        put (x1, x);
        put (y2, get<V> (y1));
        put (y1, y);
        return y;
    }

    /** The filter on frames of V with its state in local variables, for loops; the
        state goes back into the filter when the loop is done with it. */
    template <typename V>
    class Running
    {
    public:
        explicit Running (BiquadFilter& f) noexcept
            : filter (f), b0 (f.b0), b1 (f.b1), b2 (f.b2), a1 (f.a1), a2 (f.a2),
              x1 (get<V> (f.x1)), x2 (get<V> (f.x2)), y1 (get<V> (f.y1)), y2 (get<V> (f.y2))
        {
        }

        ~Running()
        {
            put (filter.x1, x1);
            put (filter.x2, x2);
            put (filter.y1, y1);
            put (filter.y2, y2);
        }

        V step (V x) noexcept
        {
            const V y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

    private:
        BiquadFilter& filter;
        const double b0, b1, b2, a1, a2;
        V x1, x2, y1, y2;

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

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
    using State = std::array<double, 4>; // one value per lane

    template <typename V>
    static V get (const State& s) noexcept
    {
        return LaneAccess::load<V> (s.data());
    }

    template <typename V>
    static void put (State& s, V value) noexcept
    {
        LaneAccess::store (s.data(), value);
    }

    int type = lowPass;
    float frequency = 1000.0f;
    float q = 0.707f;
    float gainDb = 0.0f;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    alignas (32) State x1 {}, x2 {}, y1 {}, y2 {};
};
