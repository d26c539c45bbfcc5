#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>

/** One of the twelve host programs: two complete settings (channels A and B) for
    A/B comparison, each with the preset file it came from.

    The values are written by hosts from the audio thread as well as from the
    message thread, so each is an atomic float (relaxed: a value is never combined
    with another one). The preset paths are only touched on the message thread. */
struct ProgramSlot
{
    static constexpr int numChannels = 2;
    static constexpr const char* initialPresetPath = "Init.otqp";

    ProgramSlot()
    {
        for (auto& channel : values)
            for (int i = 0; i < ParameterTable::count; ++i)
                channel[(size_t) i].store (ParameterTable::defaultValue (i), std::memory_order_relaxed);
    }

    float get (int channel, int index) const noexcept
    {
        return values[(size_t) channel][(size_t) index].load (std::memory_order_relaxed);
    }

    void set (int channel, int index, float value) noexcept
    {
        values[(size_t) channel][(size_t) index].store (value, std::memory_order_relaxed);
    }

    int getActiveChannel() const noexcept { return activeChannel.load (std::memory_order_relaxed); }

    std::atomic<int> activeChannel { 0 };
    std::array<juce::String, numChannels> presetPath { initialPresetPath, initialPresetPath };
    std::array<std::array<std::atomic<float>, ParameterTable::count>, numChannels> values;
};
