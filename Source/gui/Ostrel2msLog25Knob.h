#pragma once

#include "OstrelKnob.h"

/** The reverb knob: an OstrelKnob whose value reads as a time from 0 to 2000 ms on a
    logarithmic scale, unless it is given a textFromValueFunction. */
class Ostrel2msLog25Knob : public OstrelKnob
{
public:
    using OstrelKnob::OstrelKnob;

    juce::String getTextFromValue (double value) override;
};
