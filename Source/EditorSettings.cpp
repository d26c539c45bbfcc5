#include "EditorSettings.h"

#include <cmath>

namespace
{
constexpr const char* scaleKey = "editorScale";

// The file holds a line or two; anything much larger is not ours to parse.
constexpr juce::int64 largestFileRead = 64 * 1024;

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "DalvuneTQ5190";
    o.filenameSuffix = ".settings";
    o.folderName = "Ostrel";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = -1;
    return o;
}
} // namespace

juce::File EditorSettings::getFile()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's own choice here would be a folder directly in the home.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrel")
        .getChildFile ("DalvuneTQ5190.settings");
#else
    return options().getDefaultFile();
#endif
}

float EditorSettings::sanitise (float scale) noexcept
{
    if (! std::isfinite (scale))
        return 1.0f;

    return juce::jlimit (minimumScale, maximumScale, scale);
}

float EditorSettings::loadScale()
{
    const auto file = getFile();

    if (! file.existsAsFile() || file.getSize() > largestFileRead)
        return 1.0f;

    juce::PropertiesFile settings (file, options());
    const auto stored = settings.getValue (scaleKey);

    // A value out of range was not written by us: it is ignored, not stretched.
    const auto scale = stored.getFloatValue();
    return stored.containsOnly ("0123456789.") && scale >= minimumScale && scale <= maximumScale ? scale : 1.0f;
}

bool EditorSettings::saveScale (float scale)
{
    const auto file = getFile();

    if (file.existsAsFile() && file.getSize() > largestFileRead && ! file.deleteFile())
        return false;

    if (file.getParentDirectory().createDirectory().failed())
        return false;

    juce::PropertiesFile settings (file, options());
    settings.setValue (scaleKey, juce::String (sanitise (scale), 4));
    return settings.saveIfNeeded();
}
