#pragma once

/** The vector instructions the models' sample loops run on. On x86-64: SSE2, which
    every x86-64 processor has, or AVX where the processor and the system offer it. On
    64-bit ARM the baseline is the only path, and GCC compiles its vector code to NEON,
    which every aarch64 processor has; elsewhere the compiler's generic vector code.
    Every path compiles the same source and rounds every operation alike (no fused
    multiply-add, and -ffp-contract=off), so they give the same bits, on every
    processor; AVX only does more per instruction.

    DALVUNE_SIMD=sse2 in the environment keeps every model on the baseline (for
    testing the baseline on a machine that has AVX). */
namespace Simd
{
enum class Path
{
    baseline,
    avx
};

/** The best path this machine offers and the environment allows, worked out once. */
Path bestPath() noexcept;

/** Whether this machine can run the path at all (the environment aside). */
bool canRun (Path path) noexcept;

/** The name a test or a benchmark prints for a path: what the baseline compiles to on
    this processor ("SSE2", "NEON" or "generic"), or "AVX". */
const char* nameOf (Path path) noexcept;

/** The instruction set a loop is compiled for, handed to it as a type, so that a
    kernel can pack its work into registers of the width they have: two doubles
    for SSE2 and NEON, four for AVX. */
struct Baseline
{
    static constexpr int registerLanes = 2;
};

struct Avx
{
    static constexpr int registerLanes = 4;
};

// Each entry point inlines everything it calls (flatten), so that the whole loop
// behind `f` is compiled for its instruction set; nothing compiled for AVX is ever
// called from anywhere else.
#if defined(__x86_64__) || defined(__i386__)
template <typename F>
__attribute__ ((target ("avx"), flatten)) void runWithAvx (F& f)
{
    f (Avx {});
}
#endif

template <typename F>
__attribute__ ((flatten)) void runWithBaseline (F& f)
{
    f (Baseline {});
}

/** Calls f (Avx {}) compiled for AVX, or f (Baseline {}) for the baseline. */
template <typename F>
void run (Path path, F&& f)
{
#if defined(__x86_64__) || defined(__i386__)
    if (path == Path::avx)
    {
        runWithAvx (f);
        return;
    }
#else
    // The baseline is the only path here: there is nothing to choose between.
    static_cast<void> (path);
#endif

    runWithBaseline (f);
}
} // namespace Simd
