#include "DalvuneTQ5190AudioProcessor.h"

#include "AudioEngine.h"
#include "PatchDocument.h"
#include "PresetLibrary.h"
#include "TailLength.h"

namespace
{
// How often the message thread sends the arrangement messages the models counted.
constexpr int arrangementPollMs = 50;

// How long a state read waits for the message thread to tell the host what a program
// change made on another thread changed. Far longer than a turn of a running message
// loop, even under Wine; short enough that a message thread which cannot run (its
// host waits on the caller) costs no more than a stall.
constexpr juce::uint32 handOverWaitMs = 1000;

// One bit per parameter, bit i for index i: with seven parameters (1u << 7) - 1 is 0x7f, bits 0 to
// 6. The count must stay below 32 for the shift to hold.
constexpr juce::uint32 allParameters = (1u << ParameterTable::count) - 1u;

// The count travels with the values because the engine starts its wait before a model switch when
// the count differs from the one it last saw, not by comparing types.
AudioEngine::Controls controlsOf (const ProgramBank& bank) noexcept
{
    return { bank.getLiveValues(), bank.getTypeChanges() };
}
} // namespace

DalvuneTQ5190AudioProcessor::DalvuneTQ5190AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      engine (std::make_unique<AudioEngine>())
{
    for (int i = 0; i < ParameterTable::count; ++i)
    {
        auto parameter = std::make_unique<ProcessorParameter> (*this, i);
        parameterObjects[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }

    // Hosts build plug-ins on the message thread; JUCE's LV2 manifest helper builds
    // one with no message loop at all, and then there is nothing to deliver to.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (arrangementPollMs);
}

// Both sources of callbacks are stopped before any member goes: the timer callback uses the
// engine, and a late async update would send from an object half destroyed.
DalvuneTQ5190AudioProcessor::~DalvuneTQ5190AudioProcessor()
{
    stopTimer();
    cancelPendingUpdate();
}

const juce::String DalvuneTQ5190AudioProcessor::getName() const { return "Dalvune TQ5190"; }

AudioEngine& DalvuneTQ5190AudioProcessor::getEngine() noexcept { return *engine; }

//==============================================================================
void DalvuneTQ5190AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The engine starts directly on the model and knob values held now. Type changes made before
    // this call count as seen, so they cause no wait and no crossfade.
    engine->prepare (sampleRate, maximumExpectedSamplesPerBlock, controlsOf (bank));
}

// This frees the engine's scratch buffers. A block that still arrives before the next
// prepareToPlay is passed through without reverb.
void DalvuneTQ5190AudioProcessor::releaseResources() { engine->release(); }

void DalvuneTQ5190AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }

// A bypassed block still runs through the engine, which fades the reverb out over its ramp;
// leaving the buffer alone here would cut the tail with a click.
void DalvuneTQ5190AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, true); }

void DalvuneTQ5190AudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    // Noted before the engine runs, so that from its first block on this thread is known to
    // announceLater as one that must not post messages.
    noteAudioThread();
    engine->process (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels(), controlsOf (bank), bypassed);
}

bool DalvuneTQ5190AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // (2, 2), (1, 2) and (1, 1): a mono or stereo effect that never narrows stereo.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Exactly one bus each way: a side-chain or auxiliary bus is refused.
    if (layouts.inputBuses.size() != 1 || layouts.outputBuses.size() != 1)
        return false;

    // A disabled bus has an empty channel set, which matches neither. The size test alone would
    // let it through as an input, since 0 <= 2.
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set) {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    return isMonoOrStereo (in) && isMonoOrStereo (out) && in.size() <= out.size();
}

double DalvuneTQ5190AudioProcessor::getTailLengthSeconds() const
{
    // Read from the live parameters, not from the model being played, so a new type is reported
    // while the engine still waits or crossfades. The engine sets how long a model runs before it
    // rests from the same function.
    return TailLength::secondsFor (ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType)),
                                   getLiveValue (ParameterTable::reverb));
}

//==============================================================================
const juce::String DalvuneTQ5190AudioProcessor::getParameterName (int index)
{
    return ParameterTable::isValidIndex (index) ? ParameterTable::entries[(size_t) index].id : "";
}

const juce::String DalvuneTQ5190AudioProcessor::getParameterText (int index) { return ParameterTable::textFor (index, getLiveValue (index)); }

// Writes the value without telling the host, so callers that need listeners to hear of it announce
// it themselves. An index outside the table is ignored.
void DalvuneTQ5190AudioProcessor::setParameter (int index, float value)
{
    if (! ParameterTable::isValidIndex (index))
        return;

    bank.set (index, value);
    parametersChanged.store (true, std::memory_order_relaxed);
}

// JUCE sets the parameter object's value and then calls its listeners, both on the calling thread.
void DalvuneTQ5190AudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->setValueNotifyingHost (value);
}

// Tells the listeners a value without writing it; the bank must already hold it.
void DalvuneTQ5190AudioProcessor::sendParamChangeMessageToListeners (int index, float value)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->sendValueChangedMessageToListeners (value);
}

