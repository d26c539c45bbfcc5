#pragma once

/** The vector instructions the models' sample loops run on. On x86-64: SSE2, which
    every x86-64 processor has, AVX where the processor and the system offer it, or
    AVX-512 (its F and VL parts) where they offer that. The AVX-512 path runs the AVX
    path's four-lane loops, in its thirty-two registers instead of sixteen: kernels
    whose values spill from sixteen keep more work in flight there. On 64-bit ARM
    the baseline is the only path, and GCC compiles its vector code to NEON, which
    every aarch64 processor has; elsewhere the compiler's generic vector code.
    Every path compiles the same source and rounds every operation alike (no fused
    multiply-add, and -ffp-contract=off), so they give the same bits, on every
    processor; AVX only does more per instruction. AVX-512 has fused multiply-adds of
    its own, which no target option turns off: there it is -ffp-contract=off alone,
    on every target that compiles these loops, that keeps them unfused.

    DALVUNE_SIMD=sse2 in the environment keeps every model on the baseline, and
    DALVUNE_SIMD=avx at most on AVX (for testing and measuring a narrower path on a
    machine that has a wider one). */
namespace Simd
{
enum class Path
{
    baseline,
    avx,
    avx512
};

/** The best path this machine offers and the environment allows, worked out once. */
Path bestPath() noexcept;

/** Whether this machine can run the path at all (the environment aside). */
bool canRun (Path path) noexcept;

/** The name a test or a benchmark prints for a path: what the baseline compiles to on
    this processor ("SSE2", "NEON" or "generic"), "AVX" or "AVX-512". */
const char* nameOf (Path path) noexcept;

/** Every path, for a test or a benchmark that goes through them all. */
inline constexpr Path everyPath[] = { Path::baseline, Path::avx, Path::avx512 };

/** The instruction set a loop is compiled for, handed to it as a type, so that a
    kernel can pack its work into registers of the width they have (two doubles for
    SSE2 and NEON, four for AVX and AVX-512) and keep as much in flight as their
    number holds. */
struct Baseline
{
    static constexpr int registerLanes = 2;
    static constexpr int registerCount = 16;
};

struct Avx
{
    static constexpr int registerLanes = 4;
    static constexpr int registerCount = 16;
};

struct Avx512
{
    static constexpr int registerLanes = 4;
    static constexpr int registerCount = 32;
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

// Four-lane loops only: wider registers would change no bits, but they would clock
// some processors down for the whole process. Clang (the fuzzing build) has no
// such option in the attribute.
#if defined(__clang__)
#define DALVUNE_AVX512_TARGET "avx512f,avx512vl"
#else
#define DALVUNE_AVX512_TARGET "avx512f,avx512vl,prefer-vector-width=256"
#endif

template <typename F>
__attribute__ ((target (DALVUNE_AVX512_TARGET), flatten)) void runWithAvx512 (F& f)
{
    f (Avx512 {});
}

#undef DALVUNE_AVX512_TARGET
#endif

template <typename F>
__attribute__ ((flatten)) void runWithBaseline (F& f)
{
    f (Baseline {});
}

/** Calls f (Avx512 {}) compiled for AVX-512, f (Avx {}) for AVX, or f (Baseline {})
    for the baseline. */
template <typename F>
void run (Path path, F&& f)
{
#if defined(__x86_64__) || defined(__i386__)
    if (path == Path::avx512)
    {
        runWithAvx512 (f);
        return;
    }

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
