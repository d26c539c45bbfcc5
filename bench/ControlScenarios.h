#pragma once

// The control scenarios of ControlTable.h played to the processor class, with the loop
// that replays them. The caller wraps every processBlock call (timing it, counting
// locks or allocations), so all tools replay exactly the same sequence; the controls
// reach the processor through its public API only, as the editor and a host's calls
// reach it.

#include "AudioEngine.h"
#include "ControlTable.h"
#include "DalvuneTQ5190AudioProcessor.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ControlScenarios
{
using Processor = DalvuneTQ5190AudioProcessor;

/** The state a session's own instance saves. */
inline juce::MemoryBlock savedState (const Session& session)
{
    auto source = std::make_unique<Processor>();
    source->setCurrentProgram (session.program);

    for (int i = 0; i < ParameterTable::count; ++i)
        source->setParameter (i, session.values[(size_t) i]);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    return state;
}

//==============================================================================
/** Builds, prepares and plays one processor through a scenario, stereo in and out,
    on white noise at -12 dBFS RMS. The caller's block function makes every
    processBlock call of the run; actions, the input copy and the wait for a model
    switch happen outside it. */
class Runner
{
public:
    static constexpr int defaultEvents = 40;

    Runner (const Scenario& scenarioToRun, double rate, int samplesPerBlock, int events = defaultEvents)
        : scenario (scenarioToRun), sampleRate (rate), blockSize (samplesPerBlock), numEvents (events),
          buffer (2, samplesPerBlock), processor (std::make_unique<Processor>())
    {
        noise = replayNoise (noiseLength);

        for (const auto* control : everyControl (scenario))
            if (control->kind == Control::Kind::session && savedStates.count (control->session.get()) == 0)
                savedStates[control->session.get()] = savedState (*control->session);

        apply (scenario.setUp);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~Runner() { processor->releaseResources(); }

    Processor& getProcessor() noexcept { return *processor; }

    /** Blocks that run() hands to the block function, so that a caller can size its
        records beforehand. */
    int getNumBlocks() const
    {
        int total = 0;

        for (int e = 0; e < numEvents; ++e)
            for (const auto& step : eventAt (scenario, e))
                total += blocksFor (step);

        return total;
    }

    /** Plays noise long enough to fill every delay memory, without the block function. */
    void warmUp (double seconds = 1.0)
    {
        juce::MidiBuffer midi;
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            fillInput();
            processor->processBlock (buffer, midi);
        }
    }

    /** blockFunction (Processor&, juce::AudioBuffer<float>&, juce::MidiBuffer&, const BlockInfo&)
        must call processBlock once with the buffers it is given. */
    template <typename BlockFunction>
    void run (BlockFunction&& blockFunction)
    {
        juce::MidiBuffer midi;
        BlockInfo info;
        incompleteSwitches = 0;

        for (info.event = 0; info.event < numEvents; ++info.event)
        {
            for (const auto& step : eventAt (scenario, info.event))
            {
                if (! step.action.empty())
                {
                    apply (step.action);
                    info.sinceAction = 0;
                }

                const int blocks = blocksFor (step);

                for (int b = 0; b < blocks; ++b)
                {
                    if (step.silent)
                        buffer.clear();
                    else
                        fillInput();

                    blockFunction (*processor, buffer, midi, info);
                    ++info.index;

                    if (info.sinceAction >= 0)
                        ++info.sinceAction;

                    // The message thread's turn: it sends what the audio thread counted.
                    if (b == 0)
                        processor->timerCallback();
                }

                if (step.changesReverbType && ! switchCompleted())
                    ++incompleteSwitches;
            }
        }
    }

    /** Steps of the last run() that changed the reverb type of an engaged processor and
        ended without the new model playing alone: a sign that the run did not exercise
        the switch it was meant to. */
    int getIncompleteSwitches() const noexcept { return incompleteSwitches; }

private:
    static constexpr int noiseLength = 1 << 16;

    int blocksFor (const Step& step) const
    {
        return ControlScenarios::blocksFor (step, sampleRate, blockSize, processor->getEngine().getRampLength());
    }

    void apply (const Action& action)
    {
        for (const auto& control : action)
        {
            switch (control.kind)
            {
                case Control::Kind::parameter: processor->setParameter (control.index, control.value); break;
                case Control::Kind::program: processor->setCurrentProgram (control.index); break;
                case Control::Kind::channel: processor->selectChannel (control.index); break;
                case Control::Kind::copyChannel: processor->copyChannel (control.index, control.target); break;
                case Control::Kind::session:
                {
                    const auto& state = savedStates.at (control.session.get());
                    processor->setStateInformation (state.getData(), (int) state.getSize());
                    break;
                }
            }
        }
    }

    bool switchCompleted() const
    {
        // A bypassed processor stops its models once the fade is out, a crossfade included.
        if (processor->getLiveValue (ParameterTable::onBypass) <= 0.0f)
            return true;

        return ! processor->getEngine().isCrossfading()
            && processor->getEngine().getActiveModel() == ParameterTable::modelIndexFor (processor->getLiveValue (ParameterTable::reverbType));
    }

    void fillInput() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto& source = noise[(size_t) c];

            for (int i = 0; i < blockSize; ++i)
                out[i] = source[(size_t) ((noiseCursor + i) & (noiseLength - 1))];
        }

        noiseCursor = (noiseCursor + blockSize) & (noiseLength - 1);
    }

    const Scenario& scenario;
    const double sampleRate;
    const int blockSize;
    const int numEvents;

    std::array<std::vector<float>, 2> noise;
    int noiseCursor = 0;
    juce::AudioBuffer<float> buffer;
    std::unique_ptr<Processor> processor;
    std::map<const Session*, juce::MemoryBlock> savedStates;
    int incompleteSwitches = 0;
};
} // namespace ControlScenarios
