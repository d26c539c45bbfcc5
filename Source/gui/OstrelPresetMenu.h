#pragma once

#include "OstrelOptionMenuTree.h"

class DalvuneTQ5190AudioProcessor;

/** The preset name on the front panel: the preset folder as a menu, with a "*" mark
    while the live settings differ from the current preset file, and loading, saving
    and comparing preset files through the processor. Message thread only. */
class OstrelPresetMenu : public OstrelOptionMenuTree
{
public:
    explicit OstrelPresetMenu (const juce::String& name);

    void setCurrentItem (const juce::String& relativePath) override;
    void selectIndex (int id) override;
    void itemChosen (int id) override;

    /** Appends the "*" mark once. */
    virtual void markModified();

    /** Marks the name when the live values no longer equal the current preset file. */
    virtual void checkModified (DalvuneTQ5190AudioProcessor*);

    /** Loads the preset a path names into the processor; 0 (notPatch) when there is no
        processor or no such file, otherwise the processor's load result. */
    virtual int loadPreset (DalvuneTQ5190AudioProcessor*, const juce::String& path);

    /** Writes the processor's settings to the preset a path names, makes it the
        current item and the current program's preset path, and tells the host. Writes
        only inside the preset folder; a preset that could not be written keeps its
        "*" mark. */
    virtual void savePreset (DalvuneTQ5190AudioProcessor*, const juce::String& path);

    virtual void setModified (bool isModified);

    bool isModified() const noexcept { return modified; }

private:
    bool modified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelPresetMenu)
};
