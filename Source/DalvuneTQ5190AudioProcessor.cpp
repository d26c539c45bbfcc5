#include "DalvuneTQ5190AudioProcessor.h"

#include "DalvuneTQ5190AudioProcessorEditor.h"
#include "PatchDocument.h"
#include "PresetLibrary.h"
#include "ProcessorParameter.h"
#include "TailLength.h"
#include "dsp/RateBands.h"

#include <cstring>
#include <thread>

namespace
{
// How often the message thread sends the arrangement messages the models counted.
constexpr int arrangementPollMs = 50;

/** Non-finite input (from a faulty plug-in upstream or a glitching interface) would
    stay in the reverb's memory for good: it counts as silence. Written without a
    branch so that the compiler can vectorise it. */
void replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        const bool finite = (bits & 0x7f800000u) != 0x7f800000u;
        samples[i] = finite ? samples[i] : 0.0f;
    }
}

/** 0..1; anything that is not a number becomes 0. */
float clampToUnit (float value) noexcept
{
    return value > 0.0f ? juce::jmin (value, 1.0f) : 0.0f;
}

/** The message thread when the processor is made (hosts make plug-ins there), or
    none in a process without a message loop (the renderer). */
juce::Thread::ThreadID findMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr ? messageManager->getCurrentMessageThread() : nullptr;
}

constexpr juce::uint32 allParameters = (1u << ParameterTable::count) - 1u;
} // namespace

DalvuneTQ5190AudioProcessor::DalvuneTQ5190AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      messageThread (findMessageThread())
{
    initialisePrograms();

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

DalvuneTQ5190AudioProcessor::~DalvuneTQ5190AudioProcessor()
{
    stopTimer();
}

void DalvuneTQ5190AudioProcessor::initialisePrograms()
{
    currentProgram.store (0);

    for (auto& slot : programs)
    {
        slot.activeChannel.store (0);

        for (int channel = 0; channel < ProgramSlot::numChannels; ++channel)
        {
            slot.setPresetPath (channel, ProgramSlot::initialPresetPath);

            for (int i = 0; i < ParameterTable::count; ++i)
                slot.set (channel, i, getParameterDefaultValue (i));
        }
    }

    for (int i = 0; i < ParameterTable::count; ++i)
        currentValues[(size_t) i].store (getParameterDefaultValue (i), std::memory_order_relaxed);

    lastWrittenType.store (getParameterDefaultValue (ParameterTable::reverbType));
}

//==============================================================================
const juce::String DalvuneTQ5190AudioProcessor::getName() const
{
    return "Dalvune TQ5190";
}

void DalvuneTQ5190AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    rampLength = (juce::int16) RateBands::rampLength (sampleRate);
    bypassCounter = rampLength;
    switchDelaySamples = juce::jmax (0, juce::roundToInt (modelSwitchDelaySeconds * sampleRate));

    scratchLength = juce::jmax (maximumExpectedSamplesPerBlock, minimumScratchLength);
    for (auto* scratch : { &dryLeft, &dryRight, &crossfadeLeft, &crossfadeRight })
    {
        scratch->allocate ((size_t) scratchLength, true);
        ModelMemory::touchPages (scratch->get(), (size_t) scratchLength * sizeof (float));
    }

    for (auto* model : models)
    {
        model->setSampleRate ((float) sampleRate);
        model->setBufferSize (scratchLength);
    }

    prepareModels();
}

