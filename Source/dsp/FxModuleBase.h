#pragma once

#include "DspBase.h"

/** Common root of the effect interfaces. */
class FxModuleBase : public DspBase
{
public:
    FxModuleBase() { name = "FxModuleBase"; }
};
