#pragma once

#include "DalvuneTQ5190AudioProcessor.h"

#include <cstdlib>

/** The one processor a fuzz target feeds, made on first use. Never destroyed: the
    fuzzer ends the process, and JUCE's shutdown must not run after the statics it
    relies on are gone. */
inline DalvuneTQ5190AudioProcessor& fuzzedProcessor()
{
    static auto* processor = [] {
        juce::initialiseJuce_GUI();
        return new DalvuneTQ5190AudioProcessor();
    }();

    return *processor;
}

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
