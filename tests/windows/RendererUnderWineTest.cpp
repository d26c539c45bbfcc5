// The Windows renderer, run as a Windows program, against what the Linux build of the
// same sources wrote: the same demo files, the same report, the same sound within the
// tolerance the two maths libraries need (DALVUNE_GOLDEN_TOLERANCE).

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String (value) : juce::String();
}

/** The report's lines about the models: the first line names the folder, which
    differs between the two systems. */
juce::StringArray modelLines (const juce::String& report)
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (report.removeCharacters ("\r")))
        if (line.isNotEmpty() && ! line.startsWith ("Rendered "))
            lines.add (line);
    return lines;
}

juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

TEST (WindowsRenderer, DemoWritesWhatTheLinuxBuildWrites)
{
    const auto linuxDemo = juce::File (environment ("DALVUNE_LINUX_DEMO"));
    ASSERT_TRUE (linuxDemo.isDirectory()) << "DALVUNE_LINUX_DEMO names no folder: " << linuxDemo.getFullPathName();

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dalvune-windows-demo");
    folder.deleteRecursively();

    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (juce::StringArray { DALVUNE_WINDOWS_RENDERER, "--demo", folder.getFullPathName() }));
    const auto report = renderer.readAllProcessOutput();
    ASSERT_EQ (renderer.getExitCode(), 0u) << report;

    EXPECT_EQ (fileNames (folder), fileNames (linuxDemo));
    EXPECT_EQ (modelLines (report), modelLines (linuxDemo.withFileExtension ("txt").loadFileAsString()))
        << "the RT60 and peak figures differ";

    const float tolerance = (float) environment ("DALVUNE_GOLDEN_TOLERANCE").getDoubleValue();

    for (const auto& name : fileNames (linuxDemo))
    {
        const auto ours = folder.getChildFile (name);
        const auto theirs = linuxDemo.getChildFile (name);

        if (name.endsWith (".png"))
        {
            // The plots' captions are drawn with each system's own fonts: the pictures
            // are compared by size only, their curves come from the sound below.
            const auto a = juce::ImageFileFormat::loadFrom (ours);
            const auto b = juce::ImageFileFormat::loadFrom (theirs);
            ASSERT_TRUE (a.isValid() && b.isValid()) << name;
            EXPECT_EQ (a.getBounds(), b.getBounds()) << name;
            continue;
        }

        auto a = openWav (ours);
        auto b = openWav (theirs);
        ASSERT_TRUE (a != nullptr && b != nullptr) << name;
        ASSERT_EQ (a->lengthInSamples, b->lengthInSamples) << name;
        ASSERT_EQ (a->numChannels, b->numChannels) << name;
        EXPECT_EQ (a->sampleRate, b->sampleRate) << name;
        EXPECT_EQ (a->bitsPerSample, b->bitsPerSample) << name;

        const int length = (int) a->lengthInSamples;
        juce::AudioBuffer<float> x ((int) a->numChannels, length), y ((int) b->numChannels, length);
        ASSERT_TRUE (a->read (&x, 0, length, 0, true, true));
        ASSERT_TRUE (b->read (&y, 0, length, 0, true, true));

        float worst = 0.0f;
        for (int c = 0; c < x.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                worst = std::max (worst, std::abs (x.getSample (c, i) - y.getSample (c, i)));

        // One step of the 24-bit files on top of the sound's own tolerance.
        EXPECT_LE (worst, tolerance + 1.0f / 8388608.0f) << name;
        std::cout << name << ": largest difference " << worst << "\n";
    }

    folder.deleteRecursively();
}
} // namespace
