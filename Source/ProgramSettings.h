#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>

/** The settings of the twelve host programs as plain values: what a state document
    holds and what the program bank is written from and read into. Copies are
    independent of the bank, so a document is built or read without holding
    anything the audio thread uses. */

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