void DalvuneTQ5190AudioProcessor::prepareModels()
{
    bypassCounter = rampLength;
    bypassStep = 0.0f;
    isOn = getLiveValue (ParameterTable::onBypass) > 0.0f && ! bypassedByHost;
    bypassGain = bypassTarget = isOn ? 1.0f : 0.0f;

    // A switch asked for before now is settled by the live type below.
    typeChangesSeen = typeChanges.load (std::memory_order_acquire);
    samplesUntilSwitch = -1;
    activeModel = incomingModel = ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType));
    crossfadeActive = false;
    crossfadeGain = 1.0f;
    crossfadeStep = 0.0f;

    for (auto* model : models)
        model->reset();

    for (auto* model : models)
        model->setParameter (model->getSlots().bypass, 1.0f);

    lastStereoOn = getLiveValue (ParameterTable::stereoOn) > 0.0f;
    lastReverb = getLiveValue (ParameterTable::reverb);
    lastTone = getLiveValue (ParameterTable::tone);
    lastWetLevel = getLiveValue (ParameterTable::wetLevel);
    lastDryLevel = getLiveValue (ParameterTable::dryLevel);

    for (auto* model : models)
    {
        const auto& slots = model->getSlots();
        model->setParameter (slots.stereoOn, lastStereoOn ? 1.0f : 0.0f);
        model->setParameter (slots.reverb, lastReverb);
        model->setParameter (slots.tone, lastTone);
        model->setParameter (slots.wetLevel, lastWetLevel);
        model->setParameter (slots.dryLevel, lastDryLevel);
    }

    for (auto* model : models)
        model->prepare();
}

void DalvuneTQ5190AudioProcessor::releaseResources()
{
    dryLeft.free();
    dryRight.free();
    crossfadeLeft.free();
    crossfadeRight.free();
    scratchLength = 0;
}

void DalvuneTQ5190AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void DalvuneTQ5190AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void DalvuneTQ5190AudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    bypassedByHost = bypassed;

    int numIn = getTotalNumInputChannels();
    int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = (numIn > 1 || numOut > 1) && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    if (right == nullptr)
        numOut = numIn = 1;

    replaceNonFinite (left, numSamples);

    if (numIn > 1)
        replaceNonFinite (right, numSamples);

    if (scratchLength == 0)
    {
        // Not prepared: hosts must not get here; pass the input through.
        if (numOut > 1 && numIn < 2)
            std::copy (left, left + numSamples, right);

        return;
    }

    // The 50 ms before a model switch start at the block that first sees a new type.
    if (const auto changes = typeChanges.load (std::memory_order_acquire); changes != typeChangesSeen)
    {
        typeChangesSeen = changes;
        samplesUntilSwitch = switchDelaySamples;
    }

    // The block goes through in pieces: none longer than the scratch buffers (a host
    // may exceed the size it announced), and one boundary exactly where the switch
    // falls, so that the switch does not depend on the host's block size.
    for (int start = 0; start < numSamples;)
    {
        if (samplesUntilSwitch == 0)
        {
            samplesUntilSwitch = -1;
            startSwitch (ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType)));
        }

        int length = juce::jmin (scratchLength, numSamples - start);

        if (samplesUntilSwitch > 0)
            length = juce::jmin (length, samplesUntilSwitch);

        processChunk (left + start, right != nullptr ? right + start : nullptr, length, numIn, numOut);

        if (samplesUntilSwitch > 0)
            samplesUntilSwitch -= length;

        start += length;
    }
}

void DalvuneTQ5190AudioProcessor::startSwitch (int k) noexcept
{
    if (k == incomingModel)
        return;

    if (crossfadeActive && k == activeModel)
    {
        // Back to the model still playing: the one on its way in is simply dropped,
        // rather than running one model twice or clearing the tail that is heard.
        incomingModel = activeModel;
        crossfadeActive = false;
        crossfadeGain = 1.0f;
        return;
    }

    incomingModel = k;
    crossfadeGain = 1.0f;
    crossfadeStep = -1.0f / (float) rampLength;

    // Its memory was kept silent while it was not heard, so this costs no more than
    // setting up its filters.
    models[(size_t) k]->reset();
    models[(size_t) k]->prepare();
    crossfadeActive = true;
}

