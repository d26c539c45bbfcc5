// Cost of the processor's processBlock per model, rate and channel mode, next to a
// baseline measured in the same run: JUCE's juce::Reverb (Freeverb) on the same blocks.
//
//   cmake --build build --target dalvune_bench && build/bench/dalvune_bench

#include "DalvuneTQ5190AudioProcessor.h"
#include "dsp/Simd.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <random>

namespace
{
constexpr int blockSize = 512;

// The values travel as plain integer benchmark arguments and come back through a cast, and they
// also index modeNames, so the order here and the order of the names must change together.
enum Mode
{
    stereoOn,
    stereoOff,
    mono
};

const char* modeNames[] = { "stereo on", "stereo off", "mono" };

// The seed is fixed, so each call returns the same noise and runs stay comparable. Channels are
// filled one after the other, which makes the mono block equal to the first channel of the stereo
// one.
juce::AudioBuffer<float> noiseBlock (int numChannels)
{
    std::mt19937 generator (9);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    juce::AudioBuffer<float> block (numChannels, blockSize);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, noise (generator));

    return block;
}

// Call after the timed loop, once iterations() has its final count. kIsRate divides by the
// measured time and kInvert takes the reciprocal, so ns_per_frame is stored in seconds: 1000
// iterations are 512000 frames, and over 0.0512 s that gives 1e-7, printed later as 100 ns. At
// 48000 Hz the same run is 10.67 s of audio, about 208x realtime.
void setCounters (benchmark::State& state, double sampleRate)
{
    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

std::unique_ptr<DalvuneTQ5190AudioProcessor> makeProcessor (int model, double rate, Mode mode, bool bypassed)
{
    auto p = std::make_unique<DalvuneTQ5190AudioProcessor>();
    const int channels = mode == mono ? 1 : 2;

    // The layout and the parameters are set before prepareToPlay, so the processor is prepared
    // with the configuration that gets measured.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    p->setBusesLayout (layout);

    p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
    p->setParameter (ParameterTable::stereoOn, mode == stereoOn ? 1.0f : 0.0f);
    // The parameter is 1 while the effect runs and 0 when bypassed, hence the inverted choice.
    p->setParameter (ParameterTable::onBypass, bypassed ? 0.0f : 1.0f);
    p->prepareToPlay (rate, blockSize);
    return p;
}

void modelBenchmark (benchmark::State& state)
{
    const int model = (int) state.range (0);
    const double rate = (double) state.range (1);
    const auto mode = (Mode) state.range (2);

    auto p = makeProcessor (model, rate, mode, false);
    auto block = noiseBlock (mode == mono ? 1 : 2);
    juce::MidiBuffer midi;

    // 200 blocks are 102400 frames, about 2.3 s at 44100 Hz and 1.07 s at 96000 Hz, all outside
    // the timed loop.
    for (int i = 0; i < 200; ++i) // fill the delay memories first
        p->processBlock (block, midi);

    for (auto _ : state)
    {
        p->processBlock (block, midi);
        // Makes the compiler assume memory is observed here, so the writes to the block can't be
        // optimised away.
        benchmark::ClobberMemory();
    }

    setCounters (state, rate);
    state.SetLabel (juce::String (ParameterTable::modelNames[(size_t) model]).toStdString() + ", " + modeNames[mode]);
}

void bypassedBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    auto p = makeProcessor (0, rate, stereoOn, true);
    auto block = noiseBlock (2);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        p->processBlock (block, midi);
        benchmark::ClobberMemory();
    }

    setCounters (state, rate);
    state.SetLabel ("bypassed and faded");
}

// Supplies the denominator of the final table. The reverb keeps its default parameters; only the
// rate is set.
void freeverbBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    auto block = noiseBlock (2);

    for (auto _ : state)
    {
        reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
    }

    setCounters (state, rate);
    state.SetLabel ("juce::Reverb (Freeverb), stereo");
}

// Argument order is a contract: modelBenchmark reads model, rate and mode by position, and rateOf
// finds the rate by its place in the resulting name.
void registerAll()
{
    for (int rate : { 44100, 48000, 96000 })
    {
        benchmark::RegisterBenchmark ("Freeverb", freeverbBenchmark)->Arg (rate);

        for (int model = 0; model < ParameterTable::numModels; ++model)
            for (int mode : { stereoOn, stereoOff, mono })
                benchmark::RegisterBenchmark ("Model", modelBenchmark)->Args ({ model, rate, mode });

        benchmark::RegisterBenchmark ("Bypassed", bypassedBenchmark)->Arg (rate);
    }
}

/** Collects the runs, then prints each against the Freeverb baseline of its rate. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Counters are looked up with at(), which throws on a missing name, so each benchmark
    // registered here has to call setCounters.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With repetitions only the medians are compared.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median")
                collected.push_back ({ run.run_name.str(), run.report_label, run.counters.at ("ns_per_frame").value,
                                       run.counters.at ("x_realtime").value });
    }

    // Runs after the last benchmark. Baselines are gathered in a first pass, so the table doesn't
    // depend on the order of the runs; Freeverb's own rows come out as 1.00x.
    void Finalize() override
    {
        ConsoleReporter::Finalize();

        std::map<std::string, double> baseline; // by rate
        for (const auto& r : collected)
            if (r.name.rfind ("Freeverb", 0) == 0)
                baseline[rateOf (r.name)] = r.nsPerFrame;

        std::cout << "\nCost per stereo frame against juce::Reverb (Freeverb) at the same rate, this run:\n";

        for (const auto& r : collected)
        {
            const auto rate = rateOf (r.name);
            std::cout << "  " << juce::String (rate).paddedRight (' ', 7) << juce::String (r.label).paddedRight (' ', 36)
                      << juce::String (r.nsPerFrame * 1.0e9, 1).paddedLeft (' ', 8) << " ns/frame  "
                      << juce::String (juce::roundToInt (r.realtime)).paddedLeft (' ', 6) << "x realtime  "
                      << juce::String (r.nsPerFrame / baseline[rate], 2) << "x Freeverb\n";
        }
    }

private:
    struct Result
    {
        std::string name, label;
        // nsPerFrame holds seconds per frame; Finalize multiplies by 1e9 for display, while the
        // ratio needs no scaling.
        double nsPerFrame, realtime;
    };

    static std::string rateOf (const std::string& name)
    {
        // The rate is the last numeric argument of every benchmark here except the models,
        // whose arguments are model/rate/mode.
        juce::StringArray parts = juce::StringArray::fromTokens (juce::String (name), "/", "");
        // "Model/2/48000/1" has four parts and yields parts[2]; "Freeverb/48000" has two and
        // yields the last. A benchmark option that appends its own part to the name would upset
        // this choice.
        return (parts.size() >= 4 ? parts[2] : parts[parts.size() - 1]).toStdString();
    }

    std::vector<Result> collected;
};
} // namespace

int main (int argc, char** argv)
{
    // Keeps JUCE initialised until main returns, so it must come before any processor is created.
    juce::ScopedJuceInitialiser_GUI juce;
    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::AddCustomContext ("vector path", Simd::nameOf (Simd::bestPath()));

    RatioReporter reporter;
    // Needs the registrations and the parsed flags from above; it drives the reporter's ReportRuns
    // and then Finalize.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
