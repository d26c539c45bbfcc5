/*
 * Draws a rotary slider from a 101-frame filmstrip and gives it keyboard steps. setImage() derives
 * the frame size from the strip, paint() turns the value into a frame number, and keyPressed()
 * changes the value, with listeners told before it returns.
 */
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

    // A range of zero length would divide by zero below.
    if (! image.isValid() || frameCount == 0 || span <= 0.0)
        return;

    const auto position = (getValue() - getMinimum()) / span;
    // Rounds up: 0.501 * 100 = 50.1 shows frame 51, so any value above the minimum leaves frame 0.
    const int frame = juce::jlimit (0, frameCount - 1, (int) std::ceil (position * (frameCount - 1)));

    OstrelArtwork::drawFrame (g, image, hiResImage, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds());
}

bool OstrelKnob::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (modifiers.isAltDown())
        return false;

    const bool fine = modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isCommandDown();
    // A set interval overrides both step sizes and the fine modifiers: at 0.25 an arrow and a page
    // key each move by 0.25.
    const double step = getInterval() > 0.0 ? getInterval() : (fine ? 0.001 : 0.01);
    const double page = getInterval() > 0.0 ? getInterval() : (fine ? 0.01 : 0.1);
    const double value = getValue();
    double target = value;

    // clang-format off
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))  target = value + step;
    else if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey)) target = value - step;
    else if (key.isKeyCode (juce::KeyPress::pageUpKey))   target = value + page;
    else if (key.isKeyCode (juce::KeyPress::pageDownKey)) target = value - page;
    else if (key.isKeyCode (juce::KeyPress::homeKey))     target = getMinimum();
    else if (key.isKeyCode (juce::KeyPress::endKey))      target = getMaximum();
    else return false;
    // clang-format on

    setValue (juce::jlimit (getMinimum(), getMaximum(), target), juce::sendNotificationSync);
    // Also true at the end of the range, so the key does not pass on to the parent.
    return true;
}