void DalvuneTQ5190AudioProcessor::cleanIdleMemory (int numSamples, bool modelsRun) noexcept
{
    auto budget = (size_t) numSamples * (size_t) cleaningPerSample;

    // The model a pending switch brings in goes first: it must start from silence.
    if (samplesUntilSwitch >= 0)
    {
        const int pending = ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType));

        if (! (modelsRun && isHeard (pending)))
            budget -= models[(size_t) pending]->getMemory().clean (budget, false);
    }

    for (int m = 0; m < ParameterTable::numModels && budget > 0; ++m)
        budget -= models[(size_t) m]->getMemory().clean (budget, modelsRun && isHeard (m));
}

void DalvuneTQ5190AudioProcessor::pushValue (int ModuleModel::ParameterSlots::*slot, float value,
                                             float& lastPushed, ModuleModel& target) noexcept
{
    for (auto* model : models)
        model->setParameter (model->getSlots().*slot, value);

    if (value != lastPushed)
    {
        target.parameterChanged (target.getSlots().*slot);
        lastPushed = value;
    }
}

void DalvuneTQ5190AudioProcessor::processChunk (float* left, float* right, int numSamples, int numIn, int numOut) noexcept
{
    const bool stereoIn = numIn > 1;
    const bool stereoOut = numOut > 1;

    if (stereoOut && ! stereoIn)
        std::copy (left, left + numSamples, right);

    const bool on = getLiveValue (ParameterTable::onBypass) > 0.0f && ! bypassedByHost;

    if (on != isOn)
    {
        isOn = on;

        // Engaging again starts the reverb from silence. Only the models that will
        // be heard need it now: the others are reset before they are heard again.
        if (on)
        {
            models[(size_t) activeModel]->clear();

            if (crossfadeActive)
                models[(size_t) incomingModel]->clear();
        }
    }

    if (! on && bypassGain < 1.0e-15f)
    {
        cleanIdleMemory (numSamples, false);
        return;
    }

    std::copy (left, left + numSamples, dryLeft.get());

    if (stereoIn || stereoOut)
        std::copy (right, right + numSamples, dryRight.get());

    const bool fading = crossfadeActive;
    const int target = incomingModel;
    auto& targetModel = *models[(size_t) target];

    const bool stereo = getLiveValue (ParameterTable::stereoOn) > 0.0f;

    for (auto* model : models)
        model->setParameter (model->getSlots().stereoOn, stereo ? 1.0f : 0.0f);

    if (stereo != lastStereoOn)
    {
        targetModel.parameterChanged (targetModel.getSlots().stereoOn);
        lastStereoOn = stereo;
    }

    pushValue (&ModuleModel::ParameterSlots::reverb, getLiveValue (ParameterTable::reverb), lastReverb, targetModel);
    pushValue (&ModuleModel::ParameterSlots::tone, getLiveValue (ParameterTable::tone), lastTone, targetModel);
    pushValue (&ModuleModel::ParameterSlots::wetLevel, getLiveValue (ParameterTable::wetLevel), lastWetLevel, targetModel);
    pushValue (&ModuleModel::ParameterSlots::dryLevel, getLiveValue (ParameterTable::dryLevel), lastDryLevel, targetModel);

    if (fading)
    {
        std::copy (left, left + numSamples, crossfadeLeft.get());

        if (stereoOut)
            std::copy (right, right + numSamples, crossfadeRight.get());
    }

    if (stereoOut)
        models[(size_t) activeModel]->processStereo (left, right, numSamples);
    else
        models[(size_t) activeModel]->processMono (left, numSamples);

    if (fading)
    {
        if (stereoOut)
            targetModel.processStereo (crossfadeLeft.get(), crossfadeRight.get(), numSamples);
        else
            targetModel.processMono (crossfadeLeft.get(), numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            if (crossfadeGain > 1.0e-15f)
            {
                crossfadeGain += crossfadeStep;

                if (crossfadeGain <= 1.0e-15f)
                {
                    crossfadeGain = 0.0f;
                    crossfadeActive = false;
                    activeModel = target;
                }
            }

            const float g = crossfadeGain;
            left[i] = (1.0f - g) * crossfadeLeft[i] + g * left[i];

            if (stereoOut)
                right[i] = (1.0f - g) * crossfadeRight[i] + g * right[i];
        }
    }

    const float targetGain = isOn ? 1.0f : 0.0f;

    if (targetGain != bypassTarget)
    {
        bypassTarget = targetGain;
        bypassCounter = 0;
        bypassStep = (targetGain - bypassGain) * (1.0f / (float) rampLength);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (bypassCounter < rampLength)
        {
            ++bypassCounter;
            bypassGain += bypassStep;

            if (bypassGain > 1.0f)
                bypassGain = 1.0f;
            else if (bypassGain < 1.0e-15f)
                bypassGain = 0.0f;
        }

        left[i] = (1.0f - bypassGain) * dryLeft[i] + bypassGain * left[i];

        if (stereoOut)
            right[i] = (1.0f - bypassGain) * dryRight[i] + bypassGain * right[i];
    }

    cleanIdleMemory (numSamples, true);
}

