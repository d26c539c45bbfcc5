#pragma once

#include <chrono>
#include <cstdint>

/** What this CPU can do at most with the operations our models use: additions and
    multiplications of doubles, never fused, on the widest vectors our code runs
    (four lanes with AVX, two with SSE2). Measured by a small kernel of many
    independent chains, so that nothing waits for a result: the throughput floor of a
    model is its operation count divided by this rate. */
namespace MachineLimit
{
typedef double Four __attribute__ ((vector_size (32)));
typedef double Two __attribute__ ((vector_size (16)));

/** Operations per nanosecond with 2 * chains independent chains, half additions and
    half multiplications, `rounds` rounds. */
template <typename V, int lanes>
__attribute__ ((always_inline)) inline double measure (std::int64_t rounds)
{
    // Seven of each with the two constants fill the sixteen vector registers: enough
    // in flight to cover each operation's latency on two ports, without a spill.
    constexpr int chains = 7;
    V sums[chains], products[chains];
    const V step = V {} + 1.0e-9, scale = V {} + (1.0 - 1.0e-12);

    for (int i = 0; i < chains; ++i)
    {
        sums[i] = V {} + (double) i;
        products[i] = V {} + 1.0 + (double) i;
    }

    const auto start = std::chrono::steady_clock::now();

    for (std::int64_t r = 0; r < rounds; ++r)
    {
        for (int i = 0; i < chains; ++i)
        {
            sums[i] = sums[i] + step;
            products[i] = products[i] * scale;
            // Kept in registers, and not folded over rounds by the compiler.
            asm volatile(""
                         : "+x"(sums[i]), "+x"(products[i]));
        }
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;

    volatile double sink = 0.0;
    for (int i = 0; i < chains; ++i)
        sink = sink + sums[i][0] + products[i][0];

    return (double) rounds * chains * 2 * lanes / elapsed.count();
}

// Compiled for AVX with the kernel inlined, as the models' AVX path is.
__attribute__ ((target ("avx"), flatten)) inline double measureAvx (std::int64_t rounds)
{
    return measure<Four, 4> (rounds);
}

inline double measureSse2 (std::int64_t rounds)
{
    return measure<Two, 2> (rounds);
}

/** The best of a few runs of the kernel, in operations per nanosecond. */
inline double operationsPerNanosecond()
{
    const bool avx = __builtin_cpu_supports ("avx");
    double best = 0.0;

    for (int run = 0; run < 5; ++run)
    {
        const double rate = avx ? measureAvx (20'000'000) : measureSse2 (20'000'000);
        best = rate > best ? rate : best;
    }

    return best;
}
} // namespace MachineLimit
