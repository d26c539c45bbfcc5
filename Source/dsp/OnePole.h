#pragma once

#include "Lanes.h"
#include "ModuleBase.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

/** First-order low-pass, y = (1 - p) x + p y[n-1] with p = exp (-2 pi fc / fs), with a
    state per channel (up to four). The high-pass forms return x - y and update the
    same state.

    Until its first update() the filter is silent (both coefficients are zero). */
class OnePole : public ModuleBase
{
public:
    static constexpr int maxLanes = 4;

    OnePole()
    {
        clear();
        initialise();
    }

    void clear() override
    {
        for (auto& s : state)
            s = 0.0;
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
    /** One frame: channel c of V on state c. */
    template <typename V>
    V lowPass (V x) noexcept
    {
        const V y = a0 * x - b1 * LaneAccess::load<V> (state);
        LaneAccess::store (state, y);
        return y;
    }

    template <typename V>
    V highPass (V x) noexcept
    {
        return x - lowPass (x);
    }

    /** The low-pass over `count` frames: blend (n, x, y) gets frame n's input and its
        low-passed value, and its result replaces the frame. */
    template <typename V, typename Blend>
    void lowPass (double* frames, int count, Blend&& blend) noexcept
    {
        constexpr int W = laneCount<V>;
        V y = LaneAccess::load<V> (state);

        for (int n = 0; n < count; ++n)
        {
            const V x = LaneAccess::load<V> (frames + n * W);
            y = a0 * x - b1 * y;
            LaneAccess::store (frames + n * W, blend (n, x, y));
        }

        LaneAccess::store (state, y);
    }

    /** The low-pass over `count` frames in place. */
    template <typename V>
    void lowPass (double* frames, int count) noexcept
    {
        lowPass<V> (frames, count, [] (int, V, V y) { return y; });
    }

    /** The high-pass over `count` frames in place. */
    template <typename V>
    void highPass (double* frames, int count) noexcept
    {
        lowPass<V> (frames, count, [] (int, V x, V y) { return x - y; });
    }

    /** The filter on frames of V with its state in a local variable, for loops that
        run several filters side by side; the state goes back into the filter when the
        loop is done with it. */
    template <typename V>
    class Running
    {
    public:
        explicit Running (OnePole& f) noexcept : filter (f), a0 (f.a0), b1 (f.b1), y (LaneAccess::load<V> (f.state)) {}
        ~Running() { LaneAccess::store (filter.state, y); }

        V lowPass (V x) noexcept
        {
            y = a0 * x - b1 * y;
            return y;
        }

        V highPass (V x) noexcept { return x - lowPass (x); }

    private:
        OnePole& filter;
        const double a0, b1;
        V y;

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

    /** Running filters for every filter of an array, one each. */
    template <typename V, size_t N>
    class RunningEach
    {
    public:
        template <typename Filter>
        explicit RunningEach (std::array<Filter, N>& filters) noexcept : RunningEach (filters, std::make_index_sequence<N> {})
        {
        }

        Running<V>& operator[] (size_t i) noexcept { return running[i]; }

    private:
        template <typename Filter, size_t... I>
        RunningEach (std::array<Filter, N>& filters, std::index_sequence<I...>) noexcept : running { Running<V> (filters[I])... }
        {
        }

        Running<V> running[N];
    };

    double lowPassMono (double x) noexcept { return lowPass (x); }
    double highPassMono (double x) noexcept { return highPass (x); }

    void lowPassStereo (double& left, double& right) noexcept
    {
        throughLanes (left, right, [this] (Lanes x) { return lowPass (x); });
    }

    void highPassStereo (double& left, double& right) noexcept
    {
        throughLanes (left, right, [this] (Lanes x) { return highPass (x); });
    }

protected:
    void setCoefficients (double newA0, double newB1) noexcept
    {
        a0 = newA0;
        b1 = newB1;
    }

    float cutoff = 0.0f; // every user sets it before update()

    double a0 = 0.0;
    double b1 = 0.0; // stored negative, so that the difference equation subtracts it

    alignas (32) double state[maxLanes] = {}; // one frame, for the lanes
};
