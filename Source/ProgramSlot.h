#pragma once

#include "ParameterTable.h"
#include "ProgramSettings.h"

#include <array>
#include <atomic>

/** One of the twelve host programs: two complete settings (channels A and B) for
    A/B comparison, each with the preset file it came from.

    The values are written by hosts from the audio thread as well as from the
    message thread, so each is an atomic float (relaxed: a value is never combined
    with another one). The preset paths are written on the message thread and read
    by whichever thread a host asks for a program name or the state from, so they
    are copied under a spin lock; a copy of a String only counts a reference. The
    audio path never reads them. */
struct ProgramSlot
{
    static constexpr int numChannels = ProgramSettings::numChannels;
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

    juce::String getPresetPath (int channel) const
    {
        const juce::SpinLock::ScopedLockType lock (presetPathLock);
        return presetPath[(size_t) channel];
    }

    void setPresetPath (int channel, const juce::String& path)
    {
        juce::String previous (path);

        {
            const juce::SpinLock::ScopedLockType lock (presetPathLock);
            std::swap (presetPath[(size_t) channel], previous);
        }
        // The old text is released here, outside the lock.
    }

    std::atomic<int> activeChannel { 0 };
    std::array<std::array<std::atomic<float>, ParameterTable::count>, numChannels> values;

private:
    std::array<juce::String, numChannels> presetPath { initialPresetPath, initialPresetPath };
    juce::SpinLock presetPathLock;
};
