#include "OstrelKnob.h"

#include "OstrelArtwork.h"

#include <cmath>

OstrelKnob::OstrelKnob (const juce::String& name)
    : juce::Slider (name)
{
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderStyle (RotaryVerticalDrag);
}

void OstrelKnob::setImage (const juce::Image& newImage, const juce::Image& hiRes)
{
    image = newImage;
    hiResImage = hiRes;
    frameCount = image.isValid() ? 101 : 0;
    frameHeight = image.getHeight() / 101;
    frameWidth = image.getWidth();
    repaint();
}

void OstrelKnob::paint (juce::Graphics& g)
{
    const auto span = getMaximum() - getMinimum();

    if (! image.isValid() || frameCount == 0 || span <= 0.0)
        return;

    const auto position = (getValue() - getMinimum()) / span;
    const int frame = juce::jlimit (0, frameCount - 1, (int) std::ceil (position * (frameCount - 1)));

    OstrelArtwork::drawFrame (g, image, hiResImage, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds());
}
