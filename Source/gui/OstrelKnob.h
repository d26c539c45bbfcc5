#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary knob drawn from a 101-frame filmstrip. The frame is the ceiling of the
    value's position, so any value above the minimum moves the pointer off its stop and
    only the maximum shows the last frame. */
class OstrelKnob : public juce::Slider
{
public:
    explicit OstrelKnob (const juce::String& name);

    void paint (juce::Graphics&) override;

    /** Arrow keys step the value by a hundredth (a thousandth with Shift, Ctrl or
        Command), Page Up and Page Down by a tenth, Home and End go to the ends; a knob
        with steps moves one step at a time. Each press is one edit. */
    bool keyPressed (const juce::KeyPress&) override;

    /** The filmstrip, and optionally the same filmstrip at twice the size. */
    void setImage (const juce::Image& newImage, const juce::Image& hiRes = {});

protected:
    juce::Image image, hiResImage;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelKnob)
};
