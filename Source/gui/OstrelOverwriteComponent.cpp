/*
 * Passes an OK to the preset menu, which writes the file at targetPath, then hides the question
 * whether or not the save succeeded.
 */
#include "OstrelOverwriteComponent.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "OstrelPresetMenu.h"

OstrelOverwriteComponent::OstrelOverwriteComponent (const juce::String& name, DalvuneTQ5190AudioProcessor* p, OstrelPresetMenu* menu)
    : OstrelAlertComponent (name), processor (p), presetMenu (menu)
{
    setMessage ({});
}

void OstrelOverwriteComponent::saveOverTarget()
{
    if (presetMenu == nullptr || processor == nullptr)
        return;

    presetMenu->savePreset (processor, targetPath);
}

void OstrelOverwriteComponent::okClicked()
{
    saveOverTarget();
    hide();
}
