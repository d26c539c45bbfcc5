/*
 * Follows the desktop's focus changes and moves a ring around the focused control if it is on the
 * list given to follow().
 */
#include "OstrelFocusRing.h"

namespace
{
constexpr int margin = 2;
}

OstrelFocusRing::OstrelFocusRing (const juce::String& name)
    : juce::Component (name)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

OstrelFocusRing::~OstrelFocusRing() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void OstrelFocusRing::follow (std::vector<juce::Component*> controls)
{
    followed.assign (controls.begin(), controls.end());
}

void OstrelFocusRing::globalFocusChanged (juce::Component* focused)
{
    for (auto& control : followed)
    {
        // Focus can go to nothing, and a deleted control also reads as null; without the null test
        // the two would match and be dereferenced.
        if (control != nullptr && control.getComponent() == focused)
        {
            setBounds (focused->getBounds().expanded (margin));
            setVisible (true);
            toFront (false);
            repaint();
            return;
        }
    }

    setVisible (false);
}

void OstrelFocusRing::paint (juce::Graphics& g)
{
    // Half the 1.5 pixel stroke, so the line is not clipped at the edge.
    const auto area = getLocalBounds().toFloat().reduced (0.75f);
    g.setColour (juce::Colour (0xff3d9df3));
    g.drawRoundedRectangle (area, 3.0f, 1.5f);
}
