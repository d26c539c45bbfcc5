#pragma once

#include "Lanes.h"
#include "ModuleBase.h"
#include "Simd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

/** A cascade of identical first-order allpass sections (a + z^-1) / (1 + a z^-1):
    the dispersion that smears each echo into a chirp. Neighbouring sections share
    one node, so a section costs one multiplication.

    It runs up to four chains side by side, one per lane of a frame (channels, or
    the spring's two springs), each with its own node values and, where the owner
    gives one per lane, its own coefficient.

    Its forms, all with the same arithmetic and so the same bits:
    - step: one sample through every section, for the per-sample calls and a chain of
      one section (the plain order the others are tested against);
    - processBlock, through runChain: a block, with the sections in groups working on
      consecutive samples side by side;
      - runPacked: the groups whose sections fit several to a register (SSE2's with
        one chain, AVX's and AVX-512's with one or two);
      - runSections: the rest, a group at a time, its start and drain step by step and
        its steady middle in steadyRun. */
template <int MaxStages>
class ChirpCascade : public ModuleBase
{
public:
    static constexpr int maxStages = MaxStages;
    static constexpr int maxLanes = 4;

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

    void clear() override { nodes = {}; }

    /** Whole sections, at least one and at most MaxStages. */
    void setStages (float n) noexcept { stages = std::clamp ((int) n, 1, MaxStages); }
    void setCoefficient (float a) noexcept { coefficient = (double) a; }
    int getStages() const noexcept { return stages; }

    /** One sample through the left channel's chain. */
    void processMono (double& sample) override { sample = step (sample, coefficient); }

    /** One sample through the left and the right channel's chains. */
    void processStereo (double& l, double& r) override
    {
        throughLanes (l, r, [this] (Lanes x) { return step (x, LaneAccess::splat<Lanes> (coefficient)); });
    }

    /** The left channel's chain over `count` samples in place. */
    void processMonoBlock (double* samples, int count) noexcept { processBlock<double> (samples, count); }

    /** Both channels' chains over `count` samples in place. */
    void processStereoBlock (double* l, double* r, int count) noexcept
    {
        std::array<double, 2 * blockLength> frames;

        for (int start = 0; start < count; start += blockLength)
        {
            const int length = std::min (blockLength, count - start);

            for (int n = 0; n < length; ++n)
            {
                frames[(size_t) (2 * n)] = l[start + n];
                frames[(size_t) (2 * n + 1)] = r[start + n];
            }

            processBlock<Lanes> (frames.data(), length);

            for (int n = 0; n < length; ++n)
            {
                l[start + n] = frames[(size_t) (2 * n)];
                r[start + n] = frames[(size_t) (2 * n + 1)];
            }
        }
    }

    /** `count` frames in place, each lane of V through its own chain with the
        cascade's coefficient. */
    template <typename V, typename Isa = Simd::Baseline>
    void processBlock (double* frames, int count) noexcept
    {
        processBlock<V, Isa> (frames, count, LaneAccess::splat<V> (coefficient));
    }

    /** `count` frames in place, lane c with coefficient a[c]: exactly the arithmetic
        of `count` single steps, in another order. Running one sample through a
        hundred sections leaves each section waiting for the one before it; here a
        group of sections works on consecutive samples side by side (section k + 1 on
        sample n - 1 while section k is on sample n), so their work overlaps. For a
        chain whose input does not depend on its output (a feed-forward dispersion). */
    template <typename V, typename Isa = Simd::Baseline>
    void processBlock (double* frames, int count, V a) noexcept
    {
        constexpr int W = laneCount<V>;

        if (count <= 0)
            return;

        if (stages < 2)
        {
            for (int n = 0; n < count; ++n)
                LaneAccess::store (frames + n * W, step (LaneAccess::load<V> (frames + n * W), a));

            return;
        }

        State<V> state;

        for (int i = 0; i <= stages; ++i)
            state[(size_t) i] = LaneAccess::load<V> (nodes.data() + maxLanes * i);

        // Room past the block for the steps that finish its last samples: they name
        // the places after it without reading them.
        std::array<V, (size_t) (blockLength + mostInFlight)> u;

        for (int start = 0; start < count; start += blockLength)
        {
            const int length = std::min (blockLength, count - start);

            for (int n = 0; n < length; ++n)
                u[(size_t) n] = LaneAccess::load<V> (frames + (start + n) * W);

            runChain<Isa> (state, a, u.data(), length);

            for (int n = 0; n < length; ++n)
                LaneAccess::store (frames + (start + n) * W, u[(size_t) n]);
        }

        for (int i = 0; i <= stages; ++i)
            LaneAccess::store (nodes.data() + maxLanes * i, state[(size_t) i]);
    }

private:
    /** Every node's value at some sample. */
    template <typename Value>
    using State = std::array<Value, (size_t) MaxStages + 1>;

