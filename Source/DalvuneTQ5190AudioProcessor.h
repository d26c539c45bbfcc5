#pragma once

#include "PatchDocument.h"
#include "ProcessorParameter.h"
#include "ProgramBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class AudioEngine;

/** The object the host talks to: identity, the seven parameters, the twelve host
    programs with A/B channels, the state, and the flags that tell the editor what to
    refresh. It coordinates three parts with one job each: the program bank holds the
    values, the patch document reads and writes them as XML, the audio engine plays
    them. Its own work is telling hosts, listeners and the editor about changes.

    Parameters are addressed by index as in the rest of the product; the seven
    host-facing parameter objects forward to getParameter/setParameter, so a host
    write, an editor write and a program change all take the same path.

    Threads: hosts may call the parameter and program functions and the state
    functions from any thread, the audio thread included, while audio runs (see
    ProgramBank). Listeners are told about a program change on the message thread:
    at once there, handed over to it from any other thread, and from its timer when
    the change came from the audio thread, so that no listener lock is ever taken on
    the audio thread. */
class DalvuneTQ5190AudioProcessor : public juce::AudioProcessor,
                                    public ProcessorParameter::Owner,
                                    public juce::Timer,
                                    private juce::AsyncUpdater
{
public:
    static constexpr int numPrograms = ProgramBank::numPrograms;

    DalvuneTQ5190AudioProcessor();
    ~DalvuneTQ5190AudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    /** The host's own bypass: the same fade as onBypass, both ways, without touching
        the parameter. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    //==============================================================================
    // Index-based parameter access. Any thread may call these; values are atomic.
    int getNumParameters() override { return ParameterTable::count; }
    const juce::String getParameterName (int index) override;
    using AudioProcessor::getParameterName;
    float getParameter (int index) override { return bank.get (index); }
    const juce::String getParameterText (int index) override;
    using AudioProcessor::getParameterText;
    float getParameterDefaultValue (int index) override { return ParameterTable::defaultValue (index); }

    /** Clamps and stores into the active channel of the current program, as written
        (see ProgramBank::set), and flags the editor. A newly written reverb type
        (re)arms the model switch, which the audio path makes once the type has rested
        for 50 ms of audio. */
    void setParameter (int index, float value) override;

    /** Sets a parameter and tells the host and every parameter listener. */
    void setParameterNotifyingHost (int index, float value);

    /** Tells the host and every parameter listener about a value without setting it. */
    void sendParamChangeMessageToListeners (int index, float value);

    /** Message thread: a user's edit of a parameter, as the host records it (a drag,
        a click, a preset load). Every begin needs its end. */
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    //==============================================================================
    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return bank.getCurrentProgram(); }
    void setCurrentProgram (int index) override;
    /** Any thread, the audio thread included: the name is kept beside the preset path. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Host state: all twelve programs with both channels; and the current program only.
    // These parse or build XML, which allocates: not for the audio thread.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** setStateInformation for a host that is told whether its state was taken (the
        CLAP): false, and nothing changed, for bytes that are no state document of
        ours (truncated, too large, unsafe to parse, another product's). */
    bool loadHostState (const void* data, int sizeInBytes);
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    //==============================================================================
    // Preset paths of the current program (message thread).
    juce::String getCurrentPresetPath() const { return bank.getCurrentPresetPath(); }
    juce::String getPresetPath (int channel) const { return bank.getPresetPath (channel); }
    void setCurrentPresetPath (const juce::String& path);

    //==============================================================================
    // The ostrelPatch document in its three forms, each with a road of its own, built
    // from the stored program values (message thread).

    /** The host state: all programs with both channels. */
    std::unique_ptr<juce::XmlElement> createStateXml() const;

    /** Reads a host state over every program; stateLoaded for any element, notPatch
        for none. */
    PatchLoadResult loadStateXml (std::unique_ptr<juce::XmlElement> element);

    /** Both channels of the current program. */
    std::unique_ptr<juce::XmlElement> createProgramXml() const;
    bool loadProgramXml (std::unique_ptr<juce::XmlElement> element);

    /** A preset file of the active channel of the current program. */
    std::unique_ptr<juce::XmlElement> createPresetXml() const;

    /** Applies a preset document to the active channel, each value as a user's edit
        inside its own host gesture. */
    PatchLoadResult loadPresetXml (std::unique_ptr<juce::XmlElement> element);

    /** True when a value of the preset document differs from the active channel by
        1e-5 or more. */
    bool differsFromPresetXml (std::unique_ptr<juce::XmlElement> element) const;

    //==============================================================================
    // Preset files: the one load and the one save of a preset, whoever asks (message
    // thread). Where a file may be written is the caller's choice: the editor writes
    // only inside the preset folder (PresetLibrary::mayWrite), the renderer wherever
    // its command line says.

    /** notPatch for a missing, unreadable or refused file; otherwise as loadPresetXml. */
    PatchLoadResult loadPreset (const juce::File& file);

    /** Writes the active channel of the current program as a preset file. */
    juce::Result savePreset (const juce::File& file) const;

    /** Whether the live values no longer equal a preset file; false for a missing or
        unreadable one. */
    bool differsFromPreset (const juce::File& file) const;

    //==============================================================================
    // A/B compare of the current program (message thread).
    int getActiveChannel() const { return bank.getActiveChannel(); }

    /** Makes a channel active and announces all seven values, each as one gesture, so
        the host and the audio path follow it (a different reverb type crossfades 50 ms
        later). */
    void selectChannel (int channel);

    /** Copies one channel's values over the other's; announces nothing. */
    void copyChannel (int fromChannel, int toChannel) { bank.copyChannel (fromChannel, toChannel); }

    /** The value of a parameter as the audio path plays it. */
    float getLiveValue (int index) const noexcept { return bank.getLive (index); }

    /** Message thread: sends the models' arrangement messages, which the audio
        thread only counts, and the announcements of a program change made on the
        audio thread. */
    void timerCallback() override;

    //==============================================================================
    /** The audio path, for tests and tools on the thread that processes. */
    AudioEngine& getEngine() noexcept;

    //==============================================================================
    // Raised here from any thread, tested and cleared by the editor's refresh timer.
    std::atomic<bool> presetChanged { false };
    std::atomic<bool> parametersChanged { false };
    std::atomic<bool> channelChanged { false };

