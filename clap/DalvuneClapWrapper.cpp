// The CLAP face of the plug-in: clap-juce-extensions' wrapper (a copy mended at
// configure time, cmake/Clap.cmake) with its wrapper class replaced, function by
// function, wherever the plug-in must behave as its VST3 does. From the extension: the
// entry, the factory and the descriptor, the editor's embedding (X11, Win32), its
// scaling and resizing, the message loop run from the host's timer, the latency, the
// tail and the state save. Our own, below: the parameters with the host's bypass, the
// audio call with every event on its own sample, the audio ports and their
// configurations, the state load that refuses what is no state of ours, and the
// values and gestures sent back to the host.

#include <clap-juce-wrapper.cpp>

#include "DalvuneTQ5190AudioProcessor.h"
#include "DalvuneTQ5190AudioProcessorEditor.h"
#include "ParameterTable.h"
#include "PatchDocument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
// The host's bypass goes by the id and the name JUCE's VST3 wrapper gives the bypass
// parameter it adds ('byps'), so that a session's bypass means the same in both.
constexpr clap_id hostBypassId = 0x62797073;
constexpr int hostBypassIndex = ParameterTable::count;
constexpr uint32_t numClapParameters = ParameterTable::count + 1;

// The audio ports: one main input and one main output, in place.
constexpr clap_id inputPortId = 0;
constexpr clap_id outputPortId = 1;

/** A layout the plug-in plays (the processor's isBusesLayoutSupported), offered to
    hosts as an audio-ports configuration. The ids are stored by hosts: never change
    them. */
struct PortConfiguration
{
    clap_id id;
    const char* name;
    int inputs, outputs;
};

constexpr std::array<PortConfiguration, 3> portConfigurations { {
    { 0, "Stereo", 2, 2 },
    { 1, "Mono to stereo", 1, 2 },
    { 2, "Mono", 1, 1 },
} };

const char* portTypeFor (int channels) { return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO; }

juce::AudioChannelSet channelSetFor (int channels) { return juce::AudioChannelSet::canonicalChannelSet (channels); }

/** Copies text into a CLAP string field, always ended. */
void copyText (char* destination, const juce::String& text, uint32_t size)
{
    if (size > 0)
        text.copyToUTF8 (destination, size);
}
} // namespace

/** The plug-in's CLAP wrapper. Threads are as CLAP names them: the audio calls (process,
    a flush while active) touch atomics and the host's event lists only; everything
    else runs on the host's main thread, which is JUCE's message thread here (the
    factory made JUCE's message manager there). */
class DalvuneClapWrapper final : public ClapJuceWrapper
{
public:
    DalvuneClapWrapper (const clap_host* host, juce::AudioProcessor* processorToWrap)
        : ClapJuceWrapper (host, processorToWrap),
          ours (dynamic_cast<DalvuneTQ5190AudioProcessor*> (processorToWrap))
    {
        const auto& all = processor->getParameters();

        for (int i = 0; i < ParameterTable::count; ++i)
        {
            parameters[(size_t) i] = all[i];
            ids[(size_t) i] = clapIdFor (i);
        }

        ids[(size_t) hostBypassIndex] = hostBypassId;
    }

    /** The id a parameter goes by in the VST3 as well: JUCE's hash of its stable
        id, without the sign bit (JUCE_USE_STUDIO_ONE_COMPATIBLE_PARAMETERS). */
    static clap_id clapIdFor (int index)
    {
        return (clap_id) juce::String (ParameterTable::entries[(size_t) index].id).hashCode() & 0x7fffffffu;
    }

    //==============================================================================
    // Activation: the layout the host chose is the one the audio call expects.

    bool activate (double sampleRate, uint32_t minFrameCount, uint32_t maxFrameCount) noexcept override
    {
        numInputs = processor->getTotalNumInputChannels();
        numOutputs = processor->getTotalNumOutputChannels();
        return ClapJuceWrapper::activate (sampleRate, minFrameCount, maxFrameCount);
    }

    void deactivate() noexcept override
    {
        ClapJuceWrapper::deactivate();
        processor->releaseResources();
    }

    //==============================================================================
    // Parameters: the seven of the parameter table, on the ranges of their steps, and
    // the host's bypass.

