#pragma once

#include "Lanes.h"
#include "ModuleBase.h"

#include <algorithm>
#include <array>
#include <cstddef>

/** A cascade of identical first-order allpass sections (a + z^-1) / (1 + a z^-1):
    the dispersion that smears each echo into a chirp. Neighbouring sections share
    one node, so a section costs one multiplication. */
template <int MaxStages>
class ChirpCascade : public ModuleBase
{
public:
    static constexpr int maxStages = MaxStages;

    ChirpCascade()
    {
        ChirpCascade::clear();
        ChirpCascade::initialise();
    }

    void initialise() override
    {
        stages = 100;
        coefficient = 0.6;
    }

    void clear() override
    {
        phase = 0;
        left = {};
        right = {};
    }

    /** Whole sections, at most MaxStages. */
    void setStages (float n) noexcept { stages = std::min ((int) n, MaxStages); }
    void setCoefficient (float a) noexcept { coefficient = (double) a; }
    int getStages() const noexcept { return stages; }

    void processStereo (double& l, double& r) override
    {
        // Both channels in one pass: each section depends on the one before it, so
        // running the two independent chains side by side lets the processor overlap
        // them. The arithmetic of each chain is exactly that of step().
        const size_t b = (size_t) phase, p = (size_t) (1 - phase);
        const double a = coefficient;

        left[0][b] = l - a * left[0][p];
        right[0][b] = r - a * right[0][p];

        for (size_t i = 1; i < (size_t) stages; ++i)
        {
            left[i][b] = (left[i - 1][b] - left[i][p]) * a + left[i - 1][p];
            right[i][b] = (right[i - 1][b] - right[i][p]) * a + right[i - 1][p];
        }

        const size_t last = (size_t) stages;
        left[last][b] = a * left[last - 1][b] + left[last - 1][p];
        right[last][b] = a * right[last - 1][b] + right[last - 1][p];
        l = left[last][b];
        r = right[last][b];
        phase = 1 - phase;
    }

    void processMono (double& sample) override
    {
        sample = step (left, sample);
        phase = 1 - phase;
    }

    /** The chain over `count` samples in place: exactly the arithmetic of `count`
        calls of processMono, in another order. Running one sample through a hundred
        sections leaves each section waiting for the one before it; here a group of
        sections works on consecutive samples side by side (section k + 1 on sample
        n - 1 while section k is on sample n), so their work overlaps. For a chain
        whose input does not depend on its output (a feed-forward dispersion). */
    void processMonoBlock (double* samples, int count) noexcept
    {
        if (stages < 2 || count <= 0)
        {
            for (int n = 0; n < count; ++n)
                processMono (samples[n]);

            return;
        }

        const size_t p = (size_t) (1 - phase);
        State<double> state;

        for (size_t i = 0; i <= (size_t) stages; ++i)
            state[i] = left[i][p];

        runChain (state, coefficient, samples, count);

        for (size_t i = 0; i <= (size_t) stages; ++i)
            left[i][p] = state[i];
    }

    /** Both channels' chains over `count` samples in place, as processStereo would:
        the two channels are the two lanes of one vector register. */
    void processStereoBlock (double* l, double* r, int count) noexcept
    {
        runPairs (
            count, [&] (int n) { return Lanes { l[n], r[n] }; },
            [&] (int n, Lanes v) {
                l[n] = v[0];
                r[n] = v[1];
            });
    }

    /** `count` frames in place: one channel's chain for a double, the left and the
        right channel's chains for Lanes (frames interleaved). */
    template <typename V>
    void processBlock (double* frames, int count) noexcept
    {
        if constexpr (laneCount<V> == 1)
        {
            processMonoBlock (frames, count);
        }
        else
        {
            static_assert (laneCount<V> == 2);
            processFrames (frames, count);
        }
    }

private:
    /** Each node holds this sample's and the previous sample's value; `phase` says
        which slot is which, so nothing is copied from one sample to the next. */
    using Nodes = std::array<std::array<double, 2>, (size_t) MaxStages + 1>;

    /** Every node's value at the sample before a block, and at its last sample after. */
    template <typename Value>
    using State = std::array<Value, (size_t) MaxStages + 1>;

    /** Sections in flight at once in runChain: enough to cover the latency of one
        section's subtraction, multiplication and addition, and few enough that all
        their values stay in registers. */
    static constexpr int sectionsInFlight = 6;
    static constexpr int pairsInFlight = 4;

    /** Samples of a stereo block packed into pairs at a time. */
    static constexpr int pairBlock = 256;

    /** The chain of two or more stages over a block, from and back into `state`. */
    template <typename Value>
    void runChain (State<Value>& state, Value a, Value* u, int count) const noexcept
    {
        const int last = stages;
        const State<Value> before = state;

        Value previous = before[0];

        for (int n = 0; n < count; ++n)
        {
            previous = u[n] - a * previous;
            u[n] = previous;
        }

        state[0] = previous;

        int first = 1;

        constexpr int inFlight = sizeof (Value) == sizeof (double) ? sectionsInFlight : pairsInFlight;

        for (; first + inFlight <= last; first += inFlight)
            runSections<inFlight> (first, a, before, state, u, count);

        switch (last - first)
        {
            case 1: runSections<1> (first, a, before, state, u, count); break;
            case 2: runSections<2> (first, a, before, state, u, count); break;
            case 3: runSections<3> (first, a, before, state, u, count); break;
            case 4: runSections<4> (first, a, before, state, u, count); break;
            case 5: runSections<5> (first, a, before, state, u, count); break;
            default: break;
        }

        previous = before[(size_t) (last - 1)];

        for (int n = 0; n < count; ++n)
        {
            const Value current = u[n];
            u[n] = a * current + previous;
            previous = current;
        }

        state[(size_t) last] = u[count - 1];
    }

