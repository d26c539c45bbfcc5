// The VST2 through the small host of Vst2Plugin.h: parameters with setParameter,
// programs with effSetProgram and the state with effGetChunk and effSetChunk, all from
// the host's message thread, and the audio in processReplacing.

#include "HostedPlugin.h"
#include "PluginsUnderTest.h"
#include "Vst2Plugin.h"

#include <cstring>

namespace
{
class HostedVst2 : public HostedPlugin
{
public:
    HostedVst2 (double sampleRate, int maxBlockSize) : plugin (path())
    {
        if (plugin.effect == nullptr)
        {
            error = "the VST2 would not load: " + hosttest::loadError();
            return;
        }

        plugin.dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        plugin.dispatch (effSetBlockSize, 0, maxBlockSize);
    }

    ~HostedVst2() override
    {
        if (active && plugin.effect != nullptr)
            plugin.dispatch (effMainsChanged, 0, 0);
    }

    void activate() override
    {
        if (! error.empty())
            return;

        plugin.dispatch (effMainsChanged, 0, 1);
        active = true;
    }

    void apply (const ControlScenarios::Control& control) override
    {
        using Kind = ControlScenarios::Control::Kind;

        if (control.kind == Kind::parameter)
            plugin.effect->setParameter (plugin.effect, control.index, control.value);
        else if (control.kind == Kind::program)
            plugin.dispatch (effSetProgram, 0, control.index);
    }

    // VST2 has no way to send a change with audio: every one was made by its own call.
    int changesForNextCall() const noexcept override { return 0; }

    CallCounts process (const float* const* inputs, float* const* outputs, int numSamples) override
    {
        auto* effect = plugin.effect;
        auto** in = const_cast<float**> (inputs);
        return countCall ([&] { effect->processReplacing (effect, in, const_cast<float**> (outputs), numSamples); });
    }

    // The bank chunk (index 0), as hosts save a session.
    std::vector<char> saveState (CallCounts& counted) override
    {
        void* chunk = nullptr;
        t_fstPtrInt size = 0;
        counted += countCall ([&] { size = plugin.dispatch (effGetChunk, 0, 0, &chunk); });
        const auto* bytes = static_cast<const char*> (chunk);
        return bytes != nullptr && size > 0 ? std::vector<char> (bytes, bytes + size) : std::vector<char> {};
    }

    void loadState (const std::vector<char>& state, CallCounts& counted) override
    {
        auto copy = state;
        counted += countCall ([&] { plugin.dispatch (effSetChunk, 0, (t_fstPtrInt) copy.size(), copy.data()); });
    }

private:
    // The library stays loaded between instances, as a host keeps a scanned plug-in.
    static const std::string& path()
    {
        static const std::string vst2 = hosttest::vst2Path();
        [[maybe_unused]] static void* const kept = hosttest::openLibrary (vst2);
        return vst2;
    }

    hosttest::Vst2Plugin plugin;
    bool active = false;
};
} // namespace

std::unique_ptr<HostedPlugin> loadVst2Plugin (double sampleRate, int maxBlockSize)
{
    return std::make_unique<HostedVst2> (sampleRate, maxBlockSize);
}
