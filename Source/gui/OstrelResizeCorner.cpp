/*
 * Leaves resizing to the JUCE base class and changes only when the grip is painted.
 */
#include "OstrelResizeCorner.h"

OstrelResizeCorner::OstrelResizeCorner (const juce::String& name, juce::Component* toResize,
                                        juce::ComponentBoundsConstrainer* boundsConstrainer)
    : juce::ResizableCornerComponent (toResize, boundsConstrainer)
{
    setName (name);
    setAccessible (false);
    // paint() depends on the mouse state, so without these repaints the grip would appear or
    // vanish late.
    setRepaintsOnMouseActivity (true);
}

void OstrelResizeCorner::paint (juce::Graphics& g)
{
    // A drag counts too, keeping the grip visible when the pointer leaves the corner.
    if (isMouseOverOrDragging())
        getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), true, isMouseButtonDown());
}
