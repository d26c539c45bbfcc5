/*
 * Chooses the footswitch frame: on adds 2, pressed adds 1, and a non-toggling button stays at 0.
 */
#include "Ostrel4StateButton3PDT.h"

void Ostrel4StateButton3PDT::paintButton (juce::Graphics& g, bool, bool isButtonDown)
{
    if (! image.isValid())
        return;

    const int frame = getClickingTogglesState() ? (getToggleState() ? 2 : 0) + (isButtonDown ? 1 : 0) : 0;
    drawFrame (g, frame);
}
