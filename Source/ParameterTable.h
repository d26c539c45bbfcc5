#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The seven automatable parameters in one place: index, stable id, default and
// the rule that turns a value into the text a host shows. The processor, its
// host-facing parameter objects, the state document and the renderer all read it.
// The ids are stored in host sessions and preset files: never rename them.
namespace ParameterTable
{
enum Index
{
    onBypass = 0,
    reverbType,
    stereoOn,
    reverb,
    tone,
    wetLevel,
    dryLevel,
    count
};

enum class TextRule
{
    onOff,     // "On" for any value other than 0
    modelName, // the name of the reverb model the value selects
    timesTen   // value x 10 with two decimals
};

struct Entry
{
    const char* id;
    float defaultValue;
    TextRule rule;
};

inline constexpr std::array<Entry, count> entries { {
    // clang-format off
    { "onBypass",   1.0f, TextRule::onOff },
    { "reverbType", 0.0f, TextRule::modelName },
    { "stereoOn",   0.0f, TextRule::onOff },
    { "reverb",     0.5f, TextRule::timesTen },
    { "tone",       0.5f, TextRule::timesTen },
    { "wetLevel",   0.5f, TextRule::timesTen },
    { "dryLevel",   0.5f, TextRule::timesTen },
    // clang-format on
} };

inline constexpr int numModels = 5;
inline constexpr std::array<const char*, numModels> modelNames { "Room", "Hall", "Plate", "Spring", "Shimmer" };

inline bool isValidIndex (int index) noexcept { return index >= 0 && index < count; }

/** The parameter's index for an id, or -1. */
int indexForId (const juce::String& id);

/** Default value of an index; 0 for an index outside the table. */
float defaultValue (int index) noexcept;

/** The model a reverb-type value selects: ceil (value x 4) in single precision,
    so each band is closed at its top (0.25 is still Hall). */
int modelIndexFor (float reverbType) noexcept;

/** The reverb-type value that selects a model from the editor's selector: 0, 0.25 ... 1. */
float reverbTypeForModel (int modelIndex) noexcept;

/** How many values hosts may offer for a parameter: 2 for the switches, 5 for the
    model selector, 0 for the continuous knobs. */
int numSteps (int index) noexcept;

/** True for the two switches (onBypass, stereoOn). */
bool isSwitch (int index) noexcept;

/** The value a written value stands for, under the same thresholds that turn it into
    a model or a switch position: a switch is 1 above 0 and 0 otherwise, the model
    selector takes its band's step (0.2500001 is the plate, 0.5), and a knob keeps its
    value. Expects a value already clamped to 0..1. */
float snap (int index, float value) noexcept;

/** The host text of a value under the index's rule; empty for an unknown index. */
juce::String textFor (int index, float value);

/** Inverse of textFor, for hosts that let the user type a value: always a value in
    0..1, and 0 for text that holds no number or "nan". */
float valueForText (int index, const juce::String& text);

/** Fixed-point text with the given number of decimals, rounded half away from zero. */
juce::String formatFixed (double value, int decimals);
} // namespace ParameterTable
