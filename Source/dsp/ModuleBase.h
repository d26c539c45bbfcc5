#pragma once

#include "DspBase.h"

/** A building block that processes one double sample (or one left/right pair) in
    place per call. processMono uses the left channel's state.

    Owners hold blocks by value and call them on the concrete type, so these calls
    are resolved at compile time and inlined into the model's sample loop. */
class ModuleBase : public DspBase
{
public:
    ModuleBase() { name = "ModuleBase"; }

    virtual void processStereo (double& left, double& right) = 0;
    virtual void processMono (double& sample) = 0;
};
