#pragma once

#include "ChirpCascade.h"

/** The low-frequency dispersion of the spring: up to 110 sections. */
class ChirpLowDS final : public ChirpCascade<110>
{
};
