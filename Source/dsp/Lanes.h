#pragma once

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
/** The same two lanes at any address a double may have: the buffers need no
    alignment beyond malloc's. An access through it is an access to doubles as far
    as aliasing goes, so the compiler still knows that storing a frame leaves the
    owner's integers alone. */
typedef double UnalignedLanes __attribute__ ((vector_size (2 * sizeof (double)), aligned (alignof (double))));

/** The frame at `frame`: a left sample followed by its right sample. */
inline Lanes load (const double* frame) noexcept
{
    return *reinterpret_cast<const UnalignedLanes*> (frame);
}

inline void store (double* frame, Lanes v) noexcept
{
    *reinterpret_cast<UnalignedLanes*> (frame) = v;
}
} // namespace LaneAccess