bool DalvuneTQ5190AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // (2, 2), (1, 2) and (1, 1): a mono or stereo effect that never narrows stereo.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (layouts.inputBuses.size() != 1 || layouts.outputBuses.size() != 1)
        return false;

    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    return isMonoOrStereo (in) && isMonoOrStereo (out) && in.size() <= out.size();
}

double DalvuneTQ5190AudioProcessor::getTailLengthSeconds() const
{
    return TailLength::secondsFor (ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType)),
                                   getLiveValue (ParameterTable::reverb));
}

juce::AudioProcessorEditor* DalvuneTQ5190AudioProcessor::createEditor()
{
    return new DalvuneTQ5190AudioProcessorEditor (*this);
}

//==============================================================================
ProgramSlot& DalvuneTQ5190AudioProcessor::currentSlot() noexcept
{
    return programs[(size_t) currentProgram.load (std::memory_order_relaxed)];
}

const ProgramSlot& DalvuneTQ5190AudioProcessor::currentSlot() const noexcept
{
    return programs[(size_t) currentProgram.load (std::memory_order_relaxed)];
}

const juce::String DalvuneTQ5190AudioProcessor::getParameterName (int index)
{
    return ParameterTable::isValidIndex (index) ? ParameterTable::entries[(size_t) index].id : "";
}

float DalvuneTQ5190AudioProcessor::getParameter (int index)
{
    if (! ParameterTable::isValidIndex (index))
        return 0.0f;

    const auto& slot = currentSlot();
    return slot.get (slot.getActiveChannel(), index);
}

const juce::String DalvuneTQ5190AudioProcessor::getParameterText (int index)
{
    if (! ParameterTable::isValidIndex (index))
        return {};

    return ParameterTable::textFor (index, getLiveValue (index));
}

float DalvuneTQ5190AudioProcessor::getParameterDefaultValue (int index)
{
    return ParameterTable::defaultValue (index);
}

float DalvuneTQ5190AudioProcessor::getLiveValue (int index) const noexcept
{
    return ParameterTable::isValidIndex (index) ? currentValues[(size_t) index].load (std::memory_order_relaxed)
                                                : 0.0f;
}

void DalvuneTQ5190AudioProcessor::setParameter (int index, float value)
{
    if (! ParameterTable::isValidIndex (index))
        return;

    const float written = clampToUnit (value);
    value = ParameterTable::snap (index, written);

    auto& slot = currentSlot();
    slot.set (slot.getActiveChannel(), index, value);
    setLiveValue (index, written, value);
}

void DalvuneTQ5190AudioProcessor::setLiveValue (int index, float written, float value) noexcept
{
    currentValues[(size_t) index].store (value, std::memory_order_relaxed);
    parametersChanged.store (true, std::memory_order_relaxed);

    // Only a newly written value restarts the wait: hosts resend unchanged automation
    // every block, and that must not hold a switch off for good. Moving inside one
    // model's band restarts it as it always did, before the model steps were known.
    if (index == ParameterTable::reverbType && lastWrittenType.exchange (written, std::memory_order_relaxed) != written)
        typeChanges.fetch_add (1, std::memory_order_release);
}

