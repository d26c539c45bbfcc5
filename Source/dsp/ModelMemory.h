#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <vector>

/** The signal memory of one reverb model: every delay buffer of its blocks carved out
    of one allocation, held twice over.

    A model that must start again from silence while audio plays (a StereoOn change,
    the effect engaged again, a model switch) swaps banks instead of zeroing megabytes
    inside one audio callback. The processor keeps the bank that is not playing clean
    a bounded slice per block, so the next swap finds it silent again. Zeroed memory
    reads the same however it was zeroed, so none of this changes a single sample.

    beginLayout, claim and finishLayout allocate: call them from setSampleRate only.
    Everything else runs on the audio thread, and never allocates or locks. */
class ModelMemory
{
public:
    ModelMemory() = default;

    /** Forgets the previous layout; blocks then claim their buffers. */
    void beginLayout();

    /** A buffer of at least numSamples doubles. `buffer` is set by finishLayout and
        always points into the playing bank: the owner must not move while laid out. */
    void claim (double*& buffer, int numSamples);

    /** Allocates both banks, silent, and points every claimed buffer into the first. */
    void finishLayout();

    //==============================================================================
    /** The playing bank has taken in signal. */
    void markPlayed() noexcept { banks[(size_t) playing].silentUpTo = 0; }

    /** Leaves the playing bank silent: unchanged if it is, swapped for the other bank
        if that one is, and zeroed where neither is (two clears in quick succession). */
    void clear() noexcept;

    /** Zeroes at most maxSamples doubles of memory that is not silent: the playing
        bank first when the model is not heard, then the other bank. Returns how many
        it zeroed. */
    size_t clean (size_t maxSamples, bool heard) noexcept;

    bool isSilent() const noexcept { return isSilent (banks[(size_t) playing]); }
    bool isSpareSilent() const noexcept { return isSilent (banks[(size_t) (1 - playing)]); }

    /** Doubles in one bank. */
    size_t getBankSize() const noexcept { return bankSize; }

    /** Writes to every page of a fresh allocation, so that the operating system
        provides its pages now and not at their first use on the audio thread, where
        each such fault costs microseconds. Zeroed memory stays zero. */
    static void touchPages (void* data, size_t numBytes) noexcept;

private:
    struct Claim
    {
        double** buffer;
        size_t offset;
    };

    struct Bank
    {
        juce::HeapBlock<double> samples;
        size_t silentUpTo = 0; // [0, silentUpTo) is known to be zero
    };

    bool isSilent (const Bank& bank) const noexcept { return bank.silentUpTo >= bankSize; }
    size_t zeroSome (Bank& bank, size_t maxSamples) noexcept;
    void pointClaimsInto (const Bank& bank) noexcept;

    std::vector<Claim> claims;
    std::array<Bank, 2> banks;
    size_t bankSize = 0;
    int playing = 0;

    JUCE_DECLARE_NON_COPYABLE (ModelMemory)
};