    bool implementsParams() const noexcept override { return true; }
    uint32_t paramsCount() const noexcept override { return numClapParameters; }

    bool isValidParamId (clap_id id) const noexcept override { return indexOf (id) >= 0; }

    int32_t getParamIndexForParamId (clap_id id) const noexcept override { return indexOf (id); }

    bool paramsInfo (uint32_t paramIndex, clap_param_info* info) const noexcept override
    {
        if (paramIndex >= numClapParameters)
            return false;

        const int index = (int) paramIndex;
        *info = {};
        info->id = ids[(size_t) index];
        info->cookie = nullptr;
        info->min_value = 0.0;
        info->flags = CLAP_PARAM_IS_AUTOMATABLE;

        if (index == hostBypassIndex)
        {
            info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
            info->max_value = 1.0;
            info->default_value = 0.0;
            copyText (info->name, hostBypass.getName (CLAP_NAME_SIZE), CLAP_NAME_SIZE);
            return true;
        }

        // The switches and the model selector are stepped, on whole numbers from 0 as
        // the VST3's step counts have them; the selector is a list of its five names.
        if (ParameterTable::numSteps (index) > 0)
            info->flags |= CLAP_PARAM_IS_STEPPED;

        if (index == ParameterTable::reverbType)
            info->flags |= CLAP_PARAM_IS_ENUM;

        info->max_value = scaleOf (index);
        info->default_value = ParameterTable::defaultValue (index) * scaleOf (index);
        copyText (info->name, parameters[(size_t) index]->getName (CLAP_NAME_SIZE), CLAP_NAME_SIZE);
        return true;
    }

    bool paramsValue (clap_id id, double* value) noexcept override
    {
        const int index = indexOf (id);

        if (index < 0)
            return false;

        // As the host wrote it: the processor keeps a written value (clamped), not its step.
        *value = (double) parameterAt (index).getValue() * scaleOf (index);
        return true;
    }

    bool paramsValueToText (clap_id id, double value, char* display, uint32_t size) noexcept override
    {
        const int index = indexOf (id);

        if (index < 0 || display == nullptr)
            return false;

        copyText (display, parameterAt (index).getText (toUnit (index, value), (int) size), size);
        return true;
    }

    bool paramsTextToValue (clap_id id, const char* display, double* value) noexcept override
    {
        const int index = indexOf (id);

        if (index < 0 || display == nullptr)
            return false;

        *value = (double) parameterAt (index).getValueForText (juce::String::fromUTF8 (display)) * scaleOf (index);
        return true;
    }

    void paramsFlush (const clap_input_events* in, const clap_output_events* out) noexcept override
    {
        if (in != nullptr)
            for (uint32_t i = 0, n = in->size (in); i < n; ++i)
                apply (in->get (in, i));

        if (out != nullptr)
            sendChangesToHost (*out);
    }

    //==============================================================================
    // The audio call. The block is split at each event's sample and each event takes
    // effect from its own sample on, as the renderer's --at does: the processor's
    // output does not depend on where blocks end, so the output is the renderer's,
    // bit for bit, and a new reverb type switches models 50 ms of audio after its
    // sample. No allocation, no lock, no listener.

    clap_process_status process (const clap_process* p) noexcept override
    {
        if (p->out_events != nullptr)
            sendChangesToHost (*p->out_events);

        const auto* in = p->in_events;
        const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
        const uint32_t frames = p->frames_count;
        const bool buffersFit = fitsTheLayout (*p);
        uint32_t next = 0;

        for (uint32_t start = 0; start < frames;)
        {
            for (; next < numEvents; ++next)
            {
                const auto* event = in->get (in, next);

                if (event->time > start)
                    break;

                apply (event);
            }

            const uint32_t end = next < numEvents ? std::min (frames, in->get (in, next)->time) : frames;

            if (buffersFit)
                render (*p, start, end - start);

            start = end;
        }

        // Events the host placed past the block still count, after it.
        for (; next < numEvents; ++next)
            apply (in->get (in, next));

        return buffersFit ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    }

    //==============================================================================
    // Audio ports: the layouts the processor plays, as configurations the host
    // chooses among (audio-ports-config) or asks for (configurable-audio-ports).