void DalvuneTQ5190AudioProcessor::copyProgramToLiveValues() noexcept
{
    for (;;)
    {
        const auto copy = programCopies.fetch_add (1, std::memory_order_acq_rel) + 1;
        auto& slot = currentSlot();
        const int channel = slot.getActiveChannel();

        for (int i = 0; i < ParameterTable::count; ++i)
        {
            float stored = slot.get (channel, i);
            const float written = clampToUnit (stored);
            const float value = ParameterTable::snap (i, written);

            // The program keeps the value it plays, unless a host wrote a new one
            // meanwhile.
            if (value != stored)
                slot.values[(size_t) channel][(size_t) i].compare_exchange_strong (stored, value, std::memory_order_relaxed);

            setLiveValue (i, written, value);
        }

        // A read-modify-write, not a load: it is ordered after this copy's stores, so a
        // copy that starts later is certain to write after them, or this one sees it
        // and copies again (a plain load could pass while the stores are still
        // buffered, and they would land over the later copy).
        if (programCopies.fetch_add (0, std::memory_order_acq_rel) == copy)
            return;
    }
}

void DalvuneTQ5190AudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->setValueNotifyingHost (value);
}

void DalvuneTQ5190AudioProcessor::sendParamChangeMessageToListeners (int index, float value)
{
    if (ParameterTable::isValidIndex (index))
        parameterObjects[(size_t) index]->sendValueChangedMessageToListeners (value);
}

void DalvuneTQ5190AudioProcessor::announceLater (int index) noexcept
{
    if (ParameterTable::isValidIndex (index))
        pendingAnnouncements.fetch_or (1u << index, std::memory_order_relaxed);
}

bool DalvuneTQ5190AudioProcessor::mayCallListenersNow() const noexcept
{
    // JUCE's own test takes a lock, which the audio thread must not.
    const auto thread = messageThread.load (std::memory_order_relaxed);
    return thread == nullptr || juce::Thread::getCurrentThreadId() == thread;
}

void DalvuneTQ5190AudioProcessor::announceAll()
{
    if (mayCallListenersNow())
        announce (allParameters);
    else
        pendingAnnouncements.fetch_or (allParameters, std::memory_order_relaxed);
}

void DalvuneTQ5190AudioProcessor::announce (juce::uint32 parameters)
{
    for (int i = 0; i < ParameterTable::count; ++i)
        if ((parameters & (1u << i)) != 0)
            sendParamChangeMessageToListeners (i, getParameter (i));
}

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

void DalvuneTQ5190AudioProcessor::timerCallback()
{
    // A plug-in's message thread may move: JUCE hands it to the host's own thread when
    // the host runs the plug-in's events (as VST3 hosts do once the editor is open).
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    for (auto* model : models)
        model->deliverArrangementMessages();

    announce (pendingAnnouncements.exchange (0, std::memory_order_relaxed));
}

//==============================================================================
int DalvuneTQ5190AudioProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

void DalvuneTQ5190AudioProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, numPrograms))
        return;

    currentProgram.store (index);
    copyProgramToLiveValues();
    announceProgramChange();
}

void DalvuneTQ5190AudioProcessor::announceProgramChange()
{
    announceAll();

    parametersChanged.store (true, std::memory_order_relaxed);
    channelChanged.store (true, std::memory_order_relaxed);
    presetChanged.store (true, std::memory_order_relaxed);
}

DalvuneTQ5190AudioProcessor::WholeStateWrite::WholeStateWrite (DalvuneTQ5190AudioProcessor& p)
    : owner (p), lock (p.wholeStateWriteLock)
{
    owner.wholeStateVersion.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
}

DalvuneTQ5190AudioProcessor::WholeStateWrite::~WholeStateWrite()
{
    owner.wholeStateVersion.fetch_add (1, std::memory_order_release);
}

