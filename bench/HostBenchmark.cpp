// Our plug-in against established open-source reverbs, all loaded through the same
// host (JUCE's LV2 and LADSPA hosting) and run on the same stereo blocks in one run:
// Dragonfly Room, Hall and Plate (LV2), Calf Reverb (LV2) and Fons Adriaensen's zita
// reverbs (LADSPA), where they are installed (Debian: dragonfly-reverb-lv2,
// calf-plugins, rev-plugins). Each of our models runs with StereoOn off and on. A
// silent track is measured too: every model and every peer after long enough a
// silence for ours to rest, beside our plug-in bypassed. The time is the thread CPU
// time of the process calls; at the end two tables give each model's cost as a
// multiple of its peer's, and the silent costs as multiples of the bypassed one,
// from the medians of the repetitions.
//
//   cmake --build build --target dalvune_host_bench && build/bench/dalvune_host_bench

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct Subject
{
    std::string name;
    juce::AudioPluginFormat* format;
    juce::String identifier;
    int model = -1;        // for our plug-in: the reverb type to select
    int stereoOn = -1;     // for our plug-in: StereoOn off (0) or on (1)
    bool silent = false;   // exactly zero input, after a silence longer than any tail
    bool bypassed = false; // for our plug-in: onBypass off
};

/** Longer than the longest tail our models report at the default settings (the
    shimmer's, under 16 s), so that every model rests before a silent measurement. */
constexpr double silenceBeforeMeasuring = 20.0;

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

    for (auto* parameter : instance->getParameters())
    {
        if (subject.model >= 0 && parameter->getName (100) == "reverbType")
            parameter->setValueNotifyingHost ((float) subject.model * 0.25f);

        if (subject.stereoOn >= 0 && parameter->getName (100) == "stereoOn")
            parameter->setValueNotifyingHost ((float) subject.stereoOn);

        if (subject.bypassed && parameter->getName (100) == "onBypass")
            parameter->setValueNotifyingHost (0.0f);
    }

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

    if (subject.silent)
    {
        for (int i = 0; i < (int) (silenceBeforeMeasuring * sampleRate) / blockSize; ++i)
        {
            block.clear();
            instance->processBlock (block, midi);
        }
    }

    for (auto _ : state)
    {
        // Every silent block is silent input, not the last block's output.
        if (subject.silent)
            block.clear();

        instance->processBlock (block, midi);
        benchmark::ClobberMemory();
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetLabel (subject.name);
    instance->releaseResources();
}
/** The console report, keeping the median cost per frame of every subject. */
class MedianKeeper : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            const auto counter = run.counters.find ("ns_per_frame");

            if (counter != run.counters.end() && (run.aggregate_name == "median" || run.aggregate_name.empty()))
                medians[run.run_name.function_name] = counter->second.value * 1.0e9; // seconds per frame
        }
    }

    std::map<std::string, double> medians;
};

void printRatios (const std::map<std::string, double>& medians)
{
    const std::pair<const char*, const char*> pairs[] = { { "Room", "Dragonfly Room" },
                                                          { "Hall", "Dragonfly Hall" },
                                                          { "Plate", "Dragonfly Plate" },
                                                          { "Spring", "Calf Reverb" },
                                                          { "Shimmer", "Calf Reverb" } };

    std::cout << "\nCost per stereo frame (median ns) and as a multiple of the peer's\n"
              << std::left << std::setw (10) << "model" << std::setw (18) << "StereoOn off" << std::setw (18) << "StereoOn on"
              << std::setw (18) << "peer"
              << "peer ns\n";

    for (auto [model, peer] : pairs)
    {
        const auto find = [&medians] (const std::string& name) {
            const auto found = medians.find (name);
            return found != medians.end() ? found->second : 0.0;
        };

        const double peerCost = find (peer);
        std::cout << std::setw (10) << model;

        for (const char* stereo : { " StereoOn off", " StereoOn on" })
        {
            const double cost = find (std::string ("Dalvune TQ5190 ") + model + stereo);
            std::ostringstream cell;
            cell << std::fixed << std::setprecision (1) << cost;

            if (peerCost > 0.0)
                cell << " (" << std::setprecision (2) << cost / peerCost << "x)";

            std::cout << std::setw (18) << cell.str();
        }

        std::cout << std::setw (18) << peer << std::fixed << std::setprecision (1) << peerCost << "\n";
    }

    // A silent track: ours rest, the peers run on.
    const auto find = [&medians] (const std::string& name) {
        const auto found = medians.find (name);
        return found != medians.end() ? found->second : 0.0;
    };

    const double bypassed = find ("Dalvune TQ5190 bypassed");
    std::cout << "\nSilent input, cost per stereo frame (median ns) and as a multiple of Dalvune TQ5190 bypassed ("
              << std::fixed << std::setprecision (2) << bypassed << " ns)\n";

    for (auto [model, peer] : pairs)
    {
        const double cost = find (std::string ("Dalvune TQ5190 ") + model + " silent");
        std::ostringstream cell;
        cell << std::fixed << std::setprecision (2) << cost;

        if (bypassed > 0.0)
            cell << " (" << std::setprecision (2) << cost / bypassed << "x)";

        std::cout << std::left << std::setw (10) << model << std::setw (18) << cell.str() << std::setw (18) << peer
                  << std::fixed << std::setprecision (1) << find (std::string (peer) + " silent") << "\n";
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    lv2.searchPathsForPlugins (juce::FileSearchPath (DALVUNE_LV2_DIR), true, false);

    std::vector<Subject> subjects;
    const char* models[] = { "Room", "Hall", "Plate", "Spring", "Shimmer" };

    for (int m = 0; m < 5; ++m)
        for (int stereoOn : { 0, 1 })
            subjects.push_back ({ std::string ("Dalvune TQ5190 ") + models[m] + (stereoOn == 1 ? " StereoOn on" : " StereoOn off"),
                                  &lv2, DALVUNE_LV2_URI, m, stereoOn });

    subjects.push_back ({ "Dalvune TQ5190 bypassed", &lv2, DALVUNE_LV2_URI, 0, 0, false, true });

    for (int m = 0; m < 5; ++m)
        subjects.push_back ({ std::string ("Dalvune TQ5190 ") + models[m] + " silent", &lv2, DALVUNE_LV2_URI, m, 0, true });

    const Subject peers[] = { { "Dragonfly Room", &lv2, "urn:dragonfly:room" },
                              { "Dragonfly Hall", &lv2, "https://github.com/michaelwillis/dragonfly-reverb" },
                              { "Dragonfly Plate", &lv2, "urn:dragonfly:plate" },
                              { "Calf Reverb", &lv2, "http://calf.sourceforge.net/plugins/Reverb" },
                              { "zita reverbs (LADSPA)", &ladspa, "/usr/lib/ladspa/zita-reverbs.so" } };

    for (const auto& peer : peers)
    {
        subjects.push_back (peer);
        auto silent = peer;
        silent.name += " silent";
        silent.silent = true;
        subjects.push_back (silent);
    }

    for (const auto& subject : subjects)
        benchmark::RegisterBenchmark (subject.name.c_str(), run, subject)->Unit (benchmark::kMicrosecond);

    benchmark::Initialize (&argc, argv);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printRatios (reporter.medians);
    benchmark::Shutdown();
    return 0;
}
