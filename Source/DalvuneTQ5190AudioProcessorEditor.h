#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class DalvuneTQ5190AudioProcessor;

/** The plug-in window: a fixed-size front panel. */
class DalvuneTQ5190AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int panelWidth = 325;
    static constexpr int panelHeight = 454;

    explicit DalvuneTQ5190AudioProcessorEditor (DalvuneTQ5190AudioProcessor&);
    ~DalvuneTQ5190AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    DalvuneTQ5190AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalvuneTQ5190AudioProcessorEditor)
};
