#pragma once

#include <cmath>

/** The smallest prime not below n. Every delay length of the reverb models is a
    prime, so that no two lines of a network share a period. Values below 4
    (0, 1, 2, 3 and negatives) are returned unchanged. */
constexpr int nextPrime (int n) noexcept
{
    if (n < 4)
        return n;

    for (int candidate = n;; ++candidate)
    {
        bool isPrime = true;

        // Trial division; stopping at the square root finds the same primes as
        // dividing up to candidate / 2, in far fewer steps.
        for (int divisor = 2; divisor * divisor <= candidate; ++divisor)
        {
            if (candidate % divisor == 0)
            {
                isPrime = false;
                break;
            }
        }

        if (isPrime)
            return candidate;
    }
}

/** floor (x) in single precision, plus 1 when the fraction is 0.5 or more. */
inline int nearestHalfUp (float x) noexcept
{
    const float whole = std::floor (x);
    return (int) whole + (x - whole >= 0.5f ? 1 : 0);
}

/** nextPrime of the integer part of scale x n, the product in single precision:
    the length of a delay scaled from the model's reference rate. */
inline int scaledPrime (float scale, int n) noexcept
{
    return nextPrime ((int) (scale * (float) n));
}
