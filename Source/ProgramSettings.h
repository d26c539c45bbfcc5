#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>

/** The settings of the twelve host programs as plain values: what a state document
    holds and what the program bank is written from and read into. Copies are
    independent of the bank, so a document is built or read without holding
    anything the audio thread uses. */

/** The name a stored preset path gives its program: the path's last part without its
    extension, taking either separator as one (paths are stored with backslashes, an
    absolute one as its own system writes it). Only the text is looked at, so any
    thread may ask. */
inline juce::String presetNameOf (const juce::String& presetPath)
{
    const auto file = presetPath.substring (juce::jmax (presetPath.lastIndexOfChar ('\\'), presetPath.lastIndexOfChar ('/')) + 1);
    const auto dot = file.lastIndexOfChar ('.');
    return dot > 0 ? file.substring (0, dot) : file;
}

/** One A/B channel: the seven parameter values and the preset file they came from. */
struct ChannelSettings
{
    std::array<float, ParameterTable::count> values {};
    juce::String presetPath;
};

/** One host program: channels A and B, and which of them is active (0 = A, 1 = B). */
struct ProgramSettings
{
    static constexpr int numChannels = 2;

    int activeChannel = 0;
    std::array<ChannelSettings, numChannels> channels;
};

/** All twelve programs and the current one. */
struct BankSettings
{
    static constexpr int numPrograms = 12;

    int currentProgram = 0;
    std::array<ProgramSettings, numPrograms> programs;
};