const juce::String DalvuneTQ5190AudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, numPrograms))
        return {};

    const auto& slot = programs[(size_t) index];
    return PresetLibrary::nameOf (slot.getPresetPath (slot.getActiveChannel()));
}

template <typename Build>
auto DalvuneTQ5190AudioProcessor::readWholeState (Build&& build) const
{
    for (;;)
    {
        const auto before = wholeStateVersion.load (std::memory_order_acquire);
        auto result = build();
        std::atomic_thread_fence (std::memory_order_acquire);

        if ((before & 1u) == 0 && wholeStateVersion.load (std::memory_order_relaxed) == before)
            return result;

        std::this_thread::yield();
    }
}

void DalvuneTQ5190AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*readWholeState ([this] { return createPatchXml (false); }), destData);
}

void DalvuneTQ5190AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto element = PatchDocument::fromBinary (data, sizeInBytes))
        loadPatchXml (std::move (element), false);
}

void DalvuneTQ5190AudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*readWholeState ([this] { return createProgramXml(); }), destData);
}

void DalvuneTQ5190AudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto element = PatchDocument::fromBinary (data, sizeInBytes))
        loadProgramXml (std::move (element));
}

//==============================================================================
std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createDocumentRoot() const
{
    auto root = std::make_unique<juce::XmlElement> (PatchDocument::rootTag);
    root->setAttribute ("version", PatchDocument::formatVersion);
    root->createNewChildElement (PatchDocument::deviceNameTag)->addTextElement (PatchDocument::deviceName);

    auto* properties = root->createNewChildElement (PatchDocument::propertiesTag);
    properties->setAttribute ("deviceProductID", PatchDocument::productId);
    properties->setAttribute ("deviceVersion", PatchDocument::deviceVersion);
    properties->setAttribute ("presetVersion", PatchDocument::presetVersion);
    return root;
}

void DalvuneTQ5190AudioProcessor::addValueElements (juce::XmlElement& parent, const ProgramSlot& slot, int channel)
{
    for (int i = 0; i < ParameterTable::count; ++i)
    {
        auto* value = parent.createNewChildElement (PatchDocument::valueTag);
        value->setAttribute ("property", ParameterTable::entries[(size_t) i].id);
        value->setAttribute ("type", PatchDocument::typeOf (i));
        value->addTextElement (PatchDocument::encode (i, slot.get (channel, i)));
    }
}

std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createPatchXml (bool oneChannel) const
{
    auto root = createDocumentRoot();
    auto* properties = root->getChildByName (PatchDocument::propertiesTag);
    const auto& current = currentSlot();

    if (oneChannel)
    {
        addValueElements (*properties, current, current.getActiveChannel());
        return root;
    }

    properties->setAttribute ("activePreset", currentProgram.load());

    for (int p = 0; p < numPrograms; ++p)
    {
        const auto& slot = programs[(size_t) p];
        auto* preset = properties->createNewChildElement (PatchDocument::presetTag);
        preset->setAttribute ("preset", p);
        preset->setAttribute ("activeChannel", slot.getActiveChannel());

        for (int c = 0; c < ProgramSlot::numChannels; ++c)
        {
            auto* channel = preset->createNewChildElement (PatchDocument::channelTag);
            channel->setAttribute ("channel", c);
            channel->setAttribute ("presetPath", slot.getPresetPath (c));
            addValueElements (*channel, slot, c);
        }
    }

    return root;
}

std::unique_ptr<juce::XmlElement> DalvuneTQ5190AudioProcessor::createProgramXml() const
{
    auto root = createDocumentRoot();
    auto* properties = root->getChildByName (PatchDocument::propertiesTag);
    const auto& slot = currentSlot();
    properties->setAttribute ("activeChannel", slot.getActiveChannel());

    for (int c = 0; c < ProgramSlot::numChannels; ++c)
    {
        auto* channel = properties->createNewChildElement (PatchDocument::channelTag);
        channel->setAttribute ("channel", c);
        channel->setAttribute ("presetPath", slot.getPresetPath (c));
        addValueElements (*channel, slot, c);
    }

    return root;
}

