/*
 * Paints a button whose frame follows the press alone, using the frame size setImage() took from
 * the strip.
 */
#include "Ostrel2StateKickButton.h"

#include "OstrelArtwork.h"

Ostrel2StateKickButton::Ostrel2StateKickButton (const juce::String& name)
    : juce::Button (name)
{
    setClickingTogglesState (false);
}

void Ostrel2StateKickButton::setImage (const juce::Image& newImage, const juce::Image& hiRes)
{
    image = newImage;
    hiResImage = hiRes;
    frameWidth = image.getWidth();
    // Integer halving: a 61-pixel strip gives 30-pixel frames, and its last row falls outside
    // both.
    frameHeight = image.getHeight() / 2;
    repaint();
}

void Ostrel2StateKickButton::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    if (! image.isValid())
        return;

    OstrelArtwork::drawFrame (g, image, hiResImage, { 0, isButtonDown ? frameHeight : 0, frameWidth, frameHeight }, getLocalBounds());
}
