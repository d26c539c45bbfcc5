#include "DalvuneTQ5190AudioProcessor.h"

#include "DalvuneTQ5190AudioProcessorEditor.h"
#include "PresetLibrary.h"
#include "ProcessorParameter.h"

namespace
{
// How often the message thread looks for a reverb-type change that has rested
// long enough. Changes may arrive on the audio thread, which must not touch a timer.
constexpr int typeChangePollMs = 10;
} // namespace

DalvuneTQ5190AudioProcessor::DalvuneTQ5190AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    initialisePrograms();

    for (int i = 0; i < ParameterTable::count; ++i)
    {
        auto parameter = std::make_unique<ProcessorParameter> (*this, i);
        parameterObjects[(size_t) i] = parameter.get();
        addParameter (parameter.release());
    }

    // Hosts build plug-ins on the message thread; JUCE's LV2 manifest helper builds
    // one with no message loop at all, and then there is nothing to poll for.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (typeChangePollMs);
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
            slot.presetPath[(size_t) channel] = ProgramSlot::initialPresetPath;

            for (int i = 0; i < ParameterTable::count; ++i)
                slot.set (channel, i, getParameterDefaultValue (i));
        }
    }

    for (int i = 0; i < ParameterTable::count; ++i)
        currentValues[(size_t) i].store (getParameterDefaultValue (i), std::memory_order_relaxed);
}

//==============================================================================
const juce::String DalvuneTQ5190AudioProcessor::getName() const
{
    return "Dalvune TQ5190";
}

void DalvuneTQ5190AudioProcessor::prepareToPlay (double, int)
{
}

void DalvuneTQ5190AudioProcessor::releaseResources()
{
}

void DalvuneTQ5190AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numIn = getTotalNumInputChannels();
    const auto numOut = getTotalNumOutputChannels();

    if (numIn == 1 && numOut > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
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
    return 0.0;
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

    value = juce::jlimit (0.0f, 1.0f, value);

    auto& slot = currentSlot();
    slot.set (slot.getActiveChannel(), index, value);
    currentValues[(size_t) index].store (value, std::memory_order_relaxed);
    parametersChanged.store (true, std::memory_order_relaxed);

    if (index == ParameterTable::reverbType)
    {
        lastTypeChangeMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
        typeChangePending.store (true, std::memory_order_release);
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

void DalvuneTQ5190AudioProcessor::timerCallback()
{
    if (! typeChangePending.load (std::memory_order_acquire))
        return;

    const auto elapsed = juce::Time::getMillisecondCounter() - lastTypeChangeMs.load (std::memory_order_relaxed);

    if (elapsed < (juce::uint32) modelSwitchDelayMs)
        return;

    typeChangePending.store (false, std::memory_order_relaxed);
    requestedModel.store (ParameterTable::modelIndexFor (getLiveValue (ParameterTable::reverbType)),
                          std::memory_order_release);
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

    currentProgram.store (index, std::memory_order_relaxed);

    const auto& slot = currentSlot();
    const auto channel = slot.getActiveChannel();

    for (int i = 0; i < ParameterTable::count; ++i)
    {
        const auto value = slot.get (channel, i);
        setParameter (i, value);
        sendParamChangeMessageToListeners (i, value);
    }

    parametersChanged.store (true, std::memory_order_relaxed);
    channelChanged.store (true, std::memory_order_relaxed);
    presetChanged.store (true, std::memory_order_relaxed);
}

const juce::String DalvuneTQ5190AudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, numPrograms))
        return {};

    const auto& slot = programs[(size_t) index];
    return PresetLibrary::nameOf (slot.presetPath[(size_t) slot.getActiveChannel()]);
}

void DalvuneTQ5190AudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void DalvuneTQ5190AudioProcessor::setStateInformation (const void*, int)
{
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
    return slot.presetPath[(size_t) slot.getActiveChannel()];
}

juce::String DalvuneTQ5190AudioProcessor::getPresetPath (int channel) const
{
    return currentSlot().presetPath[(size_t) juce::jlimit (0, ProgramSlot::numChannels - 1, channel)];
}

void DalvuneTQ5190AudioProcessor::setCurrentPresetPath (const juce::String& path)
{
    auto& slot = currentSlot();
    slot.presetPath[(size_t) slot.getActiveChannel()] = path;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DalvuneTQ5190AudioProcessor();
}
