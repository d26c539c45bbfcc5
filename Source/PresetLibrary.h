#pragma once

#include "PatchDocument.h"
#include "ProgramSettings.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The user's preset files: where they live, how a stored preset path names a file,
    reading one and writing one channel's settings as one. Message thread only.

    A preset path is relative to the preset folder with backslash separators
    ("Halls\\Big Room.otqp"), or absolute for a file outside it. Backslashes are
    the stored form on every platform, so a session moved between Windows and
    other systems keeps its preset names.

    Preset paths arrive in host sessions, which are outside input: nothing is
    written unless mayWrite() agrees, and reading stays open to any file. */
class PresetLibrary
{
public:
    static constexpr const char* fileExtension = ".otqp";
    static constexpr const char* fileWildcard = "*.otqp";

    /** "Ostrel/Presets/DalvuneTQ5190" under the user's documents folder. */
    static juce::File getPresetFolder();

    /** Creates the preset folder (and "Ostrel", "Presets") when it is missing. */
    static bool ensurePresetFolderExists();

    /** The file a stored preset path names: backslashes become this platform's
        separator, an absolute path replaces the folder, except that a path into this
        product's preset folder of another user or machine names the preset of the
        same relative path here (unless that very file exists on this machine). */
    static juce::File resolve (const juce::String& presetPath);

    /** The same rule for a path relative to any folder. */
    static juce::File resolveIn (const juce::File& folder, const juce::String& presetPath);

    /** The stored form of a file's path: relative with backslashes inside the preset
        folder, absolute otherwise. */
    static juce::String toPresetPath (const juce::File& file);

    /** The same rule relative to any folder. */
    static juce::String toPathIn (const juce::File& folder, const juce::File& file);

    /** A path as typed or received, in its stored form: forward slashes of a relative
        path become backslashes; absolute paths stay as they are. */
    static juce::String normalise (const juce::String& presetPath);

    /** The preset's name: the file name without its extension. */
    static juce::String nameOf (const juce::String& presetPath);

    /** The one answer to "may this be written?": only a file that really lies inside
        the preset folder, following every link on the way, as the system would. */
    static bool mayWrite (const juce::File& target);

    /** Whether a folder is the preset folder or lies inside it, following links: the
        places where new folders and presets may be made. */
    static bool isWithinLibrary (const juce::File& folder);

    /** The path the system reaches when it follows every link, or nothing after too
        many links (a loop). */
    static std::optional<juce::File> followLinks (const juce::File& file);

    //==============================================================================
    /** Writes one channel's values as a preset file, creating missing folders,
        through a temporary file so that a failed write leaves an existing preset
        intact. It writes wherever it is told: whoever takes the target from outside
        input asks mayWrite() first. */
    static juce::Result write (const ChannelSettings&, const juce::File& file);

    /** What a preset file holds: notPatch for a folder, a missing or unreadable file
        or a refused document, otherwise what PatchDocument::readPreset finds. */
    static PatchDocument::PresetFile read (const juce::File& file);

    /** What the user is told about a preset written by a newer version. */
    static juce::String newerVersionMessage (const juce::String& presetPath);

    /** The parsed document of a preset file, after the size and safety checks; null
        for a folder, a missing or unreadable file, or a refused document. */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);
};
