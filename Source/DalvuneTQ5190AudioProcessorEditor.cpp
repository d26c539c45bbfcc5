#include "DalvuneTQ5190AudioProcessorEditor.h"

#include "DalvuneTQ5190AudioProcessor.h"

DalvuneTQ5190AudioProcessorEditor::DalvuneTQ5190AudioProcessorEditor (DalvuneTQ5190AudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (panelWidth, panelHeight);
}

DalvuneTQ5190AudioProcessorEditor::~DalvuneTQ5190AudioProcessorEditor() = default;

void DalvuneTQ5190AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1d20));
    g.setColour (juce::Colours::lightgrey);
    g.setFont (18.0f);
    g.drawFittedText (processor.getName(), getLocalBounds(), juce::Justification::centred, 1);
}
