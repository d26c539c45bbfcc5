#pragma once

#include "Ostrel4StateButton.h"

/** The footswitch: frames off, off pressed, on, on pressed. */
class Ostrel4StateButton3PDT : public Ostrel4StateButton
{
public:
    using Ostrel4StateButton::Ostrel4StateButton;

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
};
