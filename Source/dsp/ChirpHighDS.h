#pragma once

#include "ChirpCascade.h"

/** The high-frequency dispersion of the spring (and the plate): up to 100 sections. */
class ChirpHighDS final : public ChirpCascade<100>
{
};
