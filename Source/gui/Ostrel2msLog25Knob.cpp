#include "Ostrel2msLog25Knob.h"

#include <cmath>

juce::String Ostrel2msLog25Knob::getTextFromValue (double value)
{
    // The editor has it read as the host reads the parameter (screen readers).
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    return juce::String ((int) ((std::pow (9.0, value) - 1.0) / 8.0 * 2000.0)) + " ms";
}
