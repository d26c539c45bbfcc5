/*
 * Adds a modified flag and a "*" on the label to the option menu, and moves settings between
 * preset files and the processor. Choosing, stepping to or finding a preset shows its plain name
 * and clears the flag; a difference from the file, a missing file or a failed save brings the
 * mark. Paths are resolved against the menu's root folder.
 */
#include "OstrelPresetMenu.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "PresetLibrary.h"

OstrelPresetMenu::OstrelPresetMenu (const juce::String& name)
    : OstrelOptionMenuTree (name)
{
}

void OstrelPresetMenu::setModified (bool isModified)
{
    // Changes the flag alone; the label keeps its text.
    modified = isModified;
}

void OstrelPresetMenu::markModified()
{
    if (modified)
        return;

    setText (getText() + "*", juce::dontSendNotification);
    modified = true;
}

void OstrelPresetMenu::setCurrentItem (const juce::String& relativePath)
{
    currentPath = PresetLibrary::normalise (relativePath);

    if (rebuildMenu())
    {
        setText (itemNames[currentIndex - 1], juce::dontSendNotification);
        modified = false;
    }
    else
    {
        // A current preset that is not in the folder cannot equal the settings.
        const auto name = currentPath.isEmpty() ? juce::String() : fileFor (currentPath).getFileNameWithoutExtension();
        setText (name + "*", juce::dontSendNotification);
        modified = true;
    }
}

void OstrelPresetMenu::selectIndex (int id)
{
    // Tested here too because the base class refuses a bad id without saying so, and a refused id
    // must not clear the flag.
    const bool selectable = id > 0 && id <= nextItemId - 1 && ! itemPaths.isEmpty() && itemPaths[0].isNotEmpty();
    OstrelOptionMenuTree::selectIndex (id);

    if (selectable)
        modified = false;
}

void OstrelPresetMenu::itemChosen (int id)
{
    if (id <= 0 || id > itemPaths.size())
        return;

    OstrelOptionMenuTree::itemChosen (id);
    // Cleared last, once the listeners have run and the base class has written the plain name.
    modified = false;
}

void OstrelPresetMenu::checkModified (DalvuneTQ5190AudioProcessor* processor)
{
    if (processor == nullptr)
        return;

    // Only adds the mark; values that return to those of the preset don't remove it here.
    if (processor->differsFromPreset (fileFor (currentPath)))
        markModified();
}

int OstrelPresetMenu::loadPreset (DalvuneTQ5190AudioProcessor* processor, const juce::String& path)
{
    const auto file = fileFor (path);

    if (processor == nullptr || path.isEmpty())
        return (int) PatchLoadResult::notPatch;

    return (int) processor->loadPreset (file);
}

void OstrelPresetMenu::savePreset (DalvuneTQ5190AudioProcessor* processor, const juce::String& path)
{
    const auto file = fileFor (path);
    const auto relative = PresetLibrary::toPathIn (juce::File (rootFolder), file);

    if (processor == nullptr)
        return;

    // The path may come from a host session: only the preset folder is written to.
    const bool saved = PresetLibrary::mayWrite (file) && processor->savePreset (file).wasOk();
    setCurrentItem (relative);

    // The rescan above clears the mark if an older file of that name exists, so a failed overwrite
    // has to set it again.
    if (! saved)
        markModified();

    processor->setCurrentPresetPath (getCurrentPath());
    processor->updateHostDisplay();
}
