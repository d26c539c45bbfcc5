#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The corner the editor is dragged larger or smaller by. It draws its grip only
    while the mouse is over it, so the panel shows exactly its artwork otherwise. */
class OstrelResizeCorner : public juce::ResizableCornerComponent
{
public:
    OstrelResizeCorner (const juce::String& name, juce::Component* toResize, juce::ComponentBoundsConstrainer*);

    void paint (juce::Graphics&) override;

    static constexpr int size = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelResizeCorner)
};