    /** Sections in flight at once in runChain: enough to cover the latency of one
        section's subtraction, multiplication and addition, and few enough that all
        their values stay in registers: six of a single chain; five of frames with
        lanes in sixteen registers, where a sixth spills a value on the chain with
        AVX (measured: the spring 13% slower, against 3% faster with five than with
        four); eight in AVX-512's thirty-two, which cover more of the latency than
        five (measured on a processor with AVX-512: the spring 12% faster with eight
        to ten than with five). */
    static constexpr int sectionsInFlight = 6;

    template <typename Isa>
    static constexpr int pairsInFlight = Isa::registerCount >= 32 ? 8 : 5;

    static constexpr int mostInFlight = std::max (sectionsInFlight, pairsInFlight<Simd::Avx512>);

    /** Sections run packed at once where registers hold two or more: ten fill five
        SSE2 registers with a single chain or five AVX registers with a pair (a sixth
        register made the plate's pairs 10% slower, a spill on the chain); an AVX
        register holds four sections of a single chain, and four of those (sixteen
        sections) still leave registers for the rest of the step. Enough to keep the
        step's latency covered. */
    static constexpr int packedSections = 10;

    /** Frames of a block taken into registers' layout at a time. */
    static constexpr int blockLength = 256;

    /** One sample through the chains, node by node: each node's new value from the
        new value before it and the two old ones. */
    template <typename V>
    V step (V x, V a) noexcept
    {
        const auto node = [this] (int i) { return nodes.data() + maxLanes * i; };

        V before = LaneAccess::load<V> (node (0));
        LaneAccess::store (node (0), x - a * before);

        for (int i = 1; i < stages; ++i)
        {
            const V old = LaneAccess::load<V> (node (i));
            LaneAccess::store (node (i), (LaneAccess::load<V> (node (i - 1)) - old) * a + before);
            before = old;
        }

        const V y = a * LaneAccess::load<V> (node (stages - 1)) + before;
        LaneAccess::store (node (stages), y);
        return y;
    }

    /** The chain of two or more stages over a block, from and back into `state`. */
    template <typename Isa, typename Value>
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

        // Where a register holds two or more sections of the chains, groups of them
        // run packed; what is left runs section by section.
        constexpr int perRegister = Isa::registerLanes / laneCount<Value>;

        if constexpr (perRegister >= 2)
        {
            using Register = std::conditional_t<Isa::registerLanes == 4, Lanes4, Lanes>;
            constexpr int registers = perRegister == 4 ? 4 : packedSections / perRegister;
            constexpr int sections = registers * perRegister;

            for (; first + sections <= last; first += sections)
                runPacked<registers, Register> (first, a, before, state, u, count);
        }

        constexpr int inFlight = sizeof (Value) == sizeof (double) ? sectionsInFlight : pairsInFlight<Isa>;

        for (; first + inFlight <= last; first += inFlight)
            runSections<inFlight> (first, a, before, state, u, count);

        runFewerSections<inFlight - 1> (last - first, first, a, before, state, u, count);

        previous = before[(size_t) (last - 1)];

        for (int n = 0; n < count; ++n)
        {
            const Value current = u[n];
            u[n] = a * current + previous;
            previous = current;
        }

