#pragma once

#include "Lanes.h"
#include "ModuleBase.h"
#include "RateBands.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** A fixed-order recursive filter with a symmetric numerator whose coefficients are
    chosen, never computed, from one of eight sets by sample-rate band:

        y[n] = c0 (x[n] + x[n-N]) + c1 (x[n-1] + x[n-N+1]) + ... + d1 y[n-1] + ... + dN y[n-N]

    summed in that order. The feedback coefficients carry their sign. Each output
    has 1e-20 added and subtracted again, which flushes values far below 1e-20 to
    zero so that the recursion never runs on denormal numbers.

    It keeps a history for up to four channels: a frame of V runs channel c on
    history c, so processMono is the left channel and processStereo the left and the
    right channel of the same histories. */
template <int Order>
class SymmetricIirFilter : public ModuleBase
{
public:
    static constexpr int order = Order;
    static constexpr int numFeedForward = Order / 2 + 1;
    static constexpr int maxLanes = 4;

    struct Coefficients
    {
        std::array<double, (size_t) numFeedForward> c;
        std::array<double, (size_t) Order> d;
    };

    using Table = std::array<Coefficients, 8>;

private:
    /** Frame k of a history holds every channel's input (x) or output (y) k samples
        ago; x's frame 0 holds the current input and y's is of no use. */
    using History = std::array<double, (size_t) maxLanes*((size_t) Order + 1)>;

    template <typename V>
    static V get (const History& h, int k) noexcept
    {
        return LaneAccess::load<V> (h.data() + maxLanes * k);
    }

    template <typename V>
    static void put (History& h, int k, V value) noexcept
    {
        LaneAccess::store (h.data() + maxLanes * k, value);
    }

    /** A history of Order frames in a ring kept twice over, so that the frames 1 to
        Order samples back always lie in one piece. */
    template <typename V>
    class Ring
    {
    public:
        explicit Ring (const History& h) noexcept
        {
            for (int k = 1; k <= Order; ++k)
                frames[k - 1] = frames[k - 1 + Order] = get<V> (h, k);
        }

        /** The frame k samples back, 1 <= k <= Order. */
        V back (int k) const noexcept { return frames[at + k - 1]; }

        /** A new frame, one sample back from the next step on. */
        void push (V v) noexcept
        {
            at = at == 0 ? Order - 1 : at - 1;
            frames[at] = frames[at + Order] = v;
        }

        void putInto (History& h) const noexcept
        {
            for (int k = 1; k <= Order; ++k)
                put (h, k, back (k));
        }

    private:
        V frames[2 * (size_t) Order];
        int at = 0;
    };

public:
    /** A table with one set replaced. */
    static constexpr Table withSet (Table base, size_t set, const Coefficients& replacement)
    {
        base[set] = replacement;
        return base;
    }

    explicit SymmetricIirFilter (const Table& tableToUse) : table (tableToUse)
    {
        setSampleRate (44100.0f);
        clear();
    }

    void setSampleRate (float newSampleRate) override
    {
        ModuleBase::setSampleRate (newSampleRate);
        coefficients = &table[(size_t) RateBands::coefficientSet (newSampleRate)];
    }

    void reset() override { clear(); }

    void clear() override
    {
        x = {};
        y = {};
    }

    /** The left channel alone; the other channels' histories stay as they are. */
    void processMono (double& sample) override { sample = step (sample); }

    void processStereo (double& l, double& r) override
    {
        throughLanes (l, r, [this] (Lanes frame) { return step (frame); });
    }

    /** One frame, each channel of V on its own history with the scalar arithmetic. */
    template <typename V>
    V step (V input) noexcept
    {
        Running<V> running (*this);
        return running.step (input);
    }

    /** The filter on frames of V with its history in local variables (registers, in
        a loop), for loops that run several filters side by side; step() is the
        filter's own step, and the history goes back into the filter when the loop is
        done with it. */
    template <typename V>
    class Running
    {
    public:
        explicit Running (SymmetricIirFilter& f) noexcept : filter (f), c (f.coefficients->c), d (f.coefficients->d)
        {
            for (int k = 0; k <= Order; ++k)
            {
                x[k] = get<V> (f.x, k);
                y[k] = get<V> (f.y, k);
            }
        }

        ~Running()
        {
            for (int k = 0; k <= Order; ++k)
            {
                put (filter.x, k, x[k]);
                put (filter.y, k, y[k]);
            }
        }

        V step (V input) noexcept
        {
            x[0] = input;
            return recurse (x, y, c.data(), d.data());
        }

    private:
        SymmetricIirFilter& filter;
        const std::array<double, (size_t) numFeedForward> c;
        const std::array<double, (size_t) Order> d;
        V x[(size_t) Order + 1], y[(size_t) Order + 1];

