/*
 * Keeps single values as text under fixed keys in one small XML settings file. Each load and save
 * opens the file afresh, so nothing is cached between calls and a change made by another instance
 * is seen at the next read. The public functions for the scale and the bank flag go through these
 * two.
 */
#include "EditorSettings.h"

#include "NumberText.h"

#include <cmath>

namespace
{
constexpr const char* scaleKey = "editorScale";
constexpr const char* factoryBankKey = "factoryBankInstalled";

// The file holds a line or two; anything much larger is not ours to parse.
constexpr juce::int64 largestFileRead = 64 * 1024;

// The file is passed explicitly when settings are opened, so the names here only feed getFile,
// whose Linux and BSD branch spells them out again: change both together.
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "DalvuneTQ5190";
    o.filenameSuffix = ".settings";
    o.folderName = "Ostrel";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    // Negative turns off the timed autosave; save() writes through saveIfNeeded and so can report
    // the result.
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
    // Tested before clamping: NaN would pass through jlimit, and infinity would become 2 instead
    // of 1.
    if (! std::isfinite (scale))
        return 1.0f;

    return juce::jlimit (minimumScale, maximumScale, scale);
}

juce::String EditorSettings::load (const char* key)
{
    const auto file = getFile();

    if (! file.existsAsFile() || file.getSize() > largestFileRead)
        return {};

    juce::PropertiesFile settings (file, options());
    return settings.getValue (key);
}

bool EditorSettings::save (const char* key, const juce::String& value)
{
    const auto file = getFile();

    // An oversized file is deleted unread, so the other key is lost with it.
    if (file.existsAsFile() && file.getSize() > largestFileRead && ! file.deleteFile())
        return false;

    if (file.getParentDirectory().createDirectory().failed())
        return false;

    // Reading the existing file first keeps the other key when this one is written.
    juce::PropertiesFile settings (file, options());
    settings.setValue (key, value);
    return settings.saveIfNeeded();
}

float EditorSettings::loadScale()
{
    const auto stored = load (scaleKey);

    // A value out of range was not written by us: it is ignored, not stretched.
    const auto scale = NumberText::toFloat (stored);
    // "1.5000" passes; a sign, an exponent or "nan" fails the character test and gives 1.
    return stored.isNotEmpty() && stored.containsOnly ("0123456789.") && scale >= minimumScale && scale <= maximumScale ? scale
                                                                                                                        : 1.0f;
}

bool EditorSettings::saveScale (float scale)
{
    return save (scaleKey, juce::String (sanitise (scale), 4));
}

bool EditorSettings::isFactoryBankInstalled()
{
    return load (factoryBankKey) == "1";
}

bool EditorSettings::rememberFactoryBankInstalled()
{
    return save (factoryBankKey, "1");
}
