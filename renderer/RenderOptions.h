#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** What the command line asked for. parse() accepts exactly the documented options
    and refuses anything else with a one-line reason. */
struct RenderOptions
{
    enum class TailMode
    {
        automatic, // until the output stays below -90 dBFS for 100 ms
        fixed
    };

    /** A parameter write at a point of the render's timeline (--at). */
    struct ParameterChange
    {
        double seconds = 0.0; // from the first output sample, input and tail alike
        int index = 0;
        float value = 0.0f;

        bool operator== (const ParameterChange& other) const
        {
            return seconds == other.seconds && index == other.index && value == other.value;
        }
    };

    juce::File input, output;
    std::vector<std::pair<int, float>> parameters; // index and value, in the order given
    std::vector<ParameterChange> automation;       // in time order; equal times in the order given

    bool impulse = false;
    double impulseRate = 48000.0;
    bool floatOutput = false;
    bool monoOut = false;
    int blockSize = 512;
    TailMode tailMode = TailMode::automatic;
    double tailSeconds = 0.0;
    double maxTailSeconds = 60.0;
    bool listParameters = false;
    bool quiet = false; // no progress line, even on a terminal
    bool showHelp = false;
    bool showVersion = false;
    juce::File demoFolder;
    juce::File presetFile;     // applied first; the options given on the line go on top
    juce::File savePresetFile; // the resulting settings written as a preset file

    bool isDemo() const { return demoFolder != juce::File(); }

    static juce::Result parse (const juce::StringArray& arguments, RenderOptions& result);
    static juce::String usage();

    /** What --version prints: the product's one version number (CMake's project
        version) and the licence. */
    static juce::String versionText();
};
