// Our plug-in against established open-source reverbs, all loaded through the same
// host (JUCE's LV2 and LADSPA hosting) and run on the same stereo blocks in one run:
// Dragonfly Room, Hall and Plate, Calf Reverb, MVerb, SWH Plate and GVerb (these two
// take a mono input, as they offer), zita-rev1 and Shimmizita (LV2), and Fons
// Adriaensen's zita reverbs (LADSPA), where they are installed (Debian:
// dragonfly-reverb-lv2, calf-plugins, dpf-plugins-lv2, swh-lv2, guitarix-lv2,
// rev-plugins). Each of our models runs with StereoOn off and on. A silent track is
// measured too: every model and every peer after long enough a silence for ours to
// rest, beside our plug-in bypassed. The time is the thread CPU time of the process
// calls. At the end, from the medians of the repetitions, tables give each model's
// cost as a multiple of each of its peers', as a multiple of its floor on this machine
// (ModelOpCounts.h over the rate MachineLimit.h measures in the same run), the silent
// costs as multiples of the bypassed one, and the resident memory and load time of one
// instance of every subject.
//
//   cmake --build build --target dalvune_host_bench && build/bench/dalvune_host_bench

#include <juce_audio_processors/juce_audio_processors.h>

#include "MachineLimit.h"
#include "ModelOpCounts.h"
#include "dsp/Simd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <malloc.h>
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

/** Each model's peers: the first is the one its silent cost is shown beside. */
struct Peers
{
    const char* model;
    std::vector<const char*> peers;
};

const Peers peersOf[] = { { "Room", { "Dragonfly Room", "GVerb (mono in)" } },
                          { "Hall", { "Dragonfly Hall", "zita-rev1", "Calf Reverb" } },
                          { "Plate", { "Dragonfly Plate", "MVerb", "SWH Plate (mono in)" } },
                          { "Spring", { "Calf Reverb" } },
                          { "Shimmer", { "Shimmizita", "Calf Reverb" } } };

std::string cell (double value, int precision, double over = 0.0)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (precision) << value;

    if (over > 0.0)
        text << " (" << std::setprecision (2) << value / over << "x)";

    return text.str();
}

void printRatios (const std::map<std::string, double>& medians, double operationsPerNanosecond)
{
    const auto find = [&medians] (const std::string& name) {
        const auto found = medians.find (name);
        return found != medians.end() ? found->second : 0.0;
    };

    const auto ours = [&find] (const char* model, const char* stereo) {
        return find (std::string ("Dalvune TQ5190 ") + model + stereo);
    };

    std::cout << "\nCost per stereo frame (median ns), ours as a multiple of each peer's\n"
              << std::left << std::setw (10) << "model" << std::setw (24) << "peer" << std::setw (10) << "peer ns"
              << std::setw (18) << "StereoOn off"
              << "StereoOn on\n";

    for (const auto& [model, peers] : peersOf)
    {
        for (const char* peer : peers)
        {
            const double peerCost = find (peer);
            std::cout << std::setw (10) << model << std::setw (24) << peer << std::setw (10) << cell (peerCost, 1)
                      << std::setw (18) << cell (ours (model, " StereoOn off"), 1, peerCost)
                      << cell (ours (model, " StereoOn on"), 1, peerCost) << "\n";
        }
    }

    // The floor: the operations of a frame at the rate this CPU does them, nothing
    // waiting. Its longest serial chain can only make the true floor higher.
    std::cout << "\nCost as a multiple of the throughput floor (" << std::fixed << std::setprecision (1)
              << operationsPerNanosecond << " additions and multiplications per ns, measured; our loops on "
              << Simd::nameOf (Simd::bestPath()) << ")\n"
              << std::left << std::setw (10) << "model" << std::setw (14) << "ops off / on" << std::setw (16) << "floor ns"
              << std::setw (18) << "StereoOn off"
              << "StereoOn on\n";

    for (const auto& count : ModelOpCounts::perFrame)
    {
        const double floorOff = count.stereoOff / operationsPerNanosecond;
        const double floorOn = count.stereoOn / operationsPerNanosecond;
        std::cout << std::setw (10) << count.model
                  << std::setw (14) << (std::to_string (count.stereoOff) + " / " + std::to_string (count.stereoOn))
                  << std::setw (16) << (cell (floorOff, 1) + " / " + cell (floorOn, 1))
                  << std::setw (18) << cell (ours (count.model, " StereoOn off"), 1, floorOff)
                  << cell (ours (count.model, " StereoOn on"), 1, floorOn) << "\n";
    }

    // A silent track: ours rest, the peers run on.

    const double bypassed = find ("Dalvune TQ5190 bypassed");
    std::cout << "\nSilent input, cost per stereo frame (median ns) and as a multiple of Dalvune TQ5190 bypassed ("
              << std::fixed << std::setprecision (2) << bypassed << " ns)\n";

    for (const auto& [model, peers] : peersOf)
    {
        const char* peer = peers.front();
        const double cost = ours (model, " silent");
        std::cout << std::left << std::setw (10) << model << std::setw (18) << cell (cost, 2, bypassed) << std::setw (24) << peer
                  << std::fixed << std::setprecision (1) << find (std::string (peer) + " silent") << "\n";
    }
}
/** The process's resident memory in bytes, from /proc (the benchmark runs on Linux). */
double residentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;

    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            double kilobytes = 0.0;
            status >> kilobytes;
            return kilobytes * 1024.0;
        }

        status.ignore (1 << 16, '\n');
    }

    return 0.0;
}

