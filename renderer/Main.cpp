// dalvune-render: renders audio files through the Dalvune TQ5190 processor.

#include "Demo.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

// Parses first, then takes the modes in a fixed order: help, version, preset loading, the
// parameter list, preset saving, rendering. The exit code is 2 for a bad command line, 1 for a
// failure in the work itself and 0 otherwise.
int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;

    if (auto parsed = RenderOptions::parse (arguments, options); parsed.failed())
    {
        std::cerr << "dalvune-render: " << parsed.getErrorMessage() << " (see --help)" << std::endl;
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    if (options.showVersion)
    {
        std::cout << RenderOptions::versionText();
        return 0;
    }

    const auto fail = [] (const juce::Result& result) {
        std::cerr << "dalvune-render: " << result.getErrorMessage() << std::endl;
        return 1;
    };

    // Must come before the table, the saving and the render, since it puts the preset's values
    // into options.parameters, which they read.
    if (auto preset = Renderer::applyPresetFile (options, std::cerr); preset.failed())
        return fail (preset);

    if (options.listParameters)
    {
        std::cout << Renderer::parameterTable (options.parameters);
        return 0;
    }

    // Does nothing without --save-preset, and a render may still follow.
    if (auto saved = Renderer::savePresetFile (options); saved.failed())
        return fail (saved);

    if (options.output == juce::File() && ! options.isDemo())
        return 0; // only a preset was asked for

    // The progress line needs a terminal on stderr, so redirected logs stay free of redraws.
    const auto result = options.isDemo() ? Demo::run (options.demoFolder, std::cout)
                                         : Renderer::run (options, std::cout, std::cerr, ! options.quiet && isatty (STDERR_FILENO) != 0);

    return result.failed() ? fail (result) : 0;
}
