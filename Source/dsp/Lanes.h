#pragma once

#include <type_traits>

/** What flows through a network: one channel as a double, two side by side as Lanes
    (one SSE2 register on x86-64), four as Lanes4 (one AVX register; two SSE2
    registers where AVX is not used). A network written once over such a value runs
    each channel through the same arithmetic with one instruction per step for all
    of them.

    Each lane goes through exactly the operations of the scalar code, in the same
    order, and every such operation rounds as the scalar one does (there is no fused
    multiply-add, and -ffp-contract=off keeps it that way), so the lanes give the
    bits of separate scalar chains. Written with GCC/Clang vector extensions, which
    MinGW-w64 understands as well. */
typedef double Lanes __attribute__ ((vector_size (2 * sizeof (double))));
typedef double Lanes4 __attribute__ ((vector_size (4 * sizeof (double))));

/** How many channels a value of type V carries. */
template <typename V>
inline constexpr int laneCount = (int) (sizeof (V) / sizeof (double));

namespace LaneAccess
{
/** The same lanes at any address a double may have: memory needs no alignment
    beyond malloc's. An access through them is an access to doubles as far as
    aliasing goes, so the compiler still knows that storing a frame leaves the
    owner's integers alone. */
typedef double UnalignedLanes __attribute__ ((vector_size (2 * sizeof (double)), aligned (alignof (double))));
typedef double UnalignedLanes4 __attribute__ ((vector_size (4 * sizeof (double)), aligned (alignof (double))));

/** The frame at `frame`: its channels one after the other. */
template <typename V>
inline V load (const double* frame) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return *frame;
    else if constexpr (std::is_same_v<V, Lanes>)
        return *reinterpret_cast<const UnalignedLanes*> (frame);
    else
        return *reinterpret_cast<const UnalignedLanes4*> (frame);
}

template <typename V>
inline void store (double* frame, V value) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        *frame = value;
    else if constexpr (std::is_same_v<V, Lanes>)
        *reinterpret_cast<UnalignedLanes*> (frame) = value;
    else
        *reinterpret_cast<UnalignedLanes4*> (frame) = value;
}

/** The same value in every lane. */
template <typename V>
inline V splat (double value) noexcept
{
    if constexpr (std::is_same_v<V, double>)
        return value;
    else if constexpr (std::is_same_v<V, Lanes>)
        return Lanes { value, value };
    else
        return Lanes4 { value, value, value, value };
}

inline Lanes load (const double* frame) noexcept { return load<Lanes> (frame); }
inline void store (double* frame, Lanes value) noexcept { store<Lanes> (frame, value); }
} // namespace LaneAccess

/** Half a frame: the channels of one of two networks run side by side (the spring's
    two springs), double for Lanes and Lanes for Lanes4. */
template <typename V>
struct HalfFrame;

template <>
struct HalfFrame<Lanes>
{
    using Type = double;
    static double first (Lanes v) noexcept { return v[0]; }
    static double second (Lanes v) noexcept { return v[1]; }
    static Lanes join (double a, double b) noexcept { return Lanes { a, b }; }
};

template <>
struct HalfFrame<Lanes4>
{
    using Type = Lanes;
    static Lanes first (Lanes4 v) noexcept { return Lanes { v[0], v[1] }; }
    static Lanes second (Lanes4 v) noexcept { return Lanes { v[2], v[3] }; }
    static Lanes4 join (Lanes a, Lanes b) noexcept { return Lanes4 { a[0], a[1], b[0], b[1] }; }
};

/** The integer vector that selects or compares lanes of V (each lane a 64-bit mask). */
typedef long long LaneMask __attribute__ ((vector_size (2 * sizeof (long long))));
typedef long long LaneMask4 __attribute__ ((vector_size (4 * sizeof (long long))));

template <typename V>
using LaneMaskOf = std::conditional_t<laneCount<V> == 4, LaneMask4, LaneMask>;

/** A frame twice as wide: two networks' frames side by side (Lanes for double, Lanes4
    for Lanes). */
template <typename V>
using DoubleFrame = std::conditional_t<laneCount<V> == 1, Lanes, Lanes4>;

/** A register of sections of C lanes each, shifted on by one section: the last
    section of `from`, then every section of `to` but its last. */
template <int C, typename P>
inline P shiftedIn (P from, P to) noexcept
{
    constexpr int R = laneCount<P>;
    static_assert (R == 2 * C || (R == 4 && C == 1), "a whole number of sections per register");

#if defined(__clang__)
    if constexpr (R == 2)
        return __builtin_shufflevector (from, to, 1, 2);
    else if constexpr (C == 1)
        return __builtin_shufflevector (from, to, 3, 4, 5, 6);
    else
        return __builtin_shufflevector (from, to, 2, 3, 4, 5);
#else
    if constexpr (R == 2)
        return __builtin_shuffle (from, to, LaneMask { 1, 2 });
    else if constexpr (C == 1)
        return __builtin_shuffle (from, to, LaneMask4 { 3, 4, 5, 6 });
    else
        return __builtin_shuffle (from, to, LaneMask4 { 2, 3, 4, 5 });
#endif
}

/** A left and a right sample through a step that takes both as the lanes of one
    frame: the per-sample stereo call of a block written over frames. */
template <typename Step>
inline void throughLanes (double& left, double& right, Step&& step)
{
    const Lanes y = step (Lanes { left, right });
    left = y[0];
    right = y[1];
}