        state[(size_t) last] = u[count - 1];
    }

    /** The last `left` sections of the chain (fewer than a group) as one group of
        their number, at most K. */
    template <int K, typename Value>
    static void runFewerSections (int left, int first, Value a, const State<Value>& before, State<Value>& after,
                                  Value* u, int count) noexcept
    {
        if constexpr (K > 0)
        {
            if (left == K)
                runSections<K> (first, a, before, after, u, count);
            else
                runFewerSections<K - 1> (left, first, a, before, after, u, count);
        }
    }

    /** Sections first ... first + K - 1 over the block, as runSections runs them, with
        their values packed into G registers of type P: register g holds sections g,
        g + G, g + 2G ..., every lane of Value for each. Section k works on sample
        t - k at step t, so at a step every section takes what the section before it
        had at the step before: register g takes register g - 1 as it stands, and the
        first register the last one moved on by one section, with the block's next
        sample in front. Only that one register is rearranged at a step, off the
        chains of the others. A section outside the block at a step keeps its value. */
    template <int G, typename P, typename Value>
    static void runPacked (int first, Value a, const State<Value>& before, State<Value>& after, Value* u, int count) noexcept
    {
        constexpr int C = laneCount<Value>;
        constexpr int R = laneCount<P>;
        constexpr int L = R / C;
        constexpr int K = G * L;
        using Mask = LaneMaskOf<P>;

        const auto lane = [] (const Value& v, int c) {
            if constexpr (C == 1)
                return v;
            else
                return v[c];
        };

        // A register whose last section is v (every section is, for simplicity).
        const auto repeated = [&lane] (const Value& v) {
            P p {};

            for (int i = 0; i < R; ++i)
                p[i] = lane (v, i % C);

            return p;
        };

        const auto lastSection = [] (const P& p) {
            if constexpr (C == 1)
                return p[R - 1];
            else
                return Value { p[R - 2], p[R - 1] };
        };

        const auto shifted = [] (const P& from, const P& to) { return shiftedIn<C> (from, to); };

        // section: each lane's section number, as a double of the register's type. The
        // masks below compare whole numbers only, exactly; as 64-bit integers they
        // would need AVX2's compares, which the AVX path lacks (the plate ran 6%
        // slower with them emulated).
        P y[(size_t) G], shiftBefore[(size_t) G], section[(size_t) G];
        const P aP = repeated (a);

        for (int g = 0; g < G; ++g)
        {
            for (int i = 0; i < R; ++i)
            {
                y[g][i] = lane (before[(size_t) (first + g + G * (i / C))], i % C);
                section[g][i] = (double) (g + G * (i / C));
            }
        }

        // Each section's input at the step before.
        shiftBefore[0] = shifted (repeated (before[(size_t) (first - 1)]), y[G - 1]);

        for (int g = 1; g < G; ++g)
            shiftBefore[g] = y[g - 1];

        const double samples = (double) count;

        const auto step = [&] (int t, auto masked) {
            P s[(size_t) G];
            s[0] = shifted (repeated (t < count ? u[t] : Value {}), y[G - 1]);

            for (int g = 1; g < G; ++g)
                s[g] = y[g - 1];

            for (int g = 0; g < G; ++g)
            {
                const P v = (s[g] - y[g]) * aP + shiftBefore[g];

                if constexpr (decltype (masked)::value)
                {
                    const double now = (double) t;
                    const Mask active = (section[g] <= now) & (section[g] > now - samples);
                    y[g] = active ? v : y[g];
                }
                else
                {
                    y[g] = v;
                }

                shiftBefore[g] = s[g];
            }

            if (t >= K - 1)
                u[t - (K - 1)] = lastSection (y[G - 1]);
        };

        int t = 0;

        for (; t < std::min (K - 1, count); ++t)
            step (t, std::true_type {});

        for (; t < count; ++t)
            step (t, std::false_type {});

        for (; t < count + K - 1; ++t)
            step (t, std::true_type {});

        for (int g = 0; g < G; ++g)
        {
            for (int l = 0; l < L; ++l)
            {
                Value v;

                if constexpr (C == 1)
                {
                    v = y[g][l];
                }
                else
                {
                    v[0] = y[g][l * C];
                    v[1] = y[g][l * C + 1];
                }

                after[(size_t) (first + g + G * l)] = v;
            }
        }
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

        // Step t takes `input` into the first section; past the block's end the input is
        // silence and the sections drain.
        const auto inBlock = [count] (int n) { return n >= 0 && n < count; };
        const auto stepAt = [&] (int t, Value input) {
            for (int k = K - 1; k >= 0; --k)
            {
                const int n = t - k;

                if (! inBlock (n))
                    continue;

                const Value now = k == 0 ? input : y[(size_t) (k - 1)];
                const Value then = k == 0 ? inputBefore : older[(size_t) (k - 1)];
                const Value v = (now - y[(size_t) k]) * a + then;
                older[(size_t) k] = y[(size_t) k];
                y[(size_t) k] = v;

                if (k == K - 1)
                    u[n] = v;
            }
        };

        const auto stepIn = [&] (int t) {
            const Value input = u[t];
            stepAt (t, input);
            inputBefore = input;
        };

        const int steady = std::min (count, K - 1);
        int t = 0;

        for (; t < steady; ++t)
            stepIn (t);

        if (count >= K - 1)
            t = steadyRun<K> (a, u, t, count, y, older, inputBefore);

        for (; t < count; ++t)
            stepIn (t);

        for (; t < count + K - 1; ++t)
            stepAt (t, Value {});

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

    int stages = 100;
    double coefficient = 0.6;
    alignas (32) std::array<double, (size_t) maxLanes*((size_t) MaxStages + 1)> nodes {}; // each node's latest value, per lane
};