private:
    /** Both block entries; a host bypass fades the reverb out like onBypass. */
    void process (juce::AudioBuffer<float>&, bool bypassedByHost) noexcept;

    /** Message thread: the announcements handed over from other threads. */
    void handleAsyncUpdate() override;

    /** Message thread, or a process with no message loop: delivers every
        announcement still waiting. */
    void deliverPendingAnnouncements();

    /** Any thread but the audio thread: the announcements still waiting, told at once
        on the message thread, otherwise handed over to it. JUCE's plug-in wrappers pass
        a value on to the host only from their message thread (a VST3 host's own copy
        of the values is set from there alone), which need not be the thread the host
        calls from: JUCE's Linux VST3 runs its messages on a thread of its own until an
        editor opens. With `waitUntilTold`, waits (at most handOverWaitMs) until the
        message thread has told them, so that a host finds its copy of each value to
        be the one the state holds. */
    void deliverAnnouncements (bool waitUntilTold);

    /** Remembers the threads that process audio (hosts may use several), without a
        lock or an allocation. */
    void noteAudioThread() noexcept;
    bool isAudioThread() const noexcept;

    /** Applies what a preset file holds, each value as a user's edit. */
    PatchLoadResult applyPreset (const PatchDocument::PresetFile&);

    /** Tells every listener about the seven values (see deliverAnnouncements); from the
        audio thread, leaves it to the timer. */
    void announceAll();

    /** Message thread: tells every listener the current value of each parameter
        whose bit is set. */
    void announce (juce::uint32 parameters);

    /** Message thread: tells the host a parameter's value as a user's edit. */
    void announceAsGesture (int index);

    /** Tells the listeners, the host and the editor that the program changed. */
    void announceProgramChange();

    ProgramBank bank;

    // On the heap: the models' state is large, and a processor made on a small stack
    // (a thread's, a test's) must not overflow it.
    std::unique_ptr<AudioEngine> engine;

    std::array<ProcessorParameter*, ParameterTable::count> parameterObjects {};

    // Parameters whose value waits to be announced (bit per index).
    std::atomic<juce::uint32> pendingAnnouncements { 0 };

    // Hand-overs to the message thread asked for, and the last one it has answered.
    std::atomic<juce::uint32> handOversAsked { 0 }, handOversTold { 0 };
    juce::WaitableEvent told;

    static constexpr int maxAudioThreads = 8;
    std::array<std::atomic<juce::Thread::ThreadID>, maxAudioThreads> audioThreads {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalvuneTQ5190AudioProcessor)
};
