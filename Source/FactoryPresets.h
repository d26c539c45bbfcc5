#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The presets that ship with the plug-in, compiled in, and their first-run copy into
    the user's preset folder. Message thread only.

    The bank is written only when the preset folder has nothing called "Factory" yet:
    once the user has it, every file in it is theirs to edit, rename or delete, and
    nothing of it is ever overwritten. A user who wants the bank back as shipped
    removes the folder. */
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

    /** Writes the bank into the preset folder, creating it, when it has no "Factory"
        yet; refuses anything that would land outside the folder. Returns how many
        files were written (0 when the bank was already there). */
    static int installIfMissing();
};
