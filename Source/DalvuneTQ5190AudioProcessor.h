#pragma once

#include "ParameterTable.h"
#include "PatchLoadResult.h"
#include "ProgramSlot.h"
#include "dsp/ConcertHallReverb.h"
#include "dsp/PlateReverb3.h"
#include "dsp/RoomReverb.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

class ProcessorParameter;

/** The object the host talks to: identity, the seven parameters stored per program
    and per A/B channel, the twelve host programs and the flags that tell the editor
    what to refresh.

    Parameters are addressed by index as in the rest of the product; the seven
    host-facing parameter objects forward to getParameter/setParameter, so a host
    write, an editor write and a program change all take the same path.

    Threads: hosts may call the parameter and program functions and the state
    functions from any thread, the audio thread included, while audio runs. None of
    them waits for the audio path or for a program change; the whole-state writers
    (setStateInformation, setCurrentProgramStateInformation) wait only for each
    other, and a state read retries while one of them is writing instead of waiting.
    Listeners are told about a program change at once on the message thread and from
    the message thread's timer otherwise, so that no listener lock is ever taken on
    the audio thread. */
class DalvuneTQ5190AudioProcessor : public juce::AudioProcessor,
                                    public juce::Timer
{
public:
    static constexpr int numPrograms = 12;
    static constexpr double modelSwitchDelaySeconds = 0.05;
    static constexpr int minimumScratchLength = 16384;

    /** Doubles of idle model memory zeroed per sample processed (2 KB): the biggest
        model is silent again within about 16 ms of audio at any rate. */
    static constexpr int cleaningPerSample = 256;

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
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    using AudioProcessor::getParameterText;
    float getParameterDefaultValue (int index) override;

    /** Clamps to 0..1, takes the step of a switch or of the model selector (see
        ParameterTable::snap), stores into the active channel of the current program
        and the live values, and flags the editor. A newly written reverb type (re)arms
        the model switch, which the audio path makes once the type has rested for 50 ms
        of audio. */
    void setParameter (int index, float value) override;

    /** Sets a parameter and tells the host and every parameter listener. */
    void setParameterNotifyingHost (int index, float value);

    /** Tells the host and every parameter listener about a value without setting it. */
    void sendParamChangeMessageToListeners (int index, float value);

    /** Any thread: the host and the listeners hear the parameter's current value from
        the message thread's next timer tick. */
    void announceLater (int index) noexcept;

    /** True on the message thread, or anywhere in a process with no message loop:
        where listeners may be called at once. Never locks. */
    bool mayCallListenersNow() const noexcept;

    /** Message thread: a user's edit of a parameter, as the host records it (a drag,
        a click, a preset load). Every begin needs its end. */
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    //==============================================================================
    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Host state: all twelve programs with both channels; and the current program only.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }

    //==============================================================================
    // Preset paths of the current program (message thread).
    juce::String getCurrentPresetPath() const;
    juce::String getPresetPath (int channel) const;
    void setCurrentPresetPath (const juce::String& path);

    //==============================================================================
    // The ostrelPatch document (message thread).

    /** The host state (all programs) or, with oneChannel, a preset file of the active
        channel of the current program; built from the stored program values. */
    std::unique_ptr<juce::XmlElement> createPatchXml (bool oneChannel) const;

    /** Reads the host state, or a preset file into the active channel through the
        host-notifying setter path. */
    PatchLoadResult loadPatchXml (std::unique_ptr<juce::XmlElement> element, bool fromPresetFile);

    /** Both channels of the current program. */
    std::unique_ptr<juce::XmlElement> createProgramXml() const;
    bool loadProgramXml (std::unique_ptr<juce::XmlElement> element);

    /** True when a value of the preset file differs from the active channel by 1e-5 or more. */
    bool differsFromPatchXml (std::unique_ptr<juce::XmlElement> element);

    //==============================================================================
    // A/B compare of the current program (message thread).
    int getActiveChannel() const;

    /** Makes a channel active and announces all seven values, so the host and the
        audio path follow it (a different reverb type crossfades 50 ms later). */
    void selectChannel (int channel);

    /** Copies one channel's values over the other's; announces nothing. */
    void copyChannel (int fromChannel, int toChannel);

    /** The live value of a parameter, as the audio path sees it. */
    float getLiveValue (int index) const noexcept;

    /** Message thread: sends the models' arrangement messages, which the audio
        thread only counts, and the parameter announcements asked for elsewhere. */
    void timerCallback() override;

    //==============================================================================
    // The audio path's own state, for tests and tools on the thread that processes.
    int getRampLength() const noexcept { return rampLength; }
    int getScratchLength() const noexcept { return scratchLength; }
    int getSwitchDelaySamples() const noexcept { return switchDelaySamples; }

    /** Samples of audio until the pending model switch, or -1 when none is pending. */
    int getSamplesUntilSwitch() const noexcept { return samplesUntilSwitch; }
    int getActiveModel() const noexcept { return activeModel; }
    int getIncomingModel() const noexcept { return incomingModel; }
    bool isCrossfading() const noexcept { return crossfadeActive; }
    ModuleModel& getModel (int modelIndex) noexcept { return *models[(size_t) modelIndex]; }

    //==============================================================================
    // Raised here from any thread, tested and cleared by the editor's refresh timer.
    std::atomic<bool> presetChanged { false };
    std::atomic<bool> parametersChanged { false };
    std::atomic<bool> channelChanged { false };

