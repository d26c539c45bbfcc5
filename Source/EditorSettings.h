#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The user's own choices for the editor that belong to no session and no preset:
    the size every new editor opens at, and whether the factory bank was installed. Kept in a small settings file of the product's
    (Ostrel/DalvuneTQ5190.settings in the user's application data), shared by every
    host and the Standalone; host state and preset files never carry it. Message
    thread. */
class EditorSettings
{
public:
    static constexpr float minimumScale = 1.0f;
    static constexpr float maximumScale = 2.0f;

    /** The sizes the FILE menu offers, as scales of the designed 325 x 454. */
    static constexpr float scaleSteps[] = { 1.0f, 1.25f, 1.5f, 2.0f };

    /** The settings file. */
    static juce::File getFile();

    /** The remembered editor scale; 1 when there is none, or the file is unreadable,
        oversized or holds a value out of range. */
    static float loadScale();

    /** Remembers the editor scale (brought into range first); false when the file
        could not be written. */
    static bool saveScale (float scale);

    /** A scale brought into the range the editor can show; 1 for a value that is no
        number. */
    static float sanitise (float scale) noexcept;

    /** Whether the factory bank was once written into this user's preset folder (or
        found there), so that it is never written again by itself. */
    static bool isFactoryBankInstalled();
    static bool rememberFactoryBankInstalled();

private:
    /** A stored value, or an empty string when the file is missing or oversized. */
    static juce::String load (const char* key);
    static bool save (const char* key, const juce::String& value);
};
