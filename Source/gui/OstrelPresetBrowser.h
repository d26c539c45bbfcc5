#pragma once

#include "OstrelFileBrowser.h"
#include "OstrelOverwriteComponent2.h"

class DalvuneTQ5190AudioProcessor;
class OstrelPresetMenu;

/** "Save Preset As...": a save browser that writes the processor's settings as a preset
    file inside the preset folder, and asks before it overwrites one. Outside the preset
    folder SAVE and New Folder are disabled. */
class OstrelPresetBrowser : public OstrelFileBrowser
{
public:
    OstrelPresetBrowser (const juce::String& name, const juce::File& initialFolder, const juce::String& wildcard,
                         DalvuneTQ5190AudioProcessor*, OstrelPresetMenu*);
    ~OstrelPresetBrowser() override;

    /** Opens where a preset can be saved: in the preset folder, unless the user went
        into one of its subfolders last time. */
    void show() override;
    void okClicked() override;
    void cancelClicked() override;
    void timerCallback() override;

    virtual void savePresetAs();

private:
    /** The preset file the typed or chosen name stands for, ".otqp" appended. */
    juce::File targetFile() const;

    OstrelPresetMenu* presetMenu;
    DalvuneTQ5190AudioProcessor* processor;
    std::unique_ptr<OstrelOverwriteComponent2> overwriteComponent_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelPresetBrowser)
};
