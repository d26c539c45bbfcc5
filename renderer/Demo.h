#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

/** The main job: renders the built-in dry signal through every reverb model into a
    folder, with each model's impulse-response decay as a picture, and prints one
    line per model. */
namespace Demo
{
juce::Result run (const juce::File& folder, std::ostream& out);
}
