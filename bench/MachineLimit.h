#pragma once

#include <chrono>
#include <cstdint>

/** What this CPU can do at most with the operations our models use: additions and
    multiplications of doubles, never fused, on the widest vectors our code runs
    (four lanes with AVX and with AVX-512, whose path runs the same four-lane loops;
    two with SSE2). Measured by a small kernel of many independent chains, so that
    nothing waits for a result: the throughput floor of a model is its operation
    count divided by this rate. */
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
    // in flight to cover each operation's latency on two ports, without a spill. Named
    // one by one, as an array would be kept in memory.
    constexpr int chains = 7;
    const V step = V {} + 1.0e-9, scale = V {} + (1.0 - 1.0e-12);
    V s0 = V {} + 0.0, s1 = V {} + 1.0, s2 = V {} + 2.0, s3 = V {} + 3.0, s4 = V {} + 4.0, s5 = V {} + 5.0, s6 = V {} + 6.0;
    V p0 = V {} + 1.0, p1 = V {} + 2.0, p2 = V {} + 3.0, p3 = V {} + 4.0, p4 = V {} + 5.0, p5 = V {} + 6.0, p6 = V {} + 7.0;

    const auto start = std::chrono::steady_clock::now();

    for (std::int64_t r = 0; r < rounds; ++r)
    {
        s0 = s0 + step;
        p0 = p0 * scale;
        s1 = s1 + step;
        p1 = p1 * scale;
        s2 = s2 + step;
        p2 = p2 * scale;
        s3 = s3 + step;
        p3 = p3 * scale;
        s4 = s4 + step;
        p4 = p4 * scale;
        s5 = s5 + step;
        p5 = p5 * scale;
        s6 = s6 + step;
        p6 = p6 * scale;

        // Kept in registers, and not folded over rounds by the compiler.
        asm volatile(""
                     : "+x"(s0), "+x"(s1), "+x"(s2), "+x"(s3), "+x"(s4), "+x"(s5), "+x"(s6));
        asm volatile(""
                     : "+x"(p0), "+x"(p1), "+x"(p2), "+x"(p3), "+x"(p4), "+x"(p5), "+x"(p6));
    }

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;

    volatile double sink = 0.0;
    const V all = s0 + s1 + s2 + s3 + s4 + s5 + s6 + p0 + p1 + p2 + p3 + p4 + p5 + p6;
    sink = sink + all[0];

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
