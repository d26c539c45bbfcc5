#pragma once

#include <cmath>

/** Control curves shared by the reverb models, in single precision. */
namespace ModelCurves
{
/** 1 - (16^(1 - v) - 1) / 15: 0 -> 0, 0.5 -> 0.8, 1 -> 1, steep at the top end
    where the ear hears decay changes least. */
inline float reverbCurve (float value) noexcept
{
    return 1.0f - (std::pow (16.0f, 1.0f - value) - 1.0f) / 15.0f;
}

/** The ring feedback of the room, plate, hall and shimmer models: 0 to 0.99. */
inline float feedbackFor (float reverb) noexcept
{
    return reverbCurve (reverb) * 0.99f;
}

/** Pole of the 50 ms one-pole smoothing of a control value (0.99715 at 44.1 kHz). */
inline float smoothingPoleFor (float sampleRate) noexcept
{
    return std::exp (-6.2831855f / (0.05f * sampleRate));
}
} // namespace ModelCurves
