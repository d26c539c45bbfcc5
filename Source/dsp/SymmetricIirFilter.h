#pragma once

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
    }

    void reset() override { clear(); }

    void clear() override
    {
        left = {};
        right = {};
    }

    void processStereo (double& l, double& r) override
    {
        l = step (left, l);
        r = step (right, r);
    }

    void processMono (double& sample) override { sample = step (left, sample); }

    const Coefficients& getCoefficients() const noexcept { return *coefficients; }

private:
    struct History
    {
        std::array<double, (size_t) Order + 1> x {}; // x[0] is the current input
        std::array<double, (size_t) Order + 1> y {}; // y[1] is the last output
    };

    double step (History& h, double input) noexcept
    {
        h.x[0] = input;
        double sum = 0.0;

        for (int k = 0; k < numFeedForward; ++k)
        {
            if (k < Order - k)
                sum += coefficients->c[(size_t) k] * (h.x[(size_t) k] + h.x[(size_t) (Order - k)]);
            else
                sum += coefficients->c[(size_t) k] * h.x[(size_t) k];
        }

        for (int k = 1; k <= Order; ++k)
            sum += coefficients->d[(size_t) k - 1] * h.y[(size_t) k];

        const double flushed = sum + 1.0e-20;
        const double output = flushed - 1.0e-20;

        // Unrolled, so that the compiler moves the few values in registers instead of
        // calling memmove for them on every sample.
#pragma GCC unroll 16
        for (int k = Order; k > 0; --k)
        {
            h.x[(size_t) k] = h.x[(size_t) k - 1];
            h.y[(size_t) k] = h.y[(size_t) k - 1];
        }

        h.y[1] = output;
        return output;
    }

    const Table& table;
    const Coefficients* coefficients = nullptr;
    History left, right;
};
