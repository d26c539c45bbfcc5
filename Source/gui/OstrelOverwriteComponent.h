#pragma once

#include "OstrelAlertComponent.h"

class DalvuneTQ5190AudioProcessor;
class OstrelPresetMenu;

/** The "overwrite this preset?" question: OK saves the processor's settings over
    targetPath. */
class OstrelOverwriteComponent : public OstrelAlertComponent
{
public:
    OstrelOverwriteComponent (const juce::String& name, DalvuneTQ5190AudioProcessor*, OstrelPresetMenu*);

    void okClicked() override;

    /** Full path of the preset file to overwrite. */
    juce::String targetPath;

protected:
    /** Saves and makes the file the current preset; nothing without processor or menu. */
    void saveOverTarget();

    DalvuneTQ5190AudioProcessor* processor;
    OstrelPresetMenu* presetMenu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelOverwriteComponent)
};
