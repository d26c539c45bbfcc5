#pragma once

#include "ModelTools.h"
#include "dsp/ConcertHallReverb.h"
#include "dsp/PlateReverb3.h"
#include "dsp/RoomReverb.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <vector>

namespace ModelTools
{
/** The five models by name, for the tests that hold every model to one rule. */
inline const std::vector<NamedModel>& everyModel()
{
    static const std::vector<NamedModel> models { { "room", maker<RoomReverb>() },
                                                  { "hall", maker<ConcertHallReverb>() },
                                                  { "plate", maker<PlateReverb3>() },
                                                  { "spring", maker<SpringReverb>() },
                                                  { "shimmer", maker<ShimmerReverb>() } };
    return models;
}
} // namespace ModelTools