    bool implementsAudioPorts() const noexcept override { return true; }
    uint32_t audioPortsCount (bool) const noexcept override { return 1; }

    bool audioPortsInfo (uint32_t index, bool isInput, clap_audio_port_info* info) const noexcept override
    {
        if (index != 0)
            return false;

        const int channels = processor->getChannelCountOfBus (isInput, 0);
        *info = {};
        info->id = isInput ? inputPortId : outputPortId;
        copyText (info->name, processor->getBus (isInput, 0)->getName(), CLAP_NAME_SIZE);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = (uint32_t) channels;
        info->port_type = portTypeFor (channels);
        info->in_place_pair = isInput ? outputPortId : inputPortId;
        return true;
    }

    bool implementsAudioPortsConfig() const noexcept override { return true; }
    uint32_t audioPortsConfigCount() const noexcept override { return (uint32_t) portConfigurations.size(); }

    bool audioPortsGetConfig (uint32_t index, clap_audio_ports_config* config) const noexcept override
    {
        if (index >= portConfigurations.size())
            return false;

        const auto& chosen = portConfigurations[index];
        *config = {};
        config->id = chosen.id;
        copyText (config->name, chosen.name, CLAP_NAME_SIZE);
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = (uint32_t) chosen.inputs;
        config->main_input_port_type = portTypeFor (chosen.inputs);
        config->has_main_output = true;
        config->main_output_channel_count = (uint32_t) chosen.outputs;
        config->main_output_port_type = portTypeFor (chosen.outputs);
        return true;
    }

    bool audioPortsSetConfig (clap_id configId) noexcept override
    {
        for (const auto& configuration : portConfigurations)
            if (configuration.id == configId)
                return setLayout (configuration.inputs, configuration.outputs);

        return false;
    }

    bool implementsConfigurableAudioPorts() const noexcept override { return true; }

    bool configurableAudioPortsCanApplyConfiguration (const clap_audio_port_configuration_request* requests,
                                                      uint32_t count) const noexcept override
    {
        int inputs = 0, outputs = 0;
        return layoutFor (requests, count, inputs, outputs);
    }

    bool configurableAudioPortsApplyConfiguration (const clap_audio_port_configuration_request* requests,
                                                   uint32_t count) noexcept override
    {
        int inputs = 0, outputs = 0;
        return layoutFor (requests, count, inputs, outputs) && setLayout (inputs, outputs);
    }

    //==============================================================================
    // State: the processor's own document, as the VST3 carries it inside its chunk.

    bool stateSave (const clap_ostream* stream) noexcept override
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        const auto* bytes = static_cast<const char*> (state.getData());

        for (size_t written = 0; written < state.getSize();)
        {
            const auto step = stream->write (stream, bytes + written, (uint64_t) (state.getSize() - written));

            // A stream that takes nothing would take nothing for ever.
            if (step <= 0)
                return false;

            written += (size_t) step;
        }

