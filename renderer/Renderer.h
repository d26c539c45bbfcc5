#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <iosfwd>

/** Streams audio through a DalvuneTQ5190AudioProcessor exactly as a host does: the
    same processor class the plug-in ships, the chosen channel layout, host-sized
    blocks, then the reverb tail after the input. */
class Renderer
{
public:
    struct Settings
    {
        std::vector<std::pair<int, float>> parameters;          // before prepareToPlay
        std::vector<RenderOptions::ParameterChange> automation; // during the render, in any order
        double sampleRate = 48000.0;
        int numInputs = 1, numOutputs = 2;
        int blockSize = 512;
        RenderOptions::TailMode tailMode = RenderOptions::TailMode::automatic;
        double tailSeconds = 0.0;
        double maxTailSeconds = 60.0;
    };

    /** Fills channels 0 to numInputs - 1 of the block with up to maxSamples samples and
        returns how many it gave; 0 ends the input. */
    using Source = std::function<int (juce::AudioBuffer<float>& block, int maxSamples)>;

    /** Takes each processed block (numOutputs channels); false stops the render. */
    using Sink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    /** Called now and then with the number of output samples done. */
    using Progress = std::function<void (juce::int64 samplesDone)>;

    /** Each automation change is made between two host blocks: a block is cut short
        where a change falls, so the new value is in force from exactly the sample
        round (seconds x sampleRate) of the output on. */
    static juce::Result render (const Settings&, const Source&, const Sink&, const Progress& = {});

    /** Renders a buffer held in memory and returns the whole output. */
    static juce::AudioBuffer<float> renderBuffer (const Settings&, const juce::AudioBuffer<float>& input);

    /** The parameter table with defaults and the texts the given settings produce. */
    static juce::String parameterTable (const std::vector<std::pair<int, float>>& parameters);

    /** Carries out a command line: file render or impulse response. Messages for the
        user go to `out` (results) and `err` (progress). */
    static juce::Result run (const RenderOptions&, std::ostream& out, std::ostream& err, bool progressToTerminal);

    /** Applies --preset: its values go in front of the options' own, so the options
        given on the command line win. A preset of a newer version is used with the
        warning on `err`; another product's file or a file that is no preset is an error. */
    static juce::Result applyPresetFile (RenderOptions& options, std::ostream& err);

    /** Writes --save-preset: the settings of the options as a preset file. */
    static juce::Result savePresetFile (const RenderOptions& options);

    /** Writes a buffer as WAV through a temporary file beside the target, so an
        existing file is never left half-written. */
    static juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                                  bool floatSamples);

    /** The level below which the automatic tail counts the output as silent. */
    static constexpr double quietLevelDb = -90.0;
    static constexpr double quietSeconds = 0.1;
};
