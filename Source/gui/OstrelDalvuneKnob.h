#pragma once

#include "OstrelKnob.h"

/** The five-position model selector: a knob drawn into the left part of its bounds,
    and five clickable label rectangles to its right. A press on a label selects its
    position; only a press on the knob itself starts a drag. */
class OstrelDalvuneKnob : public OstrelKnob
{
public:
    explicit OstrelDalvuneKnob (const juce::String& name);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The five-frame selector filmstrip, and optionally its double-size version. */
    void setImage (const juce::Image& newImage, const juce::Image& hiRes = {});

    /** Makes (105, y, 54, 13) the label rectangle of a position: replaces an existing
        one, appends otherwise; negative indices and indices above the position count
        are ignored. */
    void addPosition (int y, int index);

    /** The rectangle the knob's frames are drawn into. */
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }

private:
    // The selector's own five-frame filmstrip; OstrelKnob's frames stay unused here.
    juce::Image strip, hiResStrip;
    int positionCount = 0;
    int stripFrameHeight = 0;
    int stripFrameWidth = 0;
    juce::Array<juce::Rectangle<int>> positionRects;
    juce::Rectangle<int> knobArea;

    // Whether the current press reached the slider; a press on a label must not let
    // the following drag move the knob from where an earlier drag left off.
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelDalvuneKnob)
};
