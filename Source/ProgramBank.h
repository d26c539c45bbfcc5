#pragma once

#include "ParameterTable.h"
#include "ProgramSettings.h"
#include "ProgramSlot.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

/** The twelve host programs, each with channels A and B, and the one store of the
    parameter values: what a host reads back, what the state holds and what the audio
    path plays are all the active channel of the current program.

    Threads: hosts call everything here from any thread, the audio thread included,
    while audio runs. Values, the current program and the active channels are atomic
    and never wait. The whole-state writers (rewrite, rewriteCurrentProgram) wait only
    for each other; a whole-state reader never waits, it reads again while a writer
    was busy. Preset paths and program names are read without waiting too (see
    ProgramSlot); the audio path never touches them. */
class ProgramBank
{
public:
    static constexpr int numPrograms = BankSettings::numPrograms;
    static constexpr int numChannels = ProgramSettings::numChannels;

    ProgramBank() = default;

    //==============================================================================
    // The active channel of the current program.

    /** The stored value of a parameter, as it was written; 0 for an index outside the
        table. */
    float get (int index) const noexcept;

    /** The value the audio path plays: the stored value within 0..1 and on its step
        (see ParameterTable::snap). A stored value is outside 0..1 only between a state
        read and the program's first use, or in a program that is not current. */
    float getLive (int index) const noexcept;

    /** Clamps to 0..1 and stores: a value between the steps of a switch or of the model
        selector is kept as written, so that a host reads back what it wrote, and plays
        as its step. A newly written reverb type counts as a type change: the model
        switch waits for the type to rest. */
    void set (int index, float value) noexcept;

    /** Counts changes of the written reverb type, for the audio path's switch timing. */
    juce::uint32 getTypeChanges() const noexcept { return typeChanges.load (std::memory_order_acquire); }

    /** The seven values the audio path plays. */
    std::array<float, ParameterTable::count> getLiveValues() const noexcept;

    //==============================================================================
    int getCurrentProgram() const noexcept { return currentProgram.load (std::memory_order_relaxed); }

    /** Makes a program current; false for an index outside 0..11. */
    bool selectProgram (int program) noexcept;

    int getActiveChannel() const noexcept { return currentSlot().getActiveChannel(); }

    /** Makes a channel of the current program active; false unless 0 or 1. */
    bool selectChannel (int channel) noexcept;

    /** Copies one channel's values over the other's in the current program; false
        unless both are 0 or 1. Preset paths stay. */
    bool copyChannel (int fromChannel, int toChannel) noexcept;

    //==============================================================================
    // Preset paths, as stored: read on any thread, written on any but the audio thread.
    juce::String getPresetPath (int channel) const;
    juce::String getCurrentPresetPath() const;
    void setCurrentPresetPath (const juce::String& path);

    /** Any thread: the name of the preset of the active channel of a program; empty
        for an index outside 0..11. */
    juce::String getProgramName (int program) const noexcept;

    //==============================================================================
    // Whole settings, as state documents carry them (not the audio thread).

    /** Every program as one consistent copy: never half of a whole-state write. */
    BankSettings getSettings() const;

    /** The current program as one consistent copy. */
    ProgramSettings getCurrentProgramSettings() const;

    /** The active channel of the current program. */
    ChannelSettings getActiveChannelSettings() const;

    /** Hands a copy of every program to `edit` and stores what it leaves, with its
        current program, as one whole-state write. */
    void rewrite (const std::function<void (BankSettings&)>& edit);

    /** The same for the current program alone. */
    void rewriteCurrentProgram (const std::function<void (ProgramSettings&)>& edit);

private:
    ProgramSlot& currentSlot() noexcept { return programs[(size_t) getCurrentProgram()]; }
    const ProgramSlot& currentSlot() const noexcept { return programs[(size_t) getCurrentProgram()]; }

    static ProgramSettings copyOf (const ProgramSlot&);
    BankSettings copyAll() const;
    static void store (ProgramSlot&, const ProgramSettings&);

    /** Counts a written reverb type that differs from the last one written. */
    void noteWrittenType (float written) noexcept;

    /** A newly current program or channel: its values are clamped to 0..1, as a host
        write would leave them, and its reverb type counts as written. Hosts
        may select programs from several threads at once: a settling that another one
        overlapped is made again, so the last one settles what is current. */
    void settleCurrent() noexcept;

    /** Runs `read` until no whole-state write ran meanwhile. */
    template <typename Read>
    auto readWhole (Read&& read) const;

    /** Held while a whole-state writer writes: the version is odd meanwhile. */
    class WholeWrite
    {
    public:
        explicit WholeWrite (ProgramBank&);
        ~WholeWrite();

    private:
        ProgramBank& bank;
        const std::lock_guard<std::mutex> lock;
    };

    std::array<ProgramSlot, numPrograms> programs;
    std::atomic<int> currentProgram { 0 };

    std::atomic<juce::uint32> typeChanges { 0 };
    std::atomic<float> lastWrittenType { ParameterTable::defaultValue (ParameterTable::reverbType) };
    std::atomic<juce::uint32> settlings { 0 };

    std::mutex wholeWriteLock;
    std::atomic<juce::uint32> wholeVersion { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProgramBank)
};
