#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button drawn from a four-frame filmstrip (off, off hovered, on hovered, on), at
    40 % opacity while disabled. */
class Ostrel4StateButton : public juce::Button
{
public:
    explicit Ostrel4StateButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    virtual int getFrameHeight();
    virtual int getFrameWidth();

    void setImage (const juce::Image& newImage, const juce::Image& hiRes = {});

protected:
    /** Draws one frame at the opacity the enablement asks for. */
    void drawFrame (juce::Graphics&, int frame);

    juce::Image image, hiResImage;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ostrel4StateButton)
};
