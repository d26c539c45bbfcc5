#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

/** Where a phase accumulator stands after many steps, without taking them one by one.

    The oscillators and the pitch shifter move their phases by adding the same
    increment every sample, each sum rounded to the phase's own type, and wrap them
    back into their range. A model at rest must move them on as far as processing
    silence would have, to the last bit, or its modulation would stand elsewhere than
    the sound's after a wake. Summing once by a multiple gives other bits, and stepping
    every sample costs more than the whole model at rest may.

    Between two powers of two every number of the type lies on one grid, so adding the
    increment always adds the same multiple of that grid (a tie of the rounding is
    settled by the first sum and then repeats): a stretch of sums that stays between
    two powers of two and away from the wrap is one exact multiplication. Only the
    sums at the edges of a stretch are taken one by one, through the accumulator's
    own step, so the wrap and any rule of its own stay exactly as it has them. */
namespace RepeatedAddition
{
/** The phase after `count` calls of step (phase), where step adds `increment` in T's
    rounding and returns the sum as it is while it lies in [low, high), wrapping it
    otherwise. The cost grows with the powers of two the phase passes, not with count. */
namespace detail
{
/** The biased exponent field of a number, 0 for zero and the subnormals, all ones
    for infinities and NaN: two numbers with the same field lie in one octave. */
template <typename T>
int exponentField (T x) noexcept
{
    using Bits = std::conditional_t<sizeof (T) == 4, std::uint32_t, std::uint64_t>;
    constexpr int mantissaBits = std::numeric_limits<T>::digits - 1;
    constexpr int exponentBits = (int) (sizeof (T) * 8) - 1 - mantissaBits;

    Bits bits;
    std::memcpy (&bits, &x, sizeof (T));
    return (int) ((bits >> mantissaBits) & ((Bits (1) << exponentBits) - 1));
}
} // namespace detail

/** The phase after `count` calls of step (phase), where step adds `increment` in T's
    rounding and returns the sum as it is while it lies in [low, high), wrapping it
    otherwise. The cost grows with the powers of two the phase passes, not with count. */
template <typename T, typename Step>
T skip (T phase, T increment, std::int64_t count, T low, T high, Step&& step) noexcept
{
    static_assert (std::is_floating_point_v<T> && (sizeof (T) == 4 || sizeof (T) == 8));
    constexpr int digits = std::numeric_limits<T>::digits;
    constexpr int infinite = sizeof (T) == 4 ? 0xff : 0x7ff;

    const auto plain = [&] (T from, T to) { return to == from + increment && to >= low && to < high; };

    while (count > 0)
    {
        // Two sums taken one by one: after the first, a tie rounds the same way every time.
        const T first = step (phase);
        --count;

        // A step that leaves the phase as it was (an increment too small to count, or
        // no number at all) leaves it there for good.
        if (std::memcmp (&first, &phase, sizeof (T)) == 0)
            return first;

        if (count == 0 || ! plain (phase, first))
        {
            phase = first;
            continue;
        }

        const T second = step (first);
        --count;

        const int field = detail::exponentField (phase);

        if (count == 0 || ! plain (first, second) || phase < 0 || field == 0 || field == infinite
            || detail::exponentField (first) != field || detail::exponentField (second) != field)
        {
            phase = second;
            continue;
        }

        // The grid of the octave, in whole units of which every phase here, and the
        // step between two of them, is a whole number.
        const T unit = std::ldexp (T (1), field - (infinite >> 1) - (digits - 1));
        const auto at = (std::int64_t) (second / unit);
        const auto stride = (std::int64_t) ((second - first) / unit);

        if (stride == 0)
            return second; // half a unit, rounded to even: it stays there for good

        // Sums that stay strictly inside the octave: the one that would land on its
        // edge, or beyond, is taken one by one.
        const std::int64_t bottom = std::int64_t (1) << (digits - 1);
        const std::int64_t top = (std::int64_t (1) << digits) - 1;
        std::int64_t sums = stride > 0 ? (top - at) / stride : (at - (bottom + 1)) / -stride;

        // And that stay clear of the wrap, with a margin for the estimate.
        const double room = stride > 0 ? (double) high - (double) second : (double) second - (double) low;
        const double clear = room / std::abs ((double) (second - first)) - 2.0;
        sums = std::min (sums, clear > 0.0 ? (clear < 1.0e18 ? (std::int64_t) clear : sums) : std::int64_t (0));
        sums = std::min (sums, count);

        if (sums <= 0)
        {
            phase = second;
            continue;
        }

        // Exact: a whole number of units inside the octave.
        const T landed = (T) ((double) (at + sums * stride) * (double) unit);

        if (! (landed >= low && landed < high))
        {
            phase = second;
            continue;
        }

        phase = landed;
        count -= sums;
    }

    return phase;
}
} // namespace RepeatedAddition
