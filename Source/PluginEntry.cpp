// Where the processor and the editor meet: the factory the plug-in formats call, and
// the editor the processor makes. Kept apart so that the processor does not depend
// on the editor that depends on it.

#include "DalvuneTQ5190AudioProcessor.h"
#include "DalvuneTQ5190AudioProcessorEditor.h"

juce::AudioProcessorEditor* DalvuneTQ5190AudioProcessor::createEditor()
{
    return new DalvuneTQ5190AudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DalvuneTQ5190AudioProcessor();
}
