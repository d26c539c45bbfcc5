#include "PresetLibrary.h"

namespace
{
constexpr int maxLinksFollowed = 40;

// Real preset paths are short; stored paths come from host sessions.
constexpr int maxPathLength = 4096;

/** Whether a file lies below a folder, by comparing the tidied paths. JUCE's own
    isAChildOf walks up one recursive call per folder, which a hostile path can turn
    into a stack overflow; this cannot. */
bool isInside (const juce::File& file, const juce::File& folder)
{
    const auto prefix = juce::File::addTrailingSeparator (folder.getFullPathName());
    const auto path = file.getFullPathName();

    if (path.length() > maxPathLength || path.length() <= prefix.length())
        return false;

    return juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix);
}

/** The path components of an absolute file below its root. */
juce::StringArray componentsBelowRoot (const juce::File& file, juce::File& root)
{
    root = file;

    while (root.getParentDirectory() != root)
        root = root.getParentDirectory();

    return juce::StringArray::fromTokens (file.getRelativePathFrom (root), juce::File::getSeparatorString(), "");
}

/** Whether a path is absolute on some platform, though perhaps not on this one:
    "C:\..." or "\\server\..." from a Windows session. */
bool isForeignAbsolute (const juce::String& path)
{
    return (path.length() > 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
            && (path[2] == '\\' || path[2] == '/'))
        || path.startsWith ("\\\\");
}
} // namespace

juce::File PresetLibrary::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Ostrel")
        .getChildFile ("Presets")
        .getChildFile ("DalvuneTQ5190");
}

bool PresetLibrary::ensurePresetFolderExists()
{
    const auto folder = getPresetFolder();
    return folder.isDirectory() || folder.createDirectory().wasOk();
}

juce::File PresetLibrary::resolve (const juce::String& presetPath)
{
    return resolveIn (getPresetFolder(), presetPath);
}

juce::File PresetLibrary::resolveIn (const juce::File& folder, const juce::String& presetPath)
{
    auto path = presetPath;

    // A path into the product's preset folder of another user or machine (a session
    // made there) names the same preset here, on every platform alike: a Windows
    // path on Linux, or another user's Documents on Windows. A file that really is
    // there (a shared disk) is used as it is.
    const bool absolute = juce::File::isAbsolutePath (path);

    if ((absolute || isForeignAbsolute (path)) && ! (absolute && juce::File (path).existsAsFile()))
    {
        const juce::String marker ("\\Ostrel\\Presets\\DalvuneTQ5190\\");
        const auto at = path.replaceCharacter ('/', '\\').indexOfIgnoreCase (marker);

        if (at >= 0)
            path = path.substring (at + marker.length());
    }

    const auto native = path.replaceCharacter ('\\', juce::File::getSeparatorChar());
    return folder.getChildFile (native);
}

juce::String PresetLibrary::toPresetPath (const juce::File& file)
{
    return toPathIn (getPresetFolder(), file);
}

juce::String PresetLibrary::toPathIn (const juce::File& folder, const juce::File& file)
{
    if (! isInside (file, folder))
        return file.getFullPathName();

    return file.getRelativePathFrom (folder).replaceCharacter (juce::File::getSeparatorChar(), '\\');
}

juce::String PresetLibrary::normalise (const juce::String& presetPath)
{
    if (juce::File::isAbsolutePath (presetPath) || isForeignAbsolute (presetPath))
        return presetPath;

    return presetPath.replaceCharacter ('/', '\\');
}

juce::String PresetLibrary::nameOf (const juce::String& presetPath)
{
    return presetNameOf (presetPath);
}

std::optional<juce::File> PresetLibrary::followLinks (const juce::File& file)
{
    juce::File root;
    auto pending = componentsBelowRoot (file, root);
    auto current = root;
    int linksFollowed = 0;

    while (! pending.isEmpty())
    {
        const auto component = pending[0];
        pending.remove (0);

        if (component.isEmpty() || component == ".")
            continue;

        if (component == "..")
        {
            current = current.getParentDirectory();
            continue;
        }

        const auto next = current.getChildFile (component);

        if (! next.isSymbolicLink())
        {
            current = next;
            continue;
        }

        if (++linksFollowed > maxLinksFollowed)
            return std::nullopt;

        // The link's text is read against the real folder it sits in, component by
        // component, exactly as the system resolves it.
        auto target = next.getNativeLinkedTarget();

        if (target.isEmpty())
        {
            // A reparse point that is no link whose text Windows gives: a folder kept
            // by a cloud service (Documents under OneDrive), or a Unix link under Wine.
            // It stands for where the system finds it, or for itself.
            const auto resolved = next.getLinkedTarget();

            if (resolved == next)
            {
                current = next;
                continue;
            }

            target = resolved.getFullPathName();
        }

        juce::StringArray targetComponents;

        if (juce::File::isAbsolutePath (target))
        {
            // Split the link's own text (not a tidied File) so that ".." after a
            // link inside it is taken the way the system takes it.
            juce::File targetRoot;
            componentsBelowRoot (juce::File (target), targetRoot);
            current = targetRoot;
            targetComponents = juce::StringArray::fromTokens (target.substring (targetRoot.getFullPathName().length()),
                                                              juce::File::getSeparatorString(), "");
        }
        else
            targetComponents = juce::StringArray::fromTokens (target, juce::File::getSeparatorString(), "");

        targetComponents.addArray (pending);
        pending = targetComponents;
    }

    return current;
}

bool PresetLibrary::mayWrite (const juce::File& target)
{
    const auto folder = getPresetFolder();

    if (! isInside (target, folder))
        return false;

    const auto realFolder = followLinks (folder);
    const auto realTarget = followLinks (target);

    return realFolder.has_value() && realTarget.has_value() && isInside (*realTarget, *realFolder)
        && ! realTarget->isDirectory();
}

bool PresetLibrary::isWithinLibrary (const juce::File& folder)
{
    const auto library = getPresetFolder();

    if (folder != library && ! isInside (folder, library))
        return false;

    const auto realLibrary = followLinks (library);
    const auto realFolder = followLinks (folder);

    return realLibrary.has_value() && realFolder.has_value()
        && (*realFolder == *realLibrary || isInside (*realFolder, *realLibrary));
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetLibrary::readDocument (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > PatchDocument::maxDocumentBytes)
        return {};

    juce::MemoryBlock text;

    if (! file.loadFileAsData (text))
        return {};

    return PatchDocument::parse (text);
}

PatchDocument::PresetFile PresetLibrary::read (const juce::File& file)
{
    return PatchDocument::readPreset (readDocument (file).get());
}

juce::Result PresetLibrary::write (const ChannelSettings& settings, const juce::File& file)
{
    if (file.isDirectory())
        return juce::Result::fail ("a folder has that name: " + file.getFullPathName());

    if (auto created = file.getParentDirectory().createDirectory(); created.failed())
        return created;

    // Written beside the target and renamed over it, so a failure half-way never
    // destroys the preset that was there.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (! PatchDocument::writePreset (settings)->writeTo (temporary.getFile(), juce::XmlElement::TextFormat()))
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    return juce::Result::ok();
}

juce::String PresetLibrary::newerVersionMessage (const juce::String& presetPath)
{
    return "\"" + presetPath + "\"\nwas made using a newer version of " + juce::String ("Dalvune TQ5190")
        + ".\nTo use this preset correctly, please install the newest version from: " + DALVUNE_DOWNLOADS;
}