    /** Sections first ... first + K - 1 over the block: `u` holds the output of the
        section before them and receives the output of the last of them. Section k
        works on sample t - k at step t. */
    template <int K, typename Value>
    static void runSections (int first, Value a, const State<Value>& before, State<Value>& after, Value* u,
                             int count) noexcept
    {
        // y[k]: the latest output of section first + k; older[k]: the one before it.
        std::array<Value, (size_t) K> y {}, older {};
        Value inputBefore = before[(size_t) (first - 1)];

        for (int k = 0; k < K; ++k)
            y[(size_t) k] = before[(size_t) (first + k)];

        const auto stepAt = [&] (int t, auto active) {
            const Value input = t < count ? u[t] : Value {};

            for (int k = K - 1; k >= 0; --k)
            {
                const int n = t - k;

                if (! active (n))
                    continue;

                const Value now = k == 0 ? input : y[(size_t) (k - 1)];
                const Value then = k == 0 ? inputBefore : older[(size_t) (k - 1)];
                const Value v = (now - y[(size_t) k]) * a + then;
                older[(size_t) k] = y[(size_t) k];
                y[(size_t) k] = v;

                if (k == K - 1)
                    u[n] = v;
            }

            if (t < count)
                inputBefore = input;
        };

        const auto inBlock = [count] (int n) { return n >= 0 && n < count; };
        const int steady = std::min (count, K - 1);
        int t = 0;

        for (; t < steady; ++t)
            stepAt (t, inBlock);

        if (count >= K - 1)
            t = steadyRun<K> (a, u, t, count, y, older, inputBefore);

        for (; t < count + K - 1; ++t)
            stepAt (t, inBlock);

        for (int k = 0; k < K; ++k)
            after[(size_t) (first + k)] = y[(size_t) k];
    }

    /** The steady part of runSections, every section on a sample of the block: the
        same steps with the values copied into local arrays, which the compiler keeps
        in registers (through the caller's arrays they go to memory, and each section
        then waits for its own store). Returns the step it stopped at. */
    template <int K, typename Value>
    static int steadyRun (Value a, Value* u, int t, int count, std::array<Value, (size_t) K>& latest,
                          std::array<Value, (size_t) K>& earlier, Value& inputBefore) noexcept
    {
        Value y[(size_t) K], older[(size_t) K];

        for (int k = 0; k < K; ++k)
        {
            y[k] = latest[(size_t) k];
            older[k] = earlier[(size_t) k];
        }

        Value before = inputBefore;

        for (; t < count; ++t)
        {
            const Value input = u[t];

#pragma GCC unroll 8
            for (int k = K - 1; k > 0; --k)
            {
                const Value v = (y[k - 1] - y[k]) * a + older[k - 1];
                older[k] = y[k];
                y[k] = v;
            }

            const Value v = (input - y[0]) * a + before;
            older[0] = y[0];
            y[0] = v;
            before = input;
            u[t - (K - 1)] = y[K - 1];
        }

        for (int k = 0; k < K; ++k)
        {
            latest[(size_t) k] = y[k];
            earlier[(size_t) k] = older[k];
        }

        inputBefore = before;
        return t;
    }

    /** Both chains over left/right frames in place. */
    void processFrames (double* frames, int count) noexcept
    {
        runPairs (
            count, [&] (int n) { return LaneAccess::load<Lanes> (frames + 2 * n); },
            [&] (int n, Lanes v) { LaneAccess::store (frames + 2 * n, v); });
    }

    /** The stereo chains over `count` frames, read and written back through `in` and `out`. */
    template <typename In, typename Out>
    void runPairs (int count, In&& in, Out&& out) noexcept
    {
        if (stages < 2 || count <= 0)
        {
            for (int n = 0; n < count; ++n)
            {
                const Lanes v = in (n);
                double l = v[0], r = v[1];
                processStereo (l, r);
                out (n, Lanes { l, r });
            }

            return;
        }

        const size_t p = (size_t) (1 - phase);
        State<Lanes> state;

        for (size_t i = 0; i <= (size_t) stages; ++i)
            state[i] = Lanes { left[i][p], right[i][p] };

        std::array<Lanes, pairBlock> u;

        for (int start = 0; start < count; start += pairBlock)
        {
            const int length = std::min (pairBlock, count - start);

            for (int n = 0; n < length; ++n)
                u[(size_t) n] = in (start + n);

            runChain (state, Lanes { coefficient, coefficient }, u.data(), length);

            for (int n = 0; n < length; ++n)
                out (start + n, u[(size_t) n]);
        }

        for (size_t i = 0; i <= (size_t) stages; ++i)
        {
            left[i][p] = state[i][0];
            right[i][p] = state[i][1];
        }
    }

    double step (Nodes& node, double x) const noexcept
    {
        const int b = phase, p = 1 - phase;
        const double a = coefficient;

        node[0][(size_t) b] = x - a * node[0][(size_t) p];

        for (int i = 1; i < stages; ++i)
            node[(size_t) i][(size_t) b] = (node[(size_t) i - 1][(size_t) b] - node[(size_t) i][(size_t) p]) * a
                + node[(size_t) i - 1][(size_t) p];

        const size_t last = (size_t) stages;
        node[last][(size_t) b] = a * node[last - 1][(size_t) b] + node[last - 1][(size_t) p];
        return node[last][(size_t) b];
    }

    int stages = 100;
    double coefficient = 0.6;
    int phase = 0;
    Nodes left {}, right {};
};
