#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A picture of energy decay curves, drawn off-screen: no display is needed. */
namespace DecayPlot
{
struct Curve
{
    juce::String label;
    std::vector<double> decibels; // one value per sample, 0 dB at the start
    juce::Colour colour;
};

juce::Image draw (const juce::String& title, const std::vector<Curve>& curves, double sampleRate,
                  double floorDb = -90.0, int width = 900, int height = 450);

juce::Result writePng (const juce::Image& image, const juce::File& file);
} // namespace DecayPlot
