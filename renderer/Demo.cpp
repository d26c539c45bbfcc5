/*
 * Renders a dry demo signal through each listed model and writes the audio, a picture of the decay
 * and a line of figures per model. Each model is rendered twice: once with the demo signal for
 * listening, once with a single impulse whose response is analysed. The decay curves and
 * reverberation times come from the second render, the peak level from the first. The first
 * failure to create or write something ends the run, and files written before it stay.
 */
#include "Demo.h"

#include "DecayAnalysis.h"
#include "DecayPlot.h"
#include "DemoSignal.h"
#include "ParameterTable.h"
#include "Renderer.h"

#include <ostream>

namespace Demo
{
namespace
{
constexpr int modelsToRender[] = { 0, 1, 2, 3, 4 };

// Shared by the signal, the renders, the WAV files and the analysis. The picture title spells out
// 48 kHz as plain text and has to be changed along with it.
constexpr double demoRate = 48000.0;

// One input channel matches the mono impulse that run builds, and two outputs are what its loop
// over left and right reads.
Renderer::Settings settingsFor (int model, bool wetOnly)
{
    Renderer::Settings s;
    s.sampleRate = demoRate;
    s.numInputs = 1;
    s.numOutputs = 2;
    s.maxTailSeconds = 30.0;

    // The impulse response runs long enough for the decay curve to reach the floor.
    if (wetOnly)
    {
        s.tailMode = RenderOptions::TailMode::fixed;
        s.tailSeconds = 12.0;
    }
    s.parameters = { { ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model) },
                     { ParameterTable::stereoOn, 1.0f },
                     { ParameterTable::reverb, 0.6f } };

    // With the dry path left in, the impulse itself would count towards the total energy and push
    // the reverb's part of the curve down from 0 dB.
    if (wetOnly)
        s.parameters.emplace_back (ParameterTable::dryLevel, 0.0f);

    return s;
}

// A reverberation time is absent when the curve never falls far enough to be measured; that shows
// as "n/a" instead of a number.
juce::String describe (const std::optional<double>& seconds)
{
    return seconds ? juce::String (*seconds, 2) + " s" : juce::String ("n/a");
}
} // namespace

juce::Result run (const juce::File& folder, std::ostream& out)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create folder " + folder.getFullPathName());

    const auto dry = DemoSignal::make (demoRate);

    if (auto r = Renderer::writeWav (folder.getChildFile ("demo-dry.wav"), dry, demoRate, false); r.failed())
        return r;

    out << "Rendered " << folder.getChildFile ("demo-dry.wav").getFullPathName() << " (dry, "
        << juce::String (dry.getNumSamples() / demoRate, 1) << " s)\n";

    // The numbers index ParameterTable::modelNames, and the lower-case name becomes part of both
    // file names, so names that differ only in case would overwrite each other's files.
    for (int model : modelsToRender)
    {
        const juce::String name = ParameterTable::modelNames[(size_t) model];
        const auto fileStem = name.toLowerCase();

        const auto rendered = Renderer::renderBuffer (settingsFor (model, false), dry);
        const auto audioFile = folder.getChildFile ("demo-" + fileStem + ".wav");

        if (auto r = Renderer::writeWav (audioFile, rendered, demoRate, false); r.failed())
            return r;

        // One full-scale sample is enough input, since the fixed tail in settingsFor supplies the
        // remaining length.
        juce::AudioBuffer<float> impulse (1, 1);
        impulse.setSample (0, 0, 1.0f);
        const auto response = Renderer::renderBuffer (settingsFor (model, true), impulse);

        std::optional<double> rt60[2];
        std::vector<DecayPlot::Curve> curves;
        const juce::Colour colours[] = { juce::Colour (0xff4fc3f7), juce::Colour (0xffffb74d) };

        for (int c = 0; c < 2; ++c)
        {
            const float* samples = response.getReadPointer (c);
            rt60[c] = DecayAnalysis::reverberationTime (samples, response.getNumSamples(), demoRate);
            curves.push_back ({ juce::String (c == 0 ? "left" : "right") + ", RT60 " + describe (rt60[c]),
                                DecayAnalysis::energyDecayCurveDb (samples, response.getNumSamples()), colours[c] });
        }

        const auto pictureFile = folder.getChildFile ("decay-" + fileStem + ".png");
        const auto picture = DecayPlot::draw (name + ": energy decay of the impulse response (reverb 6.0, stereo, 48 kHz)",
                                              curves, demoRate);

        if (auto r = DecayPlot::writePng (picture, pictureFile); r.failed())
            return r;

        // Takes the louder channel of the audible render: -3.2 and -1.5 dBFS are reported as -1.5.
        const double peak = juce::jmax (DecayAnalysis::peakDb (rendered.getReadPointer (0), rendered.getNumSamples()),
                                        DecayAnalysis::peakDb (rendered.getReadPointer (1), rendered.getNumSamples()));

        out << name.paddedRight (' ', 8) << " RT60 " << describe (rt60[0]) << " / " << describe (rt60[1])
            << "   peak " << juce::String (peak, 1) << " dBFS   " << audioFile.getFileName() << ", "
            << pictureFile.getFileName() << "\n";
    }

    return juce::Result::ok();
}
} // namespace Demo
