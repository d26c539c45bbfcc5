#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DalvuneTQ5190AudioProcessor;

/** The host's view of one of the seven parameters. It owns no value: reads and
    writes go to the processor's index-based getParameter/setParameter, so the value
    always lives in the active channel of the current program. */
class ProcessorParameter final : public juce::AudioProcessorParameterWithID
{
public:
    /** Bumped only if a parameter's meaning ever changes; hosts key automation on it. */
    static constexpr int idVersion = 1;

    ProcessorParameter (DalvuneTQ5190AudioProcessor& owner, int index);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }

private:
    DalvuneTQ5190AudioProcessor& owner;
    const int index;
};
