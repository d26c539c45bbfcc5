#include "ProcessorParameter.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "ParameterTable.h"

ProcessorParameter::ProcessorParameter (DalvuneTQ5190AudioProcessor& ownerToUse, int indexToUse)
    : AudioProcessorParameterWithID (juce::ParameterID { ParameterTable::entries[(size_t) indexToUse].id, idVersion },
                                     ParameterTable::entries[(size_t) indexToUse].id),
      owner (ownerToUse),
      index (indexToUse)
{
}

float ProcessorParameter::getValue() const
{
    return owner.getParameter (index);
}

void ProcessorParameter::setValue (float newValue)
{
    owner.setParameter (index, newValue);
}

float ProcessorParameter::getDefaultValue() const
{
    return ParameterTable::defaultValue (index);
}

juce::String ProcessorParameter::getText (float value, int maximumStringLength) const
{
    return ParameterTable::textFor (index, value).substring (0, maximumStringLength);
}

float ProcessorParameter::getValueForText (const juce::String& text) const
{
    return ParameterTable::valueForText (index, text);
}
