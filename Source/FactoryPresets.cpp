/*
 * Copies the compiled-in presets to the user's preset folder and words the outcome for display.
 * The first-run install and the restore on request share writeMissing, which walks the bank,
 * leaves existing targets alone and counts successes and failures. installOnce guards that walk
 * with a remembered marker, while restoreMissing checks the folder instead and leaves the marker
 * untouched.
 */
#include "FactoryPresets.h"

#include "EditorSettings.h"
#include "PresetLibrary.h"

FactoryPresets::Restored FactoryPresets::writeMissing()
{
    const auto folder = PresetLibrary::getPresetFolder();
    Restored restored;

    for (const auto& entry : entries())
    {
        const auto target = PresetLibrary::resolveIn (folder, entry.presetPath);

        if (target.exists())
            continue;

        // The order matters: && stops at the first failure, so no folder is created for a target
        // that mayWrite refuses, and no data is written unless the parent folder is there.
        const bool written = PresetLibrary::mayWrite (target) && target.getParentDirectory().createDirectory().wasOk()
            && target.replaceWithData (entry.data, entry.size);
        ++(written ? restored.written : restored.failed);
    }

    return restored;
}

int FactoryPresets::installOnce()
{
    if (EditorSettings::isFactoryBankInstalled())
        return 0;

    // A file called "Factory" counts as well: it is the user's, and not ours to replace.
    if (PresetLibrary::getPresetFolder().getChildFile (folderName).exists())
    {
        EditorSettings::rememberFactoryBankInstalled();
        return 0;
    }

    const auto restored = writeMissing();

    // Tried again next time only if nothing at all could be written.
    if (restored.written > 0)
        EditorSettings::rememberFactoryBankInstalled();

    return restored.written;
}

FactoryPresets::Restored FactoryPresets::restoreMissing()
{
    const auto folder = PresetLibrary::getPresetFolder();

    // Without a writable folder the whole bank counts as failed, which leads describe to its
    // "could not be written" message.
    if (! PresetLibrary::ensurePresetFolderExists() || ! folder.hasWriteAccess())
        return { 0, (int) entries().size() };

    return writeMissing();
}

juce::String FactoryPresets::describe (const Restored& restored)
{
    if (restored.written == 0 && restored.failed == 0)
        return "Every factory preset is in place: nothing was restored.";

    const auto count = [] (int n) { return juce::String (n) + (n == 1 ? " factory preset" : " factory presets"); };

    const auto folder = PresetLibrary::getPresetFolder().getFullPathName();

    if (restored.written == 0)
        return "The factory presets could not be written to\n" + folder;

    if (restored.failed == 0)
        return "Restored " + count (restored.written) + ".";

    return "Restored " + count (restored.written) + ".\n" + count (restored.failed) + " could not be written to\n" + folder;
}
