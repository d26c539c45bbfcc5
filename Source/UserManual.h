#pragma once

#include <juce_core/juce_core.h>

/** Where FILE > User Manual finds the manual.

    Its designed place is the user's documents folder. An install for every user (the
    Debian package, install.sh --system) cannot write into each user's documents, and
    the Windows installer writes into the installing user's alone, so that place may be
    empty: the copies shipped beside the plug-in are tried after it, the VST3 bundle's
    and the system's documentation folder. Only when none exists is the manual missing,
    and the message then names the designed place.

    Any thread; nothing here blocks longer than asking the file system whether a few
    files exist, and nothing is created. */
namespace UserManual
{
inline constexpr const char* fileName = "DalvuneTQ5190 Manual.pdf";

/** <documents>/Ostrel/User Manuals/DalvuneTQ5190 Manual.pdf */
juce::File designedLocation (const juce::File& documentsFolder);

/** The designed place of the user running: in the documents folder as the system
    reports it. */
juce::File designedLocation();

/** The copies shipped with a binary of the product (a plug-in's library, the
    Standalone), in the order they are tried: the Contents/Resources folder of the
    VST3 bundle it lies in; the folder it lies in (the Windows Standalone's); then the
    documentation folder share/doc/dalvune-tq5190 of each folder above it, nearest
    first, which is the system's documentation folder of the tree it was installed
    into (/usr, /usr/local or another prefix), however deep the format puts it. */
juce::Array<juce::File> shippedLocations (const juce::File& binary);

/** The places an install for every user puts the manual, whichever binary runs:
    /usr/share/doc/dalvune-tq5190 on Linux; the installer's folder under Program
    Files and the VST3 bundle in the common VST3 folder on Windows. */
juce::Array<juce::File> systemLocations();

/** Every place in the order the menu tries them: the designed place in
    documentsFolder, the copies beside binary, the system's. */
juce::Array<juce::File> candidates (const juce::File& documentsFolder, const juce::File& binary);

/** The same for the user and the binary running (the plug-in's own library inside a
    host). */
juce::Array<juce::File> candidates();

/** The first candidate that is an existing file; an empty File when none is. */
juce::File findFirst (const juce::Array<juce::File>& candidates);

/** What the menu says when no candidate exists. */
juce::String missingMessage (const juce::File& designed);
} // namespace UserManual