void DalvuneTQ5190AudioProcessor::readValueElements (const juce::XmlElement* element, int program, int channel)
{
    auto& slot = programs[(size_t) program];

    for (; element != nullptr; element = element->getNextElement())
    {
        const int index = ParameterTable::indexForId (PatchDocument::attributeAt (*element, 0));

        if (index >= 0)
            slot.set (channel, index, PatchDocument::decode (index, element->getAllSubText()));
    }
}

void DalvuneTQ5190AudioProcessor::applyValueElements (const juce::XmlElement* element)
{
    for (; element != nullptr; element = element->getNextElement())
    {
        const int index = ParameterTable::indexForId (PatchDocument::attributeAt (*element, 0));

        if (index >= 0)
        {
            // Each value is a user's edit to the host, as a change of the knob would be.
            beginParameterGesture (index);
            setParameter (index, PatchDocument::decode (index, element->getAllSubText()));
            sendParamChangeMessageToListeners (index, getParameter (index));
            endParameterGesture (index);
        }
    }
}

int DalvuneTQ5190AudioProcessor::readChannels (const juce::XmlElement& parent, int program)
{
    auto& slot = programs[(size_t) program];
    int channel = 0;

    for (auto* channelElement : parent.getChildIterator())
    {
        if (channel >= ProgramSlot::numChannels)
            break;

        slot.setPresetPath (channel, PatchDocument::attributeAt (*channelElement, 1));
        readValueElements (channelElement->getFirstChildElement(), program, channel);
        ++channel;
    }

    return channel;
}

void DalvuneTQ5190AudioProcessor::readPrograms (const juce::XmlElement& root)
{
    int chosenProgram = 0, chosenChannel = 0;

    for (auto* properties : root.getChildIterator())
    {
        if (! PatchDocument::hasTag (*properties, PatchDocument::propertiesTag))
            continue;

        const int activePreset = PatchDocument::intAttributeAt (*properties, 3);
        int program = 0;

        for (auto* preset : properties->getChildIterator())
        {
            if (program >= numPrograms)
                break;

            auto& slot = programs[(size_t) program];
            const int storedChannel = PatchDocument::intAttributeAt (*preset, 1);
            slot.activeChannel.store (PatchDocument::channelFrom (storedChannel));

            const int channelsRead = readChannels (*preset, program);

            if (program == activePreset && juce::isPositiveAndBelow (storedChannel, channelsRead))
            {
                chosenProgram = program;
                chosenChannel = storedChannel;
            }

            ++program;
        }
    }

    currentProgram.store (chosenProgram);
    programs[(size_t) chosenProgram].activeChannel.store (chosenChannel);
    copyProgramToLiveValues();
}

void DalvuneTQ5190AudioProcessor::readCurrentProgram (const juce::XmlElement& root)
{
    const int program = currentProgram.load();
    auto& slot = programs[(size_t) program];

    for (auto* properties : root.getChildIterator())
    {
        if (! PatchDocument::hasTag (*properties, PatchDocument::propertiesTag))
            continue;

        slot.activeChannel.store (PatchDocument::channelFrom (PatchDocument::intAttributeAt (*properties, 3)));
        readChannels (*properties, program);
    }

    copyProgramToLiveValues();
}

