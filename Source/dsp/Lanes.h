#pragma once

#include <cstring>

/** The left and the right channel of one frame side by side in one register: one
    SSE2 register on x86-64, what the compiler makes of it elsewhere. A model that
    runs each channel through its own copy of one network, with the same coefficients
    and the same modulation, advances both copies with one instruction per step.

    Each lane goes through exactly the operations of the scalar code, in the same
    order, and SSE2 rounds each one as scalar SSE2 does (there is no fused
    multiply-add at this baseline, and -ffp-contract=off keeps it that way), so the
    lanes give the same bits as two scalar chains. Written with GCC/Clang vector
    extensions, which MinGW-w64 understands as well. */
typedef double Lanes __attribute__ ((vector_size (2 * sizeof (double))));

namespace LaneAccess
{
/** The frame at `frame`: a left sample followed by its right sample. */
inline Lanes load (const double* frame) noexcept
{
    // memcpy compiles to one unaligned 16-byte load, so owned buffers need no
    // alignment beyond malloc's.
    Lanes v;
    std::memcpy (&v, frame, sizeof v);
    return v;
}

inline void store (double* frame, Lanes v) noexcept
{
    std::memcpy (frame, &v, sizeof v);
}
} // namespace LaneAccess
