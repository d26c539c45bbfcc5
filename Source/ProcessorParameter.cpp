/*
 * Answers the host's calls for one parameter by index: its value passes through the owner, its
 * steps, default and text come from ParameterTable.
 */
#include "ProcessorParameter.h"

#include "ParameterTable.h"

// The base is built before the members, so it reads the table through indexToUse, which must be a
// valid entry.
ProcessorParameter::ProcessorParameter (Owner& ownerToUse, int indexToUse)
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

void ProcessorParameter::setValue (float newValue) { owner.setParameter (index, newValue); }

int ProcessorParameter::getNumSteps() const
{
    const int steps = ParameterTable::numSteps (index);
    // Without a positive step count the parameter is continuous and reports JUCE's default;
    // isDiscrete() makes the same test.
    return steps > 0 ? steps : AudioProcessorParameter::getNumSteps();
}

bool ProcessorParameter::isDiscrete() const
{
    return ParameterTable::numSteps (index) > 0;
}

bool ProcessorParameter::isBoolean() const
{
    return ParameterTable::isSwitch (index);
}

float ProcessorParameter::getDefaultValue() const
{
    return ParameterTable::defaultValue (index);
}

juce::String ProcessorParameter::getText (float value, int maximumStringLength) const
{
    // Formats the value passed in, not the stored one.
    return ParameterTable::textFor (index, value).substring (0, maximumStringLength);
}

float ProcessorParameter::getValueForText (const juce::String& text) const
{
    return ParameterTable::valueForText (index, text);
}
