#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The mark around the control that has the keyboard focus: a thin ring drawn over
    the panel, shown only while one of the controls it follows is focused (which only
    the keyboard does: a click does not focus a control). It takes no clicks and is not
    in the accessibility tree. Message thread. */
class OstrelFocusRing : public juce::Component,
                        private juce::FocusChangeListener
{
public:
    explicit OstrelFocusRing (const juce::String& name);
    ~OstrelFocusRing() override;

    /** The controls (siblings of the ring) it marks when they are focused. */
    void follow (std::vector<juce::Component*> controls);

    void paint (juce::Graphics&) override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    std::vector<juce::Component::SafePointer<juce::Component>> followed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelFocusRing)
};
