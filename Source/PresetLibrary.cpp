#include "PresetLibrary.h"

juce::File PresetLibrary::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Ostrel")
        .getChildFile ("Presets")
        .getChildFile ("DalvuneTQ5190");
}

juce::File PresetLibrary::resolve (const juce::String& presetPath)
{
    const auto native = presetPath.replaceCharacter ('\\', juce::File::getSeparatorChar());
    return getPresetFolder().getChildFile (native);
}

juce::String PresetLibrary::toPresetPath (const juce::File& file)
{
    const auto folder = getPresetFolder();

    if (! file.isAChildOf (folder))
        return file.getFullPathName();

    return file.getRelativePathFrom (folder).replaceCharacter (juce::File::getSeparatorChar(), '\\');
}

juce::String PresetLibrary::nameOf (const juce::String& presetPath)
{
    return resolve (presetPath).getFileNameWithoutExtension();
}
