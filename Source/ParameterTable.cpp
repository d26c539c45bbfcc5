/*
 * Converts parameter values between the host's float, a model index and display text, with the
 * rule of each table entry choosing the conversion. numSteps, snap, textFor and valueForText
 * switch on the same rules, so a new rule needs a case in all four. Functions that take a
 * parameter index check it first and fall back to a harmless result.
 */
#include "ParameterTable.h"

#include "NumberText.h"

#include <cmath>

namespace ParameterTable
{
int indexForId (const juce::String& id)
{
    for (int i = 0; i < count; ++i)
        if (id == entries[(size_t) i].id)
            return i;

    return -1;
}

float defaultValue (int index) noexcept
{
    return isValidIndex (index) ? entries[(size_t) index].defaultValue : 0.0f;
}

int modelIndexFor (float reverbType) noexcept
{
    // Rounding up gives a model the quarter that ends at its own value: 0.25 scales to 1, but 0.26
    // already to 2.
    const float scaled = std::ceil (reverbType * 4.0f);

    // Values reaching the audio path are clamped to 0..1; this guards the
    // model array against anything else (NaN included).
    if (! (scaled > 0.0f))
        return 0;

    // Compared as a float, so infinity or a huge value is capped before the cast to int could
    // overflow.
    return scaled >= (float) (numModels - 1) ? numModels - 1 : (int) scaled;
}

float reverbTypeForModel (int modelIndex) noexcept
{
    // Quarters are exact in a float, so an index survives the way back: model 3 gives 0.75, which
    // scales to 3 again.
    return (float) juce::jlimit (0, numModels - 1, modelIndex) * 0.25f;
}

int numSteps (int index) noexcept
{
    if (! isValidIndex (index))
        return 0;

    // clang-format off
    switch (entries[(size_t) index].rule)
    {
        case TextRule::onOff:     return 2;
        case TextRule::modelName: return numModels;
        case TextRule::timesTen:  return 0;
    }
    // clang-format on

    return 0;
}

bool isSwitch (int index) noexcept
{
    return isValidIndex (index) && entries[(size_t) index].rule == TextRule::onOff;
}

float snap (int index, float value) noexcept
{
    if (! isValidIndex (index))
        return value;

    // clang-format off
    switch (entries[(size_t) index].rule)
    {
        case TextRule::onOff:     return value > 0.0f ? 1.0f : 0.0f;
        case TextRule::modelName: return reverbTypeForModel (modelIndexFor (value));
        case TextRule::timesTen:  return value;
    }
    // clang-format on

    return value;
}

juce::String formatFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        return juce::String (value);

    const double scale = std::pow (10.0, decimals);
    // Rounding the magnitude treats both signs alike: 0.125 and -0.125 at two decimals give 0.13
    // and -0.13, while -0.004 becomes zero and loses its minus.
    const double rounded = std::round (std::abs (value) * scale) / scale; // std::round: half away from zero
    const bool negative = value < 0.0 && rounded != 0.0;

    return (negative ? "-" : "") + juce::String (rounded, decimals);
}

juce::String textFor (int index, float value)
{
    if (! isValidIndex (index))
        return {};

    // clang-format off
    switch (entries[(size_t) index].rule)
    {
        case TextRule::onOff:     return value != 0.0f ? "On" : "Off";
        case TextRule::modelName: return modelNames[(size_t) modelIndexFor (value)];
        case TextRule::timesTen:  return formatFixed ((double) value * 10.0, 2);
    }
    // clang-format on

    return {};
}

float valueForText (int index, const juce::String& text)
{
    if (! isValidIndex (index))
        return 0.0f;

    const auto trimmed = text.trim();

    // A host hands on what it gets: "nan" must not come back to it as NaN.
    const auto unitValue = [] (float number) { return std::isnan (number) ? 0.0f : juce::jlimit (0.0f, 1.0f, number); };

    switch (entries[(size_t) index].rule)
    {
        case TextRule::onOff:
            return trimmed.equalsIgnoreCase ("On") || NumberText::toDouble (trimmed) > 0.0 ? 1.0f : 0.0f;

        case TextRule::modelName:
            for (int m = 0; m < numModels; ++m)
                if (trimmed.equalsIgnoreCase (modelNames[(size_t) m]))
                    return reverbTypeForModel (m);

            // Text that is no model name is read as the raw value and not snapped: "0.3" stays
            // 0.3, and text without a number gives 0.
            return unitValue (NumberText::toFloat (trimmed));

        case TextRule::timesTen:
            // Undoes the scaling in textFor: "7.5" gives 0.75, and "12" is held at 1.
            return unitValue (NumberText::toFloat (trimmed) / 10.0f);
    }

    return 0.0f;
}
} // namespace ParameterTable
