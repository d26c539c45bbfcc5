/*
 * Keeps the filmstrip beside the frame size that setImage() derives from it and paintButton() cuts
 * its source rectangle with.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle drawn from a two-frame filmstrip: frame 1 while on. */
class Ostrel2StateButton : public juce::Button
{
public:
    explicit Ostrel2StateButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    void setImage (const juce::Image& newImage, const juce::Image& hiRes = {});

private:
    juce::Image image, hiResImage;
    int frameWidth = 0;
    /* Half the strip's height, rounded down: 41 pixels give 20. */
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ostrel2StateButton)
};
