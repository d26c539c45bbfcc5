#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The host's view of one of the seven parameters. It owns no value: reads and
    writes go to the processor's index-based getParameter/setParameter, so the value
    always lives in the active channel of the current program. A host reads back the
    value it wrote, clamped to 0..1, also one between the steps of a list or a switch:
    hosts that keep their own copy of each value (VST3, LV2) hold exactly that, at
    once, whatever thread wrote it. */
class ProcessorParameter final : public juce::AudioProcessorParameterWithID
{
public:
    /** Bumped only if a parameter's meaning ever changes; hosts key automation on it. */
    static constexpr int idVersion = 1;

    /** What a parameter reads and writes through: the processor's index-based
        functions, named here so that this class needs nothing more of it. */
    class Owner
    {
    public:
        virtual float getParameter (int index) = 0;
        virtual void setParameter (int index, float value) = 0;

    protected:
        ~Owner() = default;
    };

    ProcessorParameter (Owner& owner, int index);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }

    // The model selector is a list of the five model names and the two switches are
    // toggles, so that hosts offer lists and switches in their own controls and lanes.
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

private:
    Owner& owner;
    const int index;
};