// Hosts may process on more than one thread, so each new thread claims an empty slot, without a
// lock. A thread already noted returns at its own slot and writes nothing.
void DalvuneTQ5190AudioProcessor::noteAudioThread() noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();

    for (auto& slot : audioThreads)
    {
        // The compare-exchange below lets one thread win an empty slot; the loser moves on to the
        // next. The strong form cannot fail without cause, which would leave a gap behind.
        auto known = slot.load (std::memory_order_relaxed);

        if (known == thread)
            return;

        // A slot another thread took meanwhile is passed by, as any other thread's.
        if (known == nullptr && slot.compare_exchange_strong (known, thread, std::memory_order_relaxed))
            return;
    }
}

// True for threads that noteAudioThread has recorded; a thread that has not yet processed a block
// counts as not audio.
bool DalvuneTQ5190AudioProcessor::isAudioThread() const noexcept
{
    const auto thread = juce::Thread::getCurrentThreadId();

    for (const auto& slot : audioThreads)
        if (slot.load (std::memory_order_relaxed) == thread)
            return true;

    return false;
}

void DalvuneTQ5190AudioProcessor::announceAll()
{
    pendingAnnouncements.fetch_or (allParameters, std::memory_order_relaxed);

    // Asking JUCE whose thread this is, posting a message and telling listeners all
    // lock, which the audio thread must not.
    if (! isAudioThread())
        deliverAnnouncements (false);
}

void DalvuneTQ5190AudioProcessor::deliverAnnouncements (bool waitUntilTold)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        deliverPendingAnnouncements();
        return;
    }

    if (pendingAnnouncements.load (std::memory_order_relaxed) == 0)
        return;

    const auto asked = handOversAsked.fetch_add (1, std::memory_order_acq_rel) + 1;
    triggerAsyncUpdate();

    if (! waitUntilTold)
        return;

    const auto start = juce::Time::getMillisecondCounter();

    // Differences, not comparisons: both counters wrap.
    while ((juce::int32) (handOversTold.load (std::memory_order_acquire) - asked) < 0
           && juce::Time::getMillisecondCounter() - start < handOverWaitMs)
        told.wait (5);
}

void DalvuneTQ5190AudioProcessor::announce (juce::uint32 parameters)
{
    // Values are read from the bank at this moment, not when the bit was set. A mask of 5, for
    // example, sends parameters 0 and 2.
    for (int i = 0; i < ParameterTable::count; ++i)
        if ((parameters & (1u << i)) != 0)
            sendParamChangeMessageToListeners (i, getParameter (i));
}

// Each begin needs its matching endParameterGesture: hosts recording touch automation treat the
// knob as held in between.
void DalvuneTQ5190AudioProcessor::beginParameterGesture (int index)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->beginChangeGesture();
}

void DalvuneTQ5190AudioProcessor::endParameterGesture (int index)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->endChangeGesture();
}

void DalvuneTQ5190AudioProcessor::announceAsGesture (int index)
{
    beginParameterGesture (index);
    sendParamChangeMessageToListeners (index, getParameter (index));
    endParameterGesture (index);
}

void DalvuneTQ5190AudioProcessor::timerCallback()
{
    engine->deliverArrangementMessages();
    deliverPendingAnnouncements();
}

void DalvuneTQ5190AudioProcessor::handleAsyncUpdate()
{
    // Every hand-over asked for before this point has its announcements waiting now.
    const auto asked = handOversAsked.load (std::memory_order_acquire);
    deliverPendingAnnouncements();
    handOversTold.store (asked, std::memory_order_release);
    told.signal();
}

void DalvuneTQ5190AudioProcessor::deliverPendingAnnouncements()
{
    // Taking and clearing the bits in one step keeps a change that arrives during sending: its bit
    // stays set for the next round. A separate read and reset could lose it.
    announce (pendingAnnouncements.exchange (0, std::memory_order_relaxed));
}

//==============================================================================
void DalvuneTQ5190AudioProcessor::setCurrentProgram (int index)
{
    // Nothing is announced when the bank reports no selection.
    if (bank.selectProgram (index))
        announceProgramChange();
}

const juce::String DalvuneTQ5190AudioProcessor::getProgramName (int index)
{
    return bank.getProgramName (index);
}

void DalvuneTQ5190AudioProcessor::announceProgramChange()
{
    // A program or state can change any parameter, so every one is announced instead of working
    // out which moved.
    announceAll();
    parametersChanged.store (true, std::memory_order_relaxed);
    channelChanged.store (true, std::memory_order_relaxed);
    presetChanged.store (true, std::memory_order_relaxed);
}

// A host that reads the state compares it with its own copy of each value, which a
// program change it made just before (a VST3 host's program parameter, written back as
// it reads) may not have reached yet. Writing a state needs no such care: the load
// announces every value it sets.
void DalvuneTQ5190AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    deliverAnnouncements (true);

    copyXmlToBinary (*createStateXml(), destData);
}

