/*
 * Turns the browser's selection into a preset file and saves the processor's settings there.
 * timerCallback() applies the path rules to enable the buttons, and savePresetAs() applies them
 * again before it acts. A new file is saved at once and the browser closes; for an existing one
 * the nested overwrite question does the saving and closes the browser itself. The menu and the
 * processor are not owned, and saving does nothing if either is null.
 */
#include "OstrelPresetBrowser.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "OstrelPresetMenu.h"
#include "PresetLibrary.h"

OstrelPresetBrowser::OstrelPresetBrowser (const juce::String& name, const juce::File& initialFolder, const juce::String& pattern,
                                          DalvuneTQ5190AudioProcessor* p, OstrelPresetMenu* menu)
    : OstrelFileBrowser (name, initialFolder, pattern, 5, 1, 5),
      presetMenu (menu),
      processor (p)
{
    overwriteComponent_ = std::make_unique<OstrelOverwriteComponent2> ("overwriteComponent_", processor, presetMenu);
    overwriteComponent_->setRestoresParentModal (true);
    addChildComponent (*overwriteComponent_);
}

OstrelPresetBrowser::~OstrelPresetBrowser()
{
    stopTimer();
}

juce::File OstrelPresetBrowser::targetFile() const
{
    if (fileBrowser == nullptr)
        return {};

    auto path = fileBrowser->getSelectedFile (0).getFullPathName();

    // With no name typed or chosen, the selection is the folder itself, which is no preset.
    if (path.isEmpty() || juce::File (path) == fileBrowser->getRoot())
        return {};

    // "Lead" and "Lead.otqp" thus stand for the same file, in the overwrite check as well as in
    // the save.
    if (! path.endsWith (PresetLibrary::fileExtension))
        path << PresetLibrary::fileExtension;

    return juce::File (path);
}

void OstrelPresetBrowser::timerCallback()
{
    if (fileBrowser == nullptr || browserMode != 5)
        return;

    // Saving and new folders stay inside the preset folder, links and ".." included.
    const bool inLibrary = PresetLibrary::isWithinLibrary (fileBrowser->getRoot());
    const auto target = targetFile();

    enable (okButton, inLibrary && fileBrowser->currentFileIsValid() && target != juce::File() && PresetLibrary::mayWrite (target));
    enable (newFolderButton, inLibrary);
}

void OstrelPresetBrowser::show()
{
    // A browser built before the preset folder existed starts in its parent, where
    // nothing may be saved.
    if (fileBrowser != nullptr && initialFile.isDirectory() && ! PresetLibrary::isWithinLibrary (fileBrowser->getRoot()))
        fileBrowser->setRoot (initialFile);

    OstrelFileBrowser::show();
}

void OstrelPresetBrowser::cancelClicked()
{
    hide();
}

void OstrelPresetBrowser::okClicked()
{
    if (browserMode != 5)
        return;

    savePresetAs();
}

void OstrelPresetBrowser::savePresetAs()
{
    if (presetMenu == nullptr || processor == nullptr || fileBrowser == nullptr)
        return;

    const auto target = targetFile();

    // A forced OK (a double-click) outside the preset folder does nothing.
    if (target == juce::File() || ! PresetLibrary::isWithinLibrary (fileBrowser->getRoot()) || ! PresetLibrary::mayWrite (target))
        return;

    if (! target.existsAsFile())
    {
        presetMenu->savePreset (processor, target.getFullPathName());
        fileBrowser->refresh();
        hide();
        return;
    }

    overwriteComponent_->setBounds (0, 0, 325, 454);
    // Has to be set before the question opens: its OK saves to this path and does not look at the
    // browser's selection again.
    overwriteComponent_->targetPath = target.getFullPathName();
    overwriteComponent_->setMessage ("Are you sure you want to overwrite this preset?\n\n\"" + PresetLibrary::toPresetPath (target) + "\"");
    overwriteComponent_->show (2, 1);
}
