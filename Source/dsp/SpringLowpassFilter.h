#pragma once

#include "ChirpDownSampleFilter.h"

/** The spring's output low-pass: the same ten-pole filter as the one around the
    reduced-rate sections, with the published corner in every band (it is outside
    the loop, so nothing folds back through it). */
class SpringLowpassFilter final : public ChirpDownSampleFilter
{
public:
    SpringLowpassFilter() : ChirpDownSampleFilter (outputTable) {}
};
