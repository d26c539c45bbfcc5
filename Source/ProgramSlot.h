#pragma once

#include "ParameterTable.h"
#include "ProgramSettings.h"
#include "SharedText.h"

#include <array>
#include <atomic>

/** One of the twelve host programs: two complete settings (channels A and B) for
    A/B comparison, each with the preset file it came from.

    The values are written by hosts from the audio thread as well as from the
    message thread, so each is an atomic float (relaxed: a value is never combined
    with another one). The preset paths, and the names they give the program, are
    written by preset loads and saves and by state reads, and read by whichever
    thread a host asks for a program name or the state from: each is a SharedText,
    which any thread copies without waiting. */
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

    /** Any thread. */
    juce::String getPresetPath (int channel) const noexcept { return presetPaths[(size_t) channel].get(); }

    /** Any thread: the name the channel's preset path gives it. */
    juce::String getPresetName (int channel) const noexcept { return presetNames[(size_t) channel].get(); }

    /** Not the audio thread: the name follows the path here, so that nobody works it
        out when a host asks. */
    void setPresetPath (int channel, const juce::String& path)
    {
        presetPaths[(size_t) channel].set (path);
        presetNames[(size_t) channel].set (presetNameOf (path));
    }

    std::atomic<int> activeChannel { 0 };
    std::array<std::array<std::atomic<float>, ParameterTable::count>, numChannels> values;

private:
    std::array<SharedText, numChannels> presetPaths { SharedText (initialPresetPath), SharedText (initialPresetPath) };
    std::array<SharedText, numChannels> presetNames { SharedText (presetNameOf (initialPresetPath)),
                                                      SharedText (presetNameOf (initialPresetPath)) };
};
