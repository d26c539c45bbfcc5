#pragma once

#include "DalvuneTQ5190AudioProcessor.h"

#include <cstdlib>

/** What must hold after any input: live values are numbers in 0..1 and the program
    and channel are valid, so nothing the input said can reach the audio path. */
inline void checkProcessorIsSane (DalvuneTQ5190AudioProcessor& p)
{
    for (int i = 0; i < ParameterTable::count; ++i)
    {
        const float v = p.getLiveValue (i);

        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }

    if (! juce::isPositiveAndBelow (p.getCurrentProgram(), DalvuneTQ5190AudioProcessor::numPrograms))
        std::abort();

    if (p.getActiveChannel() != 0 && p.getActiveChannel() != 1)
        std::abort();
}