PatchLoadResult DalvuneTQ5190AudioProcessor::loadPatchXml (std::unique_ptr<juce::XmlElement> root, bool fromPresetFile)
{
    if (fromPresetFile)
    {
        if (root == nullptr || ! PatchDocument::hasTag (*root, PatchDocument::rootTag))
            return notPatch;

        const juce::XmlElement* properties = nullptr;

        for (auto* child : root->getChildIterator())
        {
            if (PatchDocument::hasTag (*child, PatchDocument::propertiesTag))
            {
                properties = child;
                break;
            }
        }

        if (properties == nullptr)
            return notPatch;

        if (PatchDocument::attributeAt (*properties, 0) != PatchDocument::productId)
            return otherProduct;

        applyValueElements (properties->getFirstChildElement());

        return PatchDocument::attributeAt (*properties, 2).getDoubleValue() > 1.0 ? newerVersion : loaded;
    }

    if (root == nullptr)
        return notPatch;

    if (! PatchDocument::hasTag (*root, PatchDocument::rootTag))
        return stateLoaded;

    {
        const WholeStateWrite write (*this);
        readPrograms (*root);
    }

    // Outside the write: a listener may well ask for the state it has just been given.
    announceProgramChange();
    return stateLoaded;
}

bool DalvuneTQ5190AudioProcessor::loadProgramXml (std::unique_ptr<juce::XmlElement> root)
{
    if (root == nullptr || ! PatchDocument::hasTag (*root, PatchDocument::rootTag))
        return false;

    {
        const WholeStateWrite write (*this);
        readCurrentProgram (*root);
    }

    announceProgramChange();
    return true;
}

bool DalvuneTQ5190AudioProcessor::differsFromPatchXml (std::unique_ptr<juce::XmlElement> root)
{
    if (root == nullptr || ! PatchDocument::hasTag (*root, PatchDocument::rootTag))
        return false;

    for (auto* properties : root->getChildIterator())
    {
        if (! PatchDocument::hasTag (*properties, PatchDocument::propertiesTag))
            continue;

        for (auto* value : properties->getChildIterator())
        {
            const int index = ParameterTable::indexForId (PatchDocument::attributeAt (*value, 0));

            if (index < 0)
                continue;

            float current = getParameter (index);

            if (index == ParameterTable::onBypass || index == ParameterTable::stereoOn)
                current = current > 0.0f ? 1.0f : 0.0f;

            if (std::abs (current - PatchDocument::decode (index, value->getAllSubText())) >= 1.0e-5f)
                return true;
        }
    }

    return false;
}

//==============================================================================
int DalvuneTQ5190AudioProcessor::getActiveChannel() const
{
    return currentSlot().getActiveChannel();
}

void DalvuneTQ5190AudioProcessor::selectChannel (int channel)
{
    if (channel != 0 && channel != 1)
        return;

    currentSlot().activeChannel.store (channel);
    copyProgramToLiveValues();

    // Each value reaches the host as a user's edit, so that a host recording touch
    // automation keeps the switch.
    for (int i = 0; i < ParameterTable::count; ++i)
    {
        beginParameterGesture (i);
        sendParamChangeMessageToListeners (i, getParameter (i));
        endParameterGesture (i);
    }

    presetChanged.store (true, std::memory_order_relaxed);
    parametersChanged.store (true, std::memory_order_relaxed);
    updateHostDisplay();
}

void DalvuneTQ5190AudioProcessor::copyChannel (int fromChannel, int toChannel)
{
    if ((fromChannel != 0 && fromChannel != 1) || (toChannel != 0 && toChannel != 1))
        return;

    auto& slot = currentSlot();

    for (int i = 0; i < ParameterTable::count; ++i)
        slot.set (toChannel, i, slot.get (fromChannel, i));
}

const juce::String DalvuneTQ5190AudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String DalvuneTQ5190AudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

//==============================================================================
juce::String DalvuneTQ5190AudioProcessor::getCurrentPresetPath() const
{
    const auto& slot = currentSlot();
    return slot.getPresetPath (slot.getActiveChannel());
}

juce::String DalvuneTQ5190AudioProcessor::getPresetPath (int channel) const
{
    return currentSlot().getPresetPath (juce::jlimit (0, ProgramSlot::numChannels - 1, channel));
}

void DalvuneTQ5190AudioProcessor::setCurrentPresetPath (const juce::String& path)
{
    auto& slot = currentSlot();
    slot.setPresetPath (slot.getActiveChannel(), PresetLibrary::normalise (path));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DalvuneTQ5190AudioProcessor();
}
