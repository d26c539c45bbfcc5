/*
 * Builds an ordered list of paths where the manual may lie and picks the first that exists. The
 * order of the list is the priority: the designed place, then the copies around the running
 * binary, then the system's folders. A path reached by two routes keeps its earliest position. Of
 * the functions here, only findFirst tests whether a candidate exists, and none keeps state
 * between calls.
 */
#include "UserManual.h"

namespace UserManual
{
namespace
{
// On Windows this names both the installer's folder and the .vst3 bundle, so a change moves both
// paths.
constexpr const char* productFolder = "Dalvune TQ5190";
constexpr const char* packageName = "dalvune-tq5190";

// The deepest a format puts its binary below the prefix it was installed into:
// lib/vst3/<bundle>.vst3/Contents/<architecture>/<binary>.
constexpr int deepestBelowPrefix = 6;

juce::File inDocumentationFolder (const juce::File& prefix)
{
    return prefix.getChildFile ("share").getChildFile ("doc").getChildFile (packageName).getChildFile (fileName);
}
} // namespace

juce::File designedLocation (const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile ("Ostrel").getChildFile ("User Manuals").getChildFile (fileName);
}

juce::File designedLocation()
{
    return designedLocation (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

juce::Array<juce::File> shippedLocations (const juce::File& binary)
{
    juce::Array<juce::File> found;

    // An empty File leaves the list empty, and candidates goes on with the designed and system
    // places.
    if (binary == juce::File())
        return found;

    // <bundle>.vst3/Contents/<architecture>/<binary> on every system.
    const auto contents = binary.getParentDirectory().getParentDirectory();
    const auto bundle = contents.getParentDirectory();

    // Both names must match: for /usr/bin/app, contents would be /usr, so no bundle path is added.
    if (contents.getFileName() == "Contents" && bundle.getFileName().endsWithIgnoreCase (".vst3"))
        found.add (contents.getChildFile ("Resources").getChildFile (fileName));

    found.addIfNotAlreadyThere (binary.getSiblingFile (fileName));

    auto folder = binary.getParentDirectory();

    // For /usr/lib/vst3/X.vst3/Contents/arch/X.so the folders tried are arch, Contents, X.vst3,
    // vst3, lib and, at depth 5, /usr. One pass fewer would stop short of the prefix.
    for (int depth = 0; depth < deepestBelowPrefix; ++depth)
    {
        found.addIfNotAlreadyThere (inDocumentationFolder (folder));

        const auto parent = folder.getParentDirectory();

        // The root is its own parent, so a binary in a shallow folder ends the climb here.
        if (parent == folder)
            break;

        folder = parent;
    }

    return found;
}

juce::Array<juce::File> systemLocations()
{
#if JUCE_WINDOWS
    // The installer's folder, and the common VST3 folder it puts the bundle into
    // (%CommonProgramFiles% of a 64-bit process).
    juce::Array<juce::File> found { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                        .getChildFile ("Ostrel")
                                        .getChildFile (productFolder)
                                        .getChildFile (fileName) };

    // In a 32-bit process CommonProgramFiles names the x86 folder, so CommonProgramW6432 is asked
    // first and the other serves as its fallback.
    const auto common = juce::SystemStats::getEnvironmentVariable ("CommonProgramW6432",
                                                                   juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", {}));

    // With neither variable set the string is empty, hence not absolute, and the bundle's path is
    // left out.
    if (juce::File::isAbsolutePath (common))
        found.add (juce::File (common)
                       .getChildFile ("VST3")
                       .getChildFile (juce::String (productFolder) + ".vst3")
                       .getChildFile ("Contents")
                       .getChildFile ("Resources")
                       .getChildFile (fileName));

    return found;
#else
    juce::ignoreUnused (productFolder);
    return { inDocumentationFolder (juce::File ("/usr")) };
#endif
}

juce::Array<juce::File> candidates (const juce::File& documentsFolder, const juce::File& binary)
{
    juce::Array<juce::File> all { designedLocation (documentsFolder) };

    for (const auto& file : shippedLocations (binary))
        all.addIfNotAlreadyThere (file);

    // A binary installed under /usr has already contributed the /usr documentation path, which is
    // not added again.
    for (const auto& file : systemLocations())
        all.addIfNotAlreadyThere (file);

    return all;
}

juce::Array<juce::File> candidates()
{
    // Inside a host this is the plug-in's own library, not the host's program.
    return candidates (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                       juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

juce::File findFirst (const juce::Array<juce::File>& candidates)
{
    // A directory bearing the manual's name does not count as a match.
    for (const auto& file : candidates)
        if (file != juce::File() && file.existsAsFile())
            return file;

    return {};
}

// Does not check the disk itself; it suits a caller for whom findFirst returned an empty File.
juce::String missingMessage (const juce::File& designed)
{
    return "User manual on: \"" + designed.getFullPathName() + "\" is not available.";
}
} // namespace UserManual
