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
template <typename T, typename Step>
T skip (T phase, T increment, std::int64_t count, T low, T high, Step&& step) noexcept
{
    static_assert (std::is_floating_point_v<T>);
    constexpr int digits = std::numeric_limits<T>::digits;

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

        int exponent = 0, exponentFirst = 0, exponentSecond = 0;
        std::frexp (phase, &exponent);
        std::frexp (first, &exponentFirst);
        std::frexp (second, &exponentSecond);

        const bool normal = std::isnormal (phase) && std::isnormal (first) && std::isnormal (second);

        if (count == 0 || ! plain (first, second) || ! normal || phase < 0 || exponent != exponentFirst || exponent != exponentSecond)
        {
            phase = second;
            continue;
        }

        // The grid between 2^(exponent - 1) and 2^exponent, in whole units of which
        // every phase here, and the step between two of them, is a whole number.
        const T unit = std::ldexp (T (1), exponent - digits);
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
        const long double room = stride > 0 ? ((long double) high - (long double) second) : ((long double) second - (long double) low);
        const long double clear = room / std::abs ((long double) (second - first)) - 2.0L;
        sums = std::min (sums, clear > 0.0L ? (clear < 1.0e18L ? (std::int64_t) clear : sums) : std::int64_t (0));
        sums = std::min (sums, count);

        if (sums <= 0)
        {
            phase = second;
            continue;
        }

        const T landed = (T) ((at + sums * stride) * (long double) unit);

        // The estimate above is only an estimate: the last sum must be plain itself.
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