        JUCE_DECLARE_NON_COPYABLE (Running)
    };

    /** Running for loops that run more filters than the registers hold, where the
        history would be moved on through memory at every step: here it stays in a
        ring, kept twice over so that a step reads it in one piece, and a step stores
        only its input and its output. The last output also stays in a register, on
        the recursion's path. The same arithmetic as step(); the history goes back
        into the filter when the loop is done with it. */
    template <typename V>
    class RunningInMemory
    {
    public:
        explicit RunningInMemory (SymmetricIirFilter& f) noexcept
            : filter (f), c (f.coefficients->c), d (f.coefficients->d), xs (f.x), ys (f.y), newest (get<V> (f.x, 0)),
              last (ys.back (1))
        {
        }

        ~RunningInMemory()
        {
            put (filter.x, 0, newest);
            xs.putInto (filter.x);
            ys.putInto (filter.y);
        }

        V step (V input) noexcept
        {
            const V output = outputOf<V> ([&] (int k) { return k == 0 ? input : xs.back (k); },
                                          [&] (int k) { return k == 1 ? last : ys.back (k); },
                                          c.data(), d.data());
            xs.push (input);
            ys.push (output);
            newest = input;
            last = output;
            return output;
        }

    private:
        SymmetricIirFilter& filter;
        const std::array<double, (size_t) numFeedForward> c;
        const std::array<double, (size_t) Order> d;
        Ring<V> xs, ys;
        V newest, last;

        JUCE_DECLARE_NON_COPYABLE (RunningInMemory)
    };

    /** Whether the inputs in reach (of the first laneCount<V> channels) are zero but
        the one `age` samples back, as RunningStuffed needs them to start. They are,
        unless the input was not stuffed on the same count before: after a rest, say,
        whose count moved on while the history stayed as it was. */
    template <typename V>
    bool holdsStuffedInput (int age) const noexcept
    {
        for (int k = 1; k <= Order; ++k)
            for (int lane = 0; lane < laneCount<V>; ++lane)
                if (k != age && x[(size_t) (maxLanes * k + lane)] != 0.0)
                    return false;

        return true;
    }

    /** RunningInMemory for a zero-stuffed input, as a raised rate gives it: zero but
        at one step in every `period`, and the period longer than the order. Then at
        most one input in reach is not zero, and the feed-forward sum is that input's
        term alone: the zeros' terms add nothing to it, to the bit, whatever its sign.
        A step works out that one term and keeps only its outputs in a ring.

        `age` is how many steps before the first one the last input that was not zero
        came (0: the first step brings one); the caller feeds zeros between, on the
        same count, and starts it only where holdsStuffedInput (age). The history goes
        back into the filter when the loop is done. */
    template <typename V>
    class RunningStuffed
    {
    public:
        RunningStuffed (SymmetricIirFilter& f, int periodToUse, int ageAtStart) noexcept
            : filter (f), d (f.coefficients->d), ys (f.y), last (ys.back (1)), period (periodToUse), age (ageAtStart)
        {
            jassert (period > Order && age >= 0 && age < period && f.template holdsStuffedInput<V> (age));

            for (int k = 0; k <= Order; ++k)
                coefficientAt[k] = f.coefficients->c[(size_t) juce::jmin (k, Order - k)];

            if (age >= 1 && age <= Order)
                held = get<V> (f.x, age);
        }

        ~RunningStuffed()
        {
            // The zeros as they were fed: after the last step the held input lies `age`
            // steps back (a whole period, out of reach, where age is 0 again). Frame 0
            // repeats the last input.
            put (filter.x, 0, age == 1 ? held : V {});

            for (int k = 1; k <= Order; ++k)
                put (filter.x, k, k == age ? held : V {});

            ys.putInto (filter.y);
        }

        V step (V input) noexcept
        {
            jassert (age == 0 || isZero (input));

            if (age == 0)
                held = input;

            V sum {};

            if (age <= Order)
                sum = sum + coefficientAt[age] * held;

            const V output = withFeedback (
                sum, [&] (int k) { return k == 1 ? last : ys.back (k); }, d.data());
            ys.push (output);
            last = output;
            age = age + 1 < period ? age + 1 : 0;
            return output;
        }

    private:
        static bool isZero (V v) noexcept
        {
            double lanes[maxLanes];
            LaneAccess::store (lanes, v);

            for (int lane = 0; lane < laneCount<V>; ++lane)
                if (lanes[lane] != 0.0)
                    return false;

            return true;
        }

        SymmetricIirFilter& filter;
        const std::array<double, (size_t) Order> d;
        double coefficientAt[(size_t) Order + 1];
        Ring<V> ys;
        V last, held {};
        const int period;
        int age;

