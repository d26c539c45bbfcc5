// dalvune-render: renders audio files through the Dalvune TQ5190 processor.

#include "Demo.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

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

    if (options.listParameters)
    {
        std::cout << Renderer::parameterTable (options.parameters);
        return 0;
    }

    const auto result = options.isDemo() ? Demo::run (options.demoFolder, std::cout)
                                         : Renderer::run (options, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);

    if (result.failed())
    {
        std::cerr << "dalvune-render: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    return 0;
}
