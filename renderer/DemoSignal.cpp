/*
 * Synthesizes a fixed 3.5 second mono signal from decaying sines and seeded noise. make() clears
 * one buffer and lets the helpers add their sound to channel 0, each cutting off at the buffer's
 * end. The hat and snare helpers draw from one shared generator, so their call order is part of
 * the result: swapping a hat and a snare changes the noise in both.
 */
#include "DemoSignal.h"

#include <cmath>

namespace DemoSignal
{
namespace
{
/** A small seeded generator, so the demo is the same on every machine. */
struct Noise
{
    juce::uint32 state = 0x2545f491;

    float next()
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to -1 up to just below 1: 0 gives -1,
        // 8388608 gives 0.
        return (float) (state >> 8) / (float) (1u << 23) - 1.0f;
    }
};

void addKick (juce::AudioBuffer<float>& out, double rate, double at, float level)
{
    const int start = (int) (at * rate);
    double phase = 0.0;

    for (int i = 0; i < (int) (0.4 * rate) && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double frequency = 45.0 + 75.0 * std::exp (-t * 30.0);
        // Summing small steps keeps the phase continuous while the pitch falls from 120 Hz towards
        // 45 Hz.
        phase += juce::MathConstants<double>::twoPi * frequency / rate;
        out.addSample (0, start + i, level * (float) (std::sin (phase) * std::exp (-t * 9.0)));
    }
}

void addSnare (juce::AudioBuffer<float>& out, double rate, double at, float level, Noise& noise)
{
    const int start = (int) (at * rate);

    for (int i = 0; i < (int) (0.25 * rate) && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double body = std::sin (juce::MathConstants<double>::twoPi * 190.0 * t) * std::exp (-t * 30.0);
        const double rattle = noise.next() * std::exp (-t * 18.0);
        out.addSample (0, start + i, level * (float) (0.5 * body + 0.6 * rattle));
    }
}

void addHat (juce::AudioBuffer<float>& out, double rate, double at, float level, Noise& noise)
{
    const int start = (int) (at * rate);
    float previous = 0.0f;

    for (int i = 0; i < (int) (0.06 * rate) && start + i < out.getNumSamples(); ++i)
    {
        const float n = noise.next();
        const float bright = n - previous; // a first difference keeps the top end
        previous = n;
        out.addSample (0, start + i, level * bright * (float) std::exp (-(i / rate) * 70.0));
    }
}

void addToneBurst (juce::AudioBuffer<float>& out, double rate, double at, double length, float level)
{
    const int start = (int) (at * rate);
    const int n = (int) (length * rate);
    const int edge = (int) (0.01 * rate);

    for (int i = 0; i < n && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // Ramps of 10 ms at both ends avoid clicks: at 48000 Hz edge is 480, so i = 240 gives 0.5.
        // The rate must be high enough to keep edge above 0.
        const double envelope = juce::jmin (1.0, juce::jmin ((double) i / edge, (double) (n - i) / edge));
        const double w = juce::MathConstants<double>::twoPi * 440.0 * t;
        const double tone = std::sin (w) + 0.3 * std::sin (2.0 * w) + 0.15 * std::sin (3.0 * w);
        out.addSample (0, start + i, level * (float) (envelope * tone));
    }
}
} // namespace

juce::AudioBuffer<float> make (double sampleRate)
{
    juce::AudioBuffer<float> out (1, (int) (3.5 * sampleRate));
    // Needed because the helpers add to what is there, and a new AudioBuffer is not zeroed.
    out.clear();
    Noise noise;

    addKick (out, sampleRate, 0.0, 0.6f);
    addHat (out, sampleRate, 0.25, 0.35f, noise);
    addSnare (out, sampleRate, 0.5, 0.5f, noise);
    addHat (out, sampleRate, 0.75, 0.35f, noise);
    addKick (out, sampleRate, 1.0, 0.6f);
    addSnare (out, sampleRate, 1.5, 0.5f, noise);
    // Ends at 2.4 s, leaving 1.1 s of silence.
    addToneBurst (out, sampleRate, 2.0, 0.4, 0.3f);
    return out;
}
} // namespace DemoSignal