        return true;
    }

    bool stateLoad (const clap_istream* stream) noexcept override
    {
        if (ours == nullptr)
            return false;

        // One byte more than the largest document read, so that a larger one shows.
        constexpr int64_t limit = PatchDocument::maxDocumentBytes + 9 + 1;
        juce::MemoryBlock state;
        char block[4096];

        for (;;)
        {
            const auto step = stream->read (stream, block, sizeof (block));

            if (step < 0)
                return false;

            if (step == 0)
                break;

            state.append (block, (size_t) std::min<int64_t> (step, (int64_t) sizeof (block)));

            if ((int64_t) state.getSize() >= limit)
                return false;
        }

        bool loaded = false;

        {
            // The processor tells its listeners every value it read; the host asks for
            // them itself after a load, and takes no value events for it.
            const juce::ScopedValueSetter<bool> quiet (loadingState, true);
            loaded = ours->loadHostState (state.getData(), (int) state.getSize());
        }

        if (loaded && _host.canUseParams())
            _host.paramsRescan (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

        return loaded;
    }

    //==============================================================================
    // What the plug-in tells the host: an edit in the editor (values inside gestures),
    // and a change of program, A/B channel or preset, which changes the state.

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        if (loadingState || ! ParameterTable::isValidIndex (index))
            return;

        toHost.push ({ CLAP_EVENT_PARAM_VALUE, ids[(size_t) index], (double) newValue * scaleOf (index) });
        requestFlush();
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (ParameterTable::isValidIndex (index))
        {
            toHost.push ({ CLAP_EVENT_PARAM_GESTURE_BEGIN, ids[(size_t) index], 0.0 });
            requestFlush();
        }
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (ParameterTable::isValidIndex (index))
        {
            toHost.push ({ CLAP_EVENT_PARAM_GESTURE_END, ids[(size_t) index], 0.0 });
            requestFlush();
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
    {
        // The latency never changes (it is 0): unlike the extension, no restart.
        runOnMainThread ([this] {
            if (isBeingDestroyed())
                return;

            if (_host.canUseParams())
                _host.paramsRescan (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

            if (_host.canUseState())
                _host.stateMarkDirty();
        });
    }

    //==============================================================================
    // The editor: the extension's, with a hide and a show that mean it, and the
    // resize hints of the editor's fixed aspect ratio.

    bool guiShow() noexcept override
    {
        if (editorWrapper == nullptr || editorWrapper->editor == nullptr || ! guiParentAttached)
            return false;

        editorWrapper->setVisible (true);
        return true;
    }

    bool guiHide() noexcept override
    {
        if (editorWrapper == nullptr)
            return false;

        editorWrapper->setVisible (false);
        return true;
    }

    bool guiGetResizeHints (clap_gui_resize_hints_t* hints) noexcept override
    {
        if (editorWrapper == nullptr || editorWrapper->editor == nullptr || ! editorWrapper->editor->isResizable())
            return false;

        hints->can_resize_horizontally = true;
        hints->can_resize_vertically = true;
        hints->preserve_aspect_ratio = true;
        hints->aspect_ratio_width = (uint32_t) DalvuneTQ5190AudioProcessorEditor::designedWidth;
        hints->aspect_ratio_height = (uint32_t) DalvuneTQ5190AudioProcessorEditor::designedHeight;
        return true;
    }

private:
    /** A value or a gesture for the host, queued on the message thread and sent with
        the next audio call or flush. */
    struct ToHost
    {
        uint16_t type = 0;
        clap_id id = CLAP_INVALID_ID;
        double value = 0.0;
    };

    int indexOf (clap_id id) const noexcept
    {
        for (int i = 0; i < (int) numClapParameters; ++i)
            if (ids[(size_t) i] == id)
                return i;

        return -1;
    }

    /** A parameter's CLAP value over the processor's 0..1: its last step, or 1. */
    static double scaleOf (int index) noexcept
    {
        const int steps = index < ParameterTable::count ? ParameterTable::numSteps (index) : 0;
        return steps > 1 ? (double) (steps - 1) : 1.0;
    }

    static float toUnit (int index, double value) noexcept { return (float) (value / scaleOf (index)); }

    juce::AudioProcessorParameter& parameterAt (int index) const noexcept
    {
        return index == hostBypassIndex ? hostBypass : *parameters[(size_t) index];
    }

    /** Audio thread, or main thread while inactive: a host's value, stored as written
        (the processor clamps it, and the audio path takes its step). */
    void apply (const clap_event_header* event) noexcept
    {
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE)
            return;

        const auto& change = *reinterpret_cast<const clap_event_param_value*> (event);
        const int index = indexOf (change.param_id);

        if (index < 0 || std::isnan (change.value))
            return;

        const float value = juce::jlimit (0.0f, 1.0f, toUnit (index, change.value));

        // setValue alone: the only listeners are this wrapper's, which would send the
        // value back to the host that wrote it, and they lock.
        if (parameterAt (index).getValue() != value)
            parameterAt (index).setValue (value);
    }

    bool fitsTheLayout (const clap_process& p) const noexcept
    {
        const bool outputFits = p.audio_outputs_count >= 1 && p.audio_outputs[0].data32 != nullptr
            && (int) p.audio_outputs[0].channel_count >= numOutputs;
        const bool inputFits = numInputs == 0
            || (p.audio_inputs_count >= 1 && p.audio_inputs[0].data32 != nullptr
                && (int) p.audio_inputs[0].channel_count >= numInputs);
        return numOutputs > 0 && numOutputs <= maxChannels && outputFits && inputFits;
    }

    /** One sub-block: the input into the output's channels (in place when the host
        gives the same ones), then the processor, or its bypass while the host bypasses. */
    void render (const clap_process& p, uint32_t start, uint32_t length) noexcept
    {
        if (length == 0)
            return;

        std::array<float*, maxChannels> channels {};

        for (int c = 0; c < numOutputs; ++c)
            channels[(size_t) c] = p.audio_outputs[0].data32[c] + start;

        for (int c = 0; c < numOutputs; ++c)
        {
            if (c < numInputs)
            {
                const float* source = p.audio_inputs[0].data32[c] + start;

                if (source != channels[(size_t) c])
                    std::memmove (channels[(size_t) c], source, length * sizeof (float));
            }
            else
            {
                std::fill (channels[(size_t) c], channels[(size_t) c] + length, 0.0f);
            }
        }

        juce::AudioBuffer<float> buffer (channels.data(), numOutputs, (int) length);

        if (processor->isSuspended())
            buffer.clear();
        else if (parameterAt (hostBypassIndex).getValue() >= 0.5f) // as the VST3 reads its bypass
            processor->processBlockBypassed (buffer, noMidi);
        else
            processor->processBlock (buffer, noMidi);
    }

    void sendChangesToHost (const clap_output_events& out) noexcept
    {
        ToHost change;

        while (toHost.pop (change))
        {
            if (change.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value event {};
                event.header = { (uint32_t) sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                event.param_id = change.id;
                event.note_id = -1;
                event.port_index = -1;
                event.channel = -1;
                event.key = -1;
                event.value = change.value;
                out.try_push (&out, &event.header);
            }
            else
            {
                clap_event_param_gesture event {};
                event.header = { (uint32_t) sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                event.param_id = change.id;
                out.try_push (&out, &event.header);
            }
        }
    }

    void requestFlush() const noexcept
    {
        if (_host.canUseParams())
            _host.paramsRequestFlush();
    }

    /** Main thread, inactive: makes the layout the processor's, if it plays it. */
    bool setLayout (int inputs, int outputs)
    {
        if (isActive())
            return false;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (inputs));
        layout.outputBuses.add (channelSetFor (outputs));
        return processor->checkBusesLayoutSupported (layout) && processor->setBusesLayout (layout);
    }

    /** The layout a host's requests ask for, starting from the current one; false
        for a request of a port or a kind that the plug-in does not have. */
    bool layoutFor (const clap_audio_port_configuration_request* requests, uint32_t count, int& inputs, int& outputs) const
    {
        inputs = processor->getChannelCountOfBus (true, 0);
        outputs = processor->getChannelCountOfBus (false, 0);

        if (requests == nullptr && count > 0)
            return false;

        for (uint32_t r = 0; r < count; ++r)
        {
            const auto& request = requests[r];
            const bool knownType = request.port_type == nullptr || std::strcmp (request.port_type, portTypeFor ((int) request.channel_count)) == 0;

            if (request.port_index != 0 || request.channel_count < 1 || request.channel_count > 2 || ! knownType)
                return false;

            (request.is_input ? inputs : outputs) = (int) request.channel_count;
        }

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (inputs));
        layout.outputBuses.add (channelSetFor (outputs));
        return processor->checkBusesLayoutSupported (layout);
    }

    static constexpr int maxChannels = 2;

    DalvuneTQ5190AudioProcessor* const ours;
    std::array<juce::AudioProcessorParameter*, ParameterTable::count> parameters {};
    std::array<clap_id, numClapParameters> ids {};

    // The host's own bypass, owned here as JUCE's VST3 wrapper owns its one: it leaves
    // onBypass as it is, and the processor fades as it does for the VST3's.
    mutable juce::AudioParameterBool hostBypass { juce::ParameterID { "byps", 1 }, "Bypass", false };

    PushPopQ<ToHost, 1024> toHost;
    juce::MidiBuffer noMidi;
    int numInputs = 2, numOutputs = 2;
    bool loadingState = false;
};

ClapJuceWrapper* dalvuneCreateClapWrapper (const clap_host* host, juce::AudioProcessor* processorToWrap)
{
    return new DalvuneClapWrapper (host, processorToWrap);
}
