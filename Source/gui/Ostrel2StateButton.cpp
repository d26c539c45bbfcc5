/*
 * Draws a toggle from two frames stacked vertically: setImage() measures them and paintButton()
 * picks one by state.
 */
#include "Ostrel2StateButton.h"

#include "OstrelArtwork.h"

Ostrel2StateButton::Ostrel2StateButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (true);
}

void Ostrel2StateButton::setImage (const juce::Image& newImage, const juce::Image& hiRes)
{
    image = newImage;
    hiResImage = hiRes;
    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / 2;
    repaint();
}

void Ostrel2StateButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    if (! image.isValid())
        return;

    // With click toggling switched off, the press picks the frame instead: a 40-pixel strip is
    // drawn from y = 20 while held.
    const bool lit = getClickingTogglesState() ? getToggleState() : isButtonDown;
    OstrelArtwork::drawFrame (g, image, hiResImage, { 0, lit ? frameHeight : 0, frameWidth, frameHeight }, getLocalBounds());
}
