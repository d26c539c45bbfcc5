#pragma once

#include <cstdint>
#include <cstring>

/** A number's bits, for tests that must tell apart what == does not: zeros of
    either sign, and one rounding from another. */
inline std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