        JUCE_DECLARE_NON_COPYABLE (RunningStuffed)
    };

    /** Two filters of this order on frames of V side by side, as the two halves of
        frames twice as wide, each half with its own filter's coefficients and
        history: one step runs both with the arithmetic of their own steps. The
        histories go back into the filters when the loop is done with them. */
    template <typename V>
    class RunningPair
    {
    public:
        using P = DoubleFrame<V>;

        RunningPair (SymmetricIirFilter& a, SymmetricIirFilter& b) noexcept : first (a), second (b)
        {
            for (int k = 0; k < numFeedForward; ++k)
                c[k] = pair (a.coefficients->c[(size_t) k], b.coefficients->c[(size_t) k]);

            for (int k = 0; k < Order; ++k)
                d[k] = pair (a.coefficients->d[(size_t) k], b.coefficients->d[(size_t) k]);

            for (int k = 0; k <= Order; ++k)
            {
                x[k] = HalfFrame<P>::join (get<V> (a.x, k), get<V> (b.x, k));
                y[k] = HalfFrame<P>::join (get<V> (a.y, k), get<V> (b.y, k));
            }
        }

        ~RunningPair()
        {
            for (int k = 0; k <= Order; ++k)
            {
                put (first.x, k, HalfFrame<P>::first (x[k]));
                put (first.y, k, HalfFrame<P>::first (y[k]));
                put (second.x, k, HalfFrame<P>::second (x[k]));
                put (second.y, k, HalfFrame<P>::second (y[k]));
            }
        }

        /** One step of the first filter on a and of the second on b. */
        P step (V a, V b) noexcept
        {
            x[0] = HalfFrame<P>::join (a, b);
            return recurse (x, y, c, d);
        }

    private:
        static P pair (double a, double b) noexcept { return HalfFrame<P>::join (LaneAccess::splat<V> (a), LaneAccess::splat<V> (b)); }

        SymmetricIirFilter& first;
        SymmetricIirFilter& second;
        P c[(size_t) numFeedForward], d[(size_t) Order];
        P x[(size_t) Order + 1], y[(size_t) Order + 1];

        JUCE_DECLARE_NON_COPYABLE (RunningPair)
    };

    /** `count` frames in place. */
    template <typename V>
    void process (double* frames, int count) noexcept
    {
        constexpr int W = laneCount<V>;
        Running<V> running (*this);

        for (int n = 0; n < count; ++n)
            LaneAccess::store (frames + n * W, running.step (LaneAccess::load<V> (frames + n * W)));
    }

    const Coefficients& getCoefficients() const noexcept { return *coefficients; }

    /** The difference equation's output from the inputs xAt (k) and the outputs
        yAt (k), k samples back (xAt (0) the new input), with coefficients c and d
        (scalars, or a vector per lane): the sum in the order the class comment
        gives, and the flush. Every form of the step goes through it, so they give
        the same bits. */
    template <typename P, typename C, typename X, typename Y>
    static P outputOf (X&& xAt, Y&& yAt, const C* c, const C* d) noexcept
    {
        P sum {};

        for (int k = 0; k < numFeedForward; ++k)
        {
            if (k < Order - k)
                sum = sum + c[k] * (xAt (k) + xAt (Order - k));
            else
                sum = sum + c[k] * xAt (k);
        }

        return withFeedback (sum, yAt, d);
    }

    /** The rest of the difference equation once its feed-forward sum is taken: the
        feedback terms added to it in order, and the flush. */
    template <typename P, typename C, typename Y>
    static P withFeedback (P sum, Y&& yAt, const C* d) noexcept
    {
        for (int k = 1; k <= Order; ++k)
            sum = sum + d[k - 1] * yAt (k);

        const P flushed = sum + 1.0e-20;
        return flushed - 1.0e-20;
    }

    /** One step of the difference equation on the histories x and y, whose frame 0 of
        x holds the new input, with coefficients c and d (scalars, or a vector per
        lane): its output, and the histories moved on by one. */
    template <typename P, typename C>
    static P recurse (P* x, P* y, const C* c, const C* d) noexcept
    {
        const P output = outputOf<P> ([x] (int k) { return x[k]; }, [y] (int k) { return y[k]; }, c, d);

        // Unrolled, so that the compiler moves the few values in registers instead of
        // calling memmove for them on every sample.
#pragma GCC unroll 16
        for (int k = Order; k > 0; --k)
        {
            x[k] = x[k - 1];
            y[k] = y[k - 1];
        }

        y[1] = output;
        return output;
    }

private:
    const Table& table;
    const Coefficients* coefficients = nullptr;
    alignas (32) History x {};
    alignas (32) History y {};
};
