#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The presets that ship with the plug-in, compiled in, their first-run copy into the
    user's preset folder, and bringing back the ones the user has lost. Message thread
    only.

    The bank is written by itself once for a user (the editor's settings remember it),
    and only when the preset folder has nothing called "Factory" yet: from then on,
    every file in it is the user's to edit, rename or delete, and nothing of it is
    ever overwritten or brought back unasked. "Restore Factory Presets" writes back
    the missing files, never over one that exists. */
class FactoryPresets
{
public:
    /** One preset as shipped: its stored path in the preset folder
        ("Factory\\Rooms\\Drum Room.otqp") and the file's bytes. */
    struct Entry
    {
        const char* presetPath;
        const unsigned char* data;
        size_t size;
    };

    /** The whole bank, to iterate over. */
    struct Bank
    {
        const Entry* first;
        size_t count;

        const Entry* begin() const noexcept { return first; }
        const Entry* end() const noexcept { return first + count; }
        size_t size() const noexcept { return count; }
    };

    static constexpr const char* folderName = "Factory";

    /** Every shipped preset, in folder and name order. */
    static Bank entries() noexcept;

    /** The first time for this user: writes the bank into the preset folder,
        creating it, unless it has something called "Factory" already, and remembers
        that it was done. Refuses anything that would land outside the folder.
        Returns how many files were written (0 once done, or when the bank was there). */
    static int installOnce();

    /** What a restore did: the files written back, and those that could not be. */
    struct Restored
    {
        int written = 0;
        int failed = 0;
    };

    /** Writes back every shipped preset whose file is missing, never over one that
        exists; nothing at all when the preset folder cannot be written to. */
    static Restored restoreMissing();

    /** What the user is told about a restore. */
    static juce::String describe (const Restored&);

private:
    static Restored writeMissing();
};
