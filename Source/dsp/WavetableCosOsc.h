/*
 * The oscillator base fills its table through value(), rescaled so entry 512 is about 0.
 */
#pragma once

#include "WavetableOscillator.h"

struct CosineWaveform
{
    static float value (float angle) noexcept { return std::cos (angle); }
};

/** Unipolar cosine, starting at 1.0. */
class WavetableCosOsc final : public WavetableOscillator<CosineWaveform>
{
};
