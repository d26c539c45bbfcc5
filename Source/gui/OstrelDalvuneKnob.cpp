/*
 * Draws a five-frame selector and turns mouse presses into slider values. setImage fixes the
 * position count, which addPosition, paint and mouseDown all depend on, so it comes before the
 * labels are added. A press is tested against the labels first, then the knob area, and the
 * outcome decides whether OstrelKnob sees the rest of the gesture.
 */
#include "OstrelDalvuneKnob.h"

#include "OstrelArtwork.h"

#include <cmath>

namespace
{
/** Containment including the right and bottom edges. */
template <typename Point>
bool containsInclusive (juce::Rectangle<int> r, Point p)
{
    // The edges take the point's own number type, so an unrounded float position is compared
    // without truncation.
    const auto edges = r.toType<decltype (p.x)>();
    return p.x >= edges.getX() && p.x <= edges.getRight() && p.y >= edges.getY() && p.y <= edges.getBottom();
}
} // namespace

OstrelDalvuneKnob::OstrelDalvuneKnob (const juce::String& name)
    : OstrelKnob (name)
{
}

void OstrelDalvuneKnob::setImage (const juce::Image& newImage, const juce::Image& hiRes)
{
    strip = newImage;
    hiResStrip = hiRes;

    if (strip.isValid())
    {
        positionCount = 5;
        stripFrameHeight = strip.getHeight() / 5;
        stripFrameWidth = strip.getWidth();
        knobArea = { 0, 27, 101, 109 };
    }
    else
    {
        // A count of 0 stops both painting and label hits; the label rectangles are kept for the
        // next valid image.
        positionCount = 0;
    }

    repaint();
}

void OstrelDalvuneKnob::addPosition (int y, int index)
{
    // While the count is still 0, index 0 passes but 1 and up are dropped.
    if (index < 0 || index > positionCount)
        return;

    const juce::Rectangle<int> rect (105, y, 54, 13);

    // An append lands in the next free slot whatever the index says, so labels must be added in
    // ascending order.
    if (index < positionRects.size())
        positionRects.set (index, rect);
    else
        positionRects.add (rect);
}

void OstrelDalvuneKnob::paint (juce::Graphics& g)
{
    const auto span = getMaximum() - getMinimum();

    if (! strip.isValid() || positionCount < 2 || span <= 0.0)
        return;

    const auto position = (getValue() - getMinimum()) / span;
    // Over a range of 0 to 1, 0.75 * 4 gives frame 3, while 0.7 * 4 = 2.8 still shows frame 2.
    const int frame = juce::jlimit (0, positionCount - 1, (int) std::floor (position * (positionCount - 1)));

    OstrelArtwork::drawFrame (g, strip, hiResStrip, { 0, frame * stripFrameHeight, stripFrameWidth, stripFrameHeight }, knobArea);
}

void OstrelDalvuneKnob::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position.roundToInt();
    int chosen = -1;

    // No early exit: where two labels share an edge, the higher index wins.
    for (int i = 0; i < positionCount && i < positionRects.size(); ++i)
        if (containsInclusive (positionRects.getReference (i), p))
            chosen = i;

    if (chosen >= 0 && positionCount > 1)
    {
        // Announced at once: with a deferred announcement, the editor's refresh could
        // put the old value back before the listener reads the new one.
        setValue ((getMaximum() - getMinimum()) * (double) chosen / (double) (positionCount - 1), juce::sendNotificationSync);
        repaint();
    }

    // The knob area ends at x = 101 and labels start at 105, so one press never does both.
    dragging = containsInclusive (knobArea, e.position);

    if (dragging)
        OstrelKnob::mouseDown (e);
}

void OstrelDalvuneKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        OstrelKnob::mouseDrag (e);
}

void OstrelDalvuneKnob::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
        OstrelKnob::mouseUp (e);

    dragging = false;
}