struct Footprint
{
    double megabytes = 0.0, loadMilliseconds = 0.0;
};

/** What one more instance costs once its code is loaded: the resident memory it adds,
    prepared and run, and the median time of loading and preparing it. */
Footprint footprintOf (const Subject& subject, double rate)
{
    constexpr int instances = 4;
    auto first = load (subject);

    if (first == nullptr)
        return {};

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> loaded;
    std::vector<double> loadTimes;
    juce::MidiBuffer midi;
    // What earlier subjects freed would otherwise be reused without showing (glibc
    // keeps freed memory resident for the next allocations).
    malloc_trim (0);
    const double before = residentBytes();

    for (int i = 0; i < instances; ++i)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        auto instance = load (subject);

        if (instance == nullptr)
            return {};

        instance->enableAllBuses();
        instance->prepareToPlay (rate, blockSize);
        loadTimes.push_back (juce::Time::getMillisecondCounterHiRes() - start);

        // Two seconds of noise: a plug-in that takes its delay memory zeroed has it
        // resident only once the signal reaches it.
        juce::AudioBuffer<float> block (juce::jmax (2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
        juce::Random noise (9);

        for (int b = 0; b < (int) (2.0 * rate) / blockSize; ++b)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int n = 0; n < blockSize; ++n)
                    block.setSample (c, n, 0.25f * (noise.nextFloat() - 0.5f));

            instance->processBlock (block, midi);
        }

        loaded.push_back (std::move (instance));
    }

    std::sort (loadTimes.begin(), loadTimes.end());
    return { (residentBytes() - before) / instances / (1024.0 * 1024.0), loadTimes[(size_t) instances / 2] };
}

struct Measured
{
    std::string name;
    Subject subject;
    double rate;
};

void printFootprints (const std::vector<Measured>& subjects)
{
    std::cout << "\nResident memory added by one instance, prepared, and its load time (median of 4)\n"
              << std::left << std::setw (34) << "subject" << std::setw (10) << "MB"
              << "load ms\n";

    for (const auto& [name, subject, rate] : subjects)
    {
        const auto footprint = footprintOf (subject, rate);
        std::cout << std::setw (34) << name << std::setw (10) << cell (footprint.megabytes, 1) << cell (footprint.loadMilliseconds, 1)
                  << "\n";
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
                              { "MVerb", &lv2, "http://distrho.sf.net/plugins/MVerb" },
                              { "SWH Plate (mono in)", &lv2, "http://plugin.org.uk/swh-plugins/plate" },
                              { "GVerb (mono in)", &lv2, "http://plugin.org.uk/swh-plugins/gverb" },
                              { "zita-rev1", &lv2, "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo" },
                              { "Shimmizita", &lv2, "http://guitarix.sourceforge.net/plugins/gx_shimmizita_#_shimmizita_" },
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
    printRatios (reporter.medians, MachineLimit::operationsPerNanosecond());

    std::vector<Measured> footprints { { "Dalvune TQ5190 at 48 kHz", subjects.front(), sampleRate },
                                       { "Dalvune TQ5190 at 192 kHz", subjects.front(), 192000.0 } };

    for (const auto& peer : peers)
        footprints.push_back ({ peer.name, peer, sampleRate });

    printFootprints (footprints);
    benchmark::Shutdown();
    return 0;
}
