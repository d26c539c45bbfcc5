/*
 * Shows a resize handle that paints nothing until the mouse is over it or drags it.
 */
#include "OstrelResizeCorner.h"

OstrelResizeCorner::OstrelResizeCorner (const juce::String& name, juce::Component* toResize,
                                        juce::ComponentBoundsConstrainer* constrainer)
    : juce::ResizableCornerComponent (toResize, constrainer)
{
    setName (name);
    setAccessible (false);
    // Without these repaints the handle would not appear or vanish as the mouse comes and goes.
    setRepaintsOnMouseActivity (true);
}

void OstrelResizeCorner::paint (juce::Graphics& g)
{
    if (isMouseOverOrDragging())
        getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), true, isMouseButtonDown());
}
