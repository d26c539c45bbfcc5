#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The dry signal of the built-in demo, synthesized here (no recorded audio): a few
    percussive hits, then a tone burst, then silence for the tail. Mono. */
namespace DemoSignal
{
juce::AudioBuffer<float> make (double sampleRate);
}
