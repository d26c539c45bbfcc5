#pragma once

#include <juce_core/juce_core.h>

/** Where preset files live and how a stored preset path names a file.

    A preset path is relative to the preset folder with backslash separators
    ("Halls\\Big Room.otqp"), or absolute for a file outside it. Backslashes are
    the stored form on every platform, so a session moved between Windows and
    other systems keeps its preset names. */
class PresetLibrary
{
public:
    static constexpr const char* fileExtension = ".otqp";
    static constexpr const char* fileWildcard = "*.otqp";

    /** "Ostrel/Presets/DalvuneTQ5190" under the user's documents folder. */
    static juce::File getPresetFolder();

    /** The file a stored preset path names (an absolute path replaces the folder). */
    static juce::File resolve (const juce::String& presetPath);

    /** The stored form of a file's path: relative with backslashes inside the
        preset folder, absolute otherwise. */
    static juce::String toPresetPath (const juce::File& file);

    /** The preset's name: the file name without its extension. */
    static juce::String nameOf (const juce::String& presetPath);
};
