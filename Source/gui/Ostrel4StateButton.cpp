/*
 * Draws a toggle from four stacked frames that combine on/off with hover. setImage() stores the
 * frame size; paintButton() picks an index, which drawFrame() turns into a source rectangle.
 */
#include "Ostrel4StateButton.h"

#include "OstrelArtwork.h"

Ostrel4StateButton::Ostrel4StateButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
}

void Ostrel4StateButton::setImage (const juce::Image& newImage, const juce::Image& hiRes)
{
    image = newImage;
    hiResImage = hiRes;
    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / 4;
    repaint();
}

int Ostrel4StateButton::getFrameHeight()
{
    return image.isValid() ? image.getHeight() / 4 : 0;
}

int Ostrel4StateButton::getFrameWidth()
{
    return image.isValid() ? image.getWidth() : 0;
}

void Ostrel4StateButton::drawFrame (juce::Graphics& g, int frame)
{
    // isEnabled() is false when the button or any parent is disabled.
    g.setOpacity (isEnabled() ? 1.0f : 0.4f);
    // With 20-pixel frames, frame 3 starts at y = 60.
    OstrelArtwork::drawFrame (g, image, hiResImage, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds());
}

void Ostrel4StateButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (! image.isValid())
        return;

    int frame = 0;

    // The strip's order is off, off hovered, on hovered, on, so hovering a lit button goes from 3
    // back to 2. Without toggling, 2 is the pressed frame and 3 is not used.
    if (getClickingTogglesState())
        frame = getToggleState() ? (isMouseOver ? 2 : 3) : (isMouseOver ? 1 : 0);
    else
        frame = isButtonDown ? 2 : (isMouseOver ? 1 : 0);

    drawFrame (g, frame);
}
