// Our plug-in against established open-source reverbs, all loaded through the same
// host (JUCE's LV2 and LADSPA hosting) and run on the same stereo blocks in one run:
// Dragonfly Room, Hall and Plate (LV2) and Fons Adriaensen's zita reverbs (LADSPA),
// where they are installed (Debian: dragonfly-reverb-lv2, rev-plugins).
//
//   cmake --build build --target dalvune_host_bench && build/bench/dalvune_host_bench

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <random>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct Subject
{
    std::string name;
    juce::AudioPluginFormat* format;
    juce::String identifier;
    int model = -1; // for our plug-in: the reverb type to select
};

juce::LV2PluginFormat lv2;
juce::LADSPAPluginFormat ladspa;

std::unique_ptr<juce::AudioPluginInstance> load (const Subject& subject)
{
    juce::OwnedArray<juce::PluginDescription> types;
    subject.format->findAllTypesForFile (types, subject.identifier);

    for (auto* type : types)
    {
        juce::String error;

        if (auto instance = subject.format->createInstanceFromDescription (*type, sampleRate, blockSize, error))
            return instance;
    }

    return {};
}

void run (benchmark::State& state, Subject subject)
{
    auto instance = load (subject);

    if (instance == nullptr)
    {
        state.SkipWithError ("not installed");
        return;
    }

    if (subject.model >= 0)
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (100) == "reverbType")
                parameter->setValueNotifyingHost ((float) subject.model * 0.25f);

    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
    std::mt19937 generator (9);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::MidiBuffer midi;

    for (int i = 0; i < 200; ++i)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int s = 0; s < blockSize; ++s)
                block.setSample (c, s, noise (generator));

        instance->processBlock (block, midi);
    }

    for (auto _ : state)
    {
        instance->processBlock (block, midi);
        benchmark::ClobberMemory();
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel (subject.name);
    instance->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    lv2.searchPathsForPlugins (juce::FileSearchPath (DALVUNE_LV2_DIR), true, false);

    std::vector<Subject> subjects;
    const char* models[] = { "Room", "Hall", "Plate", "Spring", "Shimmer" };

    for (int m = 0; m < 5; ++m)
        subjects.push_back ({ std::string ("Dalvune TQ5190 ") + models[m], &lv2, DALVUNE_LV2_URI, m });

    subjects.push_back ({ "Dragonfly Room", &lv2, "urn:dragonfly:room", -1 });
    subjects.push_back ({ "Dragonfly Hall", &lv2, "https://github.com/michaelwillis/dragonfly-reverb", -1 });
    subjects.push_back ({ "Dragonfly Plate", &lv2, "urn:dragonfly:plate", -1 });
    subjects.push_back ({ "zita reverbs (LADSPA)", &ladspa, "/usr/lib/ladspa/zita-reverbs.so", -1 });

    for (const auto& subject : subjects)
        benchmark::RegisterBenchmark (subject.name.c_str(), run, subject)->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
