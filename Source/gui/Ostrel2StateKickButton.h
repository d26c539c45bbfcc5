#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A momentary button drawn from a two-frame filmstrip: frame 1 only while held.
    Without an image it draws nothing and still takes clicks (an invisible hot spot). */
class Ostrel2StateKickButton : public juce::Button
{
public:
    explicit Ostrel2StateKickButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    void setImage (const juce::Image& newImage, const juce::Image& hiRes = {});

private:
    juce::Image image, hiResImage;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ostrel2StateKickButton)
};