void DalvuneTQ5190AudioProcessor::setStateInformation (const void* data, int sizeInBytes) { loadHostState (data, sizeInBytes); }

bool DalvuneTQ5190AudioProcessor::loadHostState (const void* data, int sizeInBytes)
{
    auto element = PatchDocument::fromBinary (data, sizeInBytes);

    if (element == nullptr || ! PatchDocument::hasTag (*element, PatchDocument::rootTag))
        return false;

    loadStateXml (std::move (element));
    return true;
}

void DalvuneTQ5190AudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    deliverAnnouncements (true);

    copyXmlToBinary (*createProgramXml(), destData);
}

void DalvuneTQ5190AudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto element = PatchDocument::fromBinary (data, sizeInBytes))
        loadProgramXml (std::move (element));
}

//==============================================================================
std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createStateXml() const
{
    return PatchDocument::writeBank (bank.getSettings());
}

std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createProgramXml() const
{
    return PatchDocument::writeProgram (bank.getCurrentProgramSettings());
}

std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createPresetXml() const
{
    return PatchDocument::writePreset (bank.getActiveChannelSettings());
}

PatchLoadResult DalvuneTQ5190AudioProcessor::loadStateXml (std::unique_ptr<juce::XmlElement> root)
{
    if (root == nullptr)
        return PatchLoadResult::notPatch;

    if (! PatchDocument::hasTag (*root, PatchDocument::rootTag))
        return PatchLoadResult::stateLoaded;

    // The lambda holds root by reference, so it must have run by the time rewrite returns, while
    // this function still owns the XML.
    bank.rewrite ([&root] (BankSettings& settings) { PatchDocument::readBank (*root, settings); });

    // Outside the write: a listener may well ask for the state it has just been given.
    announceProgramChange();
    return PatchLoadResult::stateLoaded;
}

bool DalvuneTQ5190AudioProcessor::loadProgramXml (std::unique_ptr<juce::XmlElement> root)
{
    if (root == nullptr || ! PatchDocument::hasTag (*root, PatchDocument::rootTag))
        return false;

    // Replaces the current program alone, but is announced like a whole state, as the live values
    // may all differ. Listeners are called after the write here too.
    bank.rewriteCurrentProgram ([&root] (ProgramSettings& settings) { PatchDocument::readProgram (*root, settings); });
    announceProgramChange();
    return true;
}

PatchLoadResult DalvuneTQ5190AudioProcessor::loadPresetXml (std::unique_ptr<juce::XmlElement> root)
{
    return applyPreset (PatchDocument::readPreset (root.get()));
}

// Parameters absent from file.values keep their present setting. With no values at all, nothing is
// touched and the reader's result is simply passed on.
PatchLoadResult DalvuneTQ5190AudioProcessor::applyPreset (const PatchDocument::PresetFile& file)
{
    // Each value is a user's edit to the host, as a change of the knob would be.
    for (const auto& [index, value] : file.values)
    {
        beginParameterGesture (index);
        setParameter (index, value);
        // The value is read back after the write, so the host is told what the bank holds and not
        // the raw number from the file.
        sendParamChangeMessageToListeners (index, getParameter (index));
        endParameterGesture (index);
    }

    return file.result;
}

bool DalvuneTQ5190AudioProcessor::differsFromPresetXml (std::unique_ptr<juce::XmlElement> root) const
{
    // Compared with the active channel's settings, the same ones savePreset writes.
    return PatchDocument::differsFrom (root.get(), bank.getActiveChannelSettings().values);
}

//==============================================================================
PatchLoadResult DalvuneTQ5190AudioProcessor::loadPreset (const juce::File& file)
{
    return applyPreset (PresetLibrary::read (file));
}

juce::Result DalvuneTQ5190AudioProcessor::savePreset (const juce::File& file) const
{
    return PresetLibrary::write (bank.getActiveChannelSettings(), file);
}

bool DalvuneTQ5190AudioProcessor::differsFromPreset (const juce::File& file) const
{
    return differsFromPresetXml (PresetLibrary::readDocument (file));
}

//==============================================================================
void DalvuneTQ5190AudioProcessor::selectChannel (int channel)
{
    // A refused selection ends here, so the host sees no empty gestures. The gestures below go out
    // immediately, without the thread test of announceAll, so the caller must be where listeners
    // may be called.
    if (! bank.selectChannel (channel))
        return;

    // Each value reaches the host as a user's edit, so that a host recording touch
    // automation keeps the switch.
    for (int i = 0; i < ParameterTable::count; ++i)
        announceAsGesture (i);

    presetChanged.store (true, std::memory_order_relaxed);
    parametersChanged.store (true, std::memory_order_relaxed);
    updateHostDisplay();
}

//==============================================================================
void DalvuneTQ5190AudioProcessor::setCurrentPresetPath (const juce::String& path)
{
    // The path is stored in its normalised form, so later readers of the bank get that form and
    // not the caller's spelling.
    bank.setCurrentPresetPath (PresetLibrary::normalise (path));
}
