/*
 * The oscillator base samples value() across one period, so entry 256 peaks near 1.0.
 */
#pragma once

#include "WavetableOscillator.h"

struct SineWaveform
{
    static float value (float angle) noexcept { return std::sin (angle); }
};

/** Unipolar sine, starting at 0.5. */
class WavetableSineOsc final : public WavetableOscillator<SineWaveform>
{
};