private:
    /** Both block entries; a host bypass fades the reverb out like onBypass. */
    void process (juce::AudioBuffer<float>&, bool bypassedByHost) noexcept;

    /** The block path for at most scratchLength samples. */
    void processChunk (float* left, float* right, int numSamples, int numIn, int numOut) noexcept;

    /** Configures every model from the live values (from prepareToPlay). */
    void prepareModels();

    /** Resets and prepares model k and starts the crossfade to it. */
    void startSwitch (int k) noexcept;

    /** Zeroes a bounded share of the memory of models that are not heard, so that a
        model restarting from silence finds a silent bank (see ModelMemory). */
    void cleanIdleMemory (int numSamples, bool modelsRun) noexcept;

    bool isHeard (int modelIndex) const noexcept
    {
        return modelIndex == activeModel || (crossfadeActive && modelIndex == incomingModel);
    }

    /** Hands a value to all five models; a changed value is reported to the target only. */
    void pushValue (int ModuleModel::ParameterSlots::*slot, float value, float& lastPushed, ModuleModel& target) noexcept;

    /** Sets the live value of a parameter; `written` is the clamped value as it was
        written, before any step was taken, which is what restarts the model switch's
        wait. */
    void setLiveValue (int index, float written, float value) noexcept;

    /** Makes the live values those of the current program's active channel. Hosts may
        select programs from several threads at once: a copy that another one overlapped
        is made again, so the last one leaves one program's values, never a mix. */
    void copyProgramToLiveValues() noexcept;

    /** Tells every listener about the seven values: now on the message thread (or with
        no message loop at all), from the timer otherwise. */
    void announceAll();

    /** Message thread: tells every listener the current value of each parameter
        whose bit is set. */
    void announce (juce::uint32 parameters);

    /** Tells the listeners, the host and the editor that the program changed. */
    void announceProgramChange();

    /** Held while a whole-state writer writes: see wholeStateVersion. */
    class WholeStateWrite
    {
    public:
        explicit WholeStateWrite (DalvuneTQ5190AudioProcessor&);
        ~WholeStateWrite();

    private:
        DalvuneTQ5190AudioProcessor& owner;
        const std::lock_guard<std::mutex> lock;
    };

    /** Runs `build` until no whole-state writer ran meanwhile. */
    template <typename Build>
    auto readWholeState (Build&& build) const;

    ProgramSlot& currentSlot() noexcept;
    const ProgramSlot& currentSlot() const noexcept;
    void initialisePrograms();

    std::unique_ptr<juce::XmlElement> createDocumentRoot() const;
    static void addValueElements (juce::XmlElement& parent, const ProgramSlot& slot, int channel);
    void readValueElements (const juce::XmlElement* first, int program, int channel);
    void applyValueElements (const juce::XmlElement* first);

    /** The whole-state writers' work: every program from a host state, or both
        channels of the current program; then the live values follow. */
    void readPrograms (const juce::XmlElement& root);

    /** Reads up to two channel elements of `parent` into a program; returns how many. */
    int readChannels (const juce::XmlElement& parent, int program);
    void readCurrentProgram (const juce::XmlElement& root);

    std::atomic<int> currentProgram { 0 };
    std::array<ProgramSlot, numPrograms> programs;
    std::array<std::atomic<float>, ParameterTable::count> currentValues;

    // The five models, held for the processor's whole life in model-index order; the
    // audio path reaches them through `models`.
    RoomReverb roomReverb;
    ConcertHallReverb hallReverb;
    PlateReverb3 plateReverb;
    SpringReverb springReverb;
    ShimmerReverb shimmerReverb;
    const std::array<ModuleModel*, ParameterTable::numModels> models { &roomReverb, &hallReverb, &plateReverb,
                                                                      &springReverb, &shimmerReverb };

    // Audio path (audio thread).
    juce::int16 rampLength = 2048;
    juce::int16 bypassCounter = 2048;
    float bypassGain = 1.0f;
    float bypassTarget = 1.0f;
    float bypassStep = 0.0f;
    bool isOn = true;
    int activeModel = 0;
    int incomingModel = 0;
    bool crossfadeActive = false;
    float crossfadeGain = 1.0f;
    float crossfadeStep = 0.0f;
    bool lastStereoOn = false;
    float lastReverb = 0.5f, lastTone = 0.5f, lastWetLevel = 0.5f, lastDryLevel = 0.5f;
    int scratchLength = 0;
    juce::HeapBlock<float> dryLeft, dryRight, crossfadeLeft, crossfadeRight;

    bool bypassedByHost = false;

    std::array<ProcessorParameter*, ParameterTable::count> parameterObjects {};
    std::atomic<juce::Thread::ThreadID> messageThread;

    // Parameters whose value the timer announces (bit per index).
    std::atomic<juce::uint32> pendingAnnouncements { 0 };

    // Counts copies of a program into the live values; see copyProgramToLiveValues.
    std::atomic<juce::uint32> programCopies { 0 };

    // Whole-state writers take the lock and hold the version odd while they write;
    // readers never lock, they read again when the version moved.
    std::mutex wholeStateWriteLock;
    std::atomic<juce::uint32> wholeStateVersion { 0 };

    // The model-switch debounce, counted in audio so that an offline render switches
    // where real-time playback does: any thread counts a change of the reverb type;
    // the audio thread starts the 50 ms at the block that first sees the count move.
    std::atomic<juce::uint32> typeChanges { 0 };
    std::atomic<float> lastWrittenType { 0.0f };
    juce::uint32 typeChangesSeen = 0;
    int switchDelaySamples = 2400;
    int samplesUntilSwitch = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalvuneTQ5190AudioProcessor)
};
