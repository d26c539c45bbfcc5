#pragma once

#include "Lanes.h"
#include "ModuleBase.h"
#include "RateBands.h"

#include <array>
#include <cstddef>

/** A fixed-order recursive filter with a symmetric numerator whose coefficients are
    chosen, never computed, from one of eight sets by sample-rate band:

        y[n] = c0 (x[n] + x[n-N]) + c1 (x[n-1] + x[n-N+1]) + ... + d1 y[n-1] + ... + dN y[n-N]

    summed in that order. The feedback coefficients carry their sign. Each output
    has 1e-20 added and subtracted again, which flushes values far below 1e-20 to
    zero so that the recursion never runs on denormal numbers. */
template <int Order>
class SymmetricIirFilter : public ModuleBase
{
public:
    static constexpr int numFeedForward = Order / 2 + 1;

    struct Coefficients
    {
        std::array<double, (size_t) numFeedForward> c;
        std::array<double, (size_t) Order> d;
    };

    using Table = std::array<Coefficients, 8>;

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

        for (size_t k = 0; k < (size_t) numFeedForward; ++k)
            feedForward[k] = Lanes { coefficients->c[k], coefficients->c[k] };

        for (size_t k = 0; k < (size_t) Order; ++k)
            feedback[k] = Lanes { coefficients->d[k], coefficients->d[k] };
    }

    void reset() override { clear(); }

    void clear() override
    {
        x = {};
        y = {};
    }

    /** Both channels at once, in the two lanes of a vector register: the arithmetic of
        each lane is that of processMono. */
    void processStereo (double& l, double& r) override
    {
        const Lanes input { l, r };
        storePair (x, 0, input);
        Lanes sum {};

        for (int k = 0; k < numFeedForward; ++k)
        {
            const Lanes newer = k == 0 ? input : pairAt (x, k);

            if (k < Order - k)
                sum = sum + feedForward[(size_t) k] * (newer + pairAt (x, Order - k));
            else
                sum = sum + feedForward[(size_t) k] * newer;
        }

        for (int k = 1; k <= Order; ++k)
            sum = sum + feedback[(size_t) k - 1] * pairAt (y, k);

        const Lanes flushed = sum + 1.0e-20;
        const Lanes output = flushed - 1.0e-20;

        // Unrolled, so that the compiler moves the few values in registers instead of
        // calling memmove for them on every sample.
#pragma GCC unroll 16
        for (int k = Order; k > 0; --k)
        {
            storePair (x, k, pairAt (x, k - 1));
            storePair (y, k, pairAt (y, k - 1));
        }

        storePair (y, 1, output);
        l = output[0];
        r = output[1];
    }

    /** The left channel's lane alone; the right channel's history stays as it is. */
    void processMono (double& sample) override
    {
        x[0] = sample;
        double sum = 0.0;

        for (int k = 0; k < numFeedForward; ++k)
        {
            if (k < Order - k)
                sum += coefficients->c[(size_t) k] * (x[(size_t) (2 * k)] + x[(size_t) (2 * (Order - k))]);
            else
                sum += coefficients->c[(size_t) k] * x[(size_t) (2 * k)];
        }

        for (int k = 1; k <= Order; ++k)
            sum += coefficients->d[(size_t) k - 1] * y[(size_t) (2 * k)];

        const double flushed = sum + 1.0e-20;
        const double output = flushed - 1.0e-20;

#pragma GCC unroll 16
        for (int k = Order; k > 0; --k)
        {
            x[(size_t) (2 * k)] = x[(size_t) (2 * k - 2)];
            y[(size_t) (2 * k)] = y[(size_t) (2 * k - 2)];
        }

        y[2] = output;
        sample = output;
    }

    const Coefficients& getCoefficients() const noexcept { return *coefficients; }

private:
    /** The history of both channels interleaved, left in the even slots: slot 2k + c
        holds channel c's input (x) or output (y) k samples ago; x's slots 0 and 1 hold
        the current input and y's the value of no use. */
    using History = std::array<double, 2 * ((size_t) Order + 1)>;

    static Lanes pairAt (const History& h, int k) noexcept { return LaneAccess::load (h.data() + 2 * k); }
    static void storePair (History& h, int k, Lanes value) noexcept { LaneAccess::store (h.data() + 2 * k, value); }

    const Table& table;
    const Coefficients* coefficients = nullptr;
    std::array<Lanes, (size_t) numFeedForward> feedForward {};
    std::array<Lanes, (size_t) Order> feedback {};
    History x {};
    History y {};
};
