#include "FactoryPresets.h"

#include "PresetLibrary.h"

int FactoryPresets::installIfMissing()
{
    const auto folder = PresetLibrary::getPresetFolder();

    // A file called "Factory" counts as well: it is the user's, and not ours to replace.
    if (folder.getChildFile (folderName).exists())
        return 0;

    int written = 0;

    for (const auto& entry : entries())
    {
        const auto target = PresetLibrary::resolveIn (folder, entry.presetPath);

        if (target.exists() || ! PresetLibrary::mayWrite (target) || target.getParentDirectory().createDirectory().failed())
            continue;

        if (target.replaceWithData (entry.data, entry.size))
            ++written;
    }

    return written;
}
