// The CLAP through the small host of ClapHost.h. Parameter changes travel as CLAP
// events with the next process call, each at a sample of its own inside the block, so
// that the plug-in splits the block there; the host's main thread sends the state
// through clap.state. CLAP has no programs (the state carries them).

#include "ClapHost.h"
#include "HostedPlugin.h"
#include "PluginsUnderTest.h"

#include <ParameterTable.h>

#include <juce_core/juce_core.h>

namespace
{
constexpr const char* pluginId = "com.ostrel.DalvuneTQ5190";

/** The parameter's CLAP id, the VST3's: JUCE's hash of its id without the sign bit. */
clap_id clapIdFor (int index)
{
    return (clap_id) juce::String (ParameterTable::entries[(size_t) index].id).hashCode() & 0x7fffffffu;
}

/** The CLAP value of a 0..1 value: the model selector counts its models from 0. */
double clapValueFor (int index, float value)
{
    const int steps = ParameterTable::numSteps (index);
    return (double) value * (steps > 1 ? steps - 1 : 1);
}

class HostedClap : public HostedPlugin
{
public:
    HostedClap (double rate, int maxBlock) : sampleRate (rate), maxBlockSize (maxBlock), instance (library(), pluginId)
    {
        if (! instance.error.empty())
            error = "the CLAP would not load: " + instance.error;
    }

    void activate() override
    {
        if (error.empty() && ! instance.activate (sampleRate, 1, (uint32_t) maxBlockSize))
            error = "clap_plugin.activate failed";
    }

    void apply (const ControlScenarios::Control& control) override
    {
        if (control.kind != ControlScenarios::Control::Kind::parameter || ! ParameterTable::isValidIndex (control.index))
            return;

        // Spread over the block: every change splits the call at a sample of its own.
        const auto at = (uint32_t) ((pending.empty() ? 0 : 1 + 13 * held) % (uint32_t) maxBlockSize);
        pending.add (at, clapIdFor (control.index), clapValueFor (control.index, control.value));
        ++held;
    }

    int changesForNextCall() const noexcept override { return (int) held; }

    CallCounts process (const float* const* inputs, float* const* outputs, int numSamples) override
    {
        const auto* events = pending.list();
        auto counts = countCall ([&] { instance.process (inputs, 2, outputs, 2, (uint32_t) numSamples, events, &toHost); });
        pending.clear();
        toHost.events.clear();
        held = 0;
        return counts;
    }

    std::vector<char> saveState (CallCounts& counted) override
    {
        std::vector<char> state;
        counted += countCall ([&] { state = instance.saveState(); });
        return state;
    }

    void loadState (const std::vector<char>& state, CallCounts& counted) override
    {
        counted += countCall ([&] { instance.loadState (state); });
    }

private:
    // Loaded once, as a host keeps a scanned plug-in.
    static claptest::Library& library()
    {
        static claptest::Library loaded (hosttest::clapPath());
        return loaded;
    }

    double sampleRate;
    int maxBlockSize;
    claptest::Instance instance;
    claptest::InputEvents pending;
    claptest::OutputEvents toHost;
    uint32_t held = 0;
};
} // namespace

std::unique_ptr<HostedPlugin> loadClapPlugin (double sampleRate, int maxBlockSize)
{
    return std::make_unique<HostedClap> (sampleRate, maxBlockSize);
}
