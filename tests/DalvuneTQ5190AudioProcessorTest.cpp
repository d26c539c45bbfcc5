/*
 * Drives the processor through the calls a host makes (parameters, programs, saved state, bus
 * layouts and audio blocks) and checks the values, change flags, listener events and engine state
 * that follow. Tests of notifications attach a log around the one change they study, and some must
 * run the JUCE message loop before delivery can be seen. Tests of model switching call
 * prepareToPlay first and then push silence through the play helper, so time there is counted in
 * samples and not on the clock.
 */
#include "DalvuneTQ5190AudioProcessor.h"
#include "AudioEngine.h"
#include "HostEventLog.h"

#include <thread>

#include <gtest/gtest.h>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

class ProcessorTest : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so programs, values and flags set in one test
    // never reach the next.
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();
};

TEST_F (ProcessorTest, FreshInstanceHoldsTheDefaults)
{
    EXPECT_EQ (processor->getName(), "Dalvune TQ5190");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getNumPrograms(), 12);
    EXPECT_EQ (processor->getNumParameters(), 7);

    // One table serves both the current value and the default, since a new instance must hold its
    // defaults. These numbers are exact in binary, so plain equality is enough.
    const float defaults[] = { 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f };
    // The last four parameters are shown at ten times their stored value, so 0.5 reads "5.00".
    const char* texts[] = { "On", "Room", "Off", "5.00", "5.00", "5.00", "5.00" };
    const char* ids[] = { "onBypass", "reverbType", "stereoOn", "reverb", "tone", "wetLevel", "dryLevel" };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (processor->getParameter (i), defaults[i]) << i;
        EXPECT_EQ (processor->getParameterDefaultValue (i), defaults[i]) << i;
        EXPECT_EQ (processor->getParameterText (i), texts[i]) << i;
        EXPECT_EQ (processor->getParameterName (i), ids[i]) << i;
    }

    for (int p = 0; p < 12; ++p)
        EXPECT_EQ (processor->getProgramName (p), "Init") << p;

    EXPECT_EQ (processor->getCurrentPresetPath(), "Init.otqp");
    EXPECT_FALSE (processor->presetChanged);
    EXPECT_FALSE (processor->parametersChanged);
    EXPECT_FALSE (processor->channelChanged);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
}

TEST_F (ProcessorTest, ValuesAreClampedAndFlagTheEditor)
{
    processor->setParameter (3, 1.7f);
    EXPECT_EQ (processor->getParameter (3), 1.0f);
    EXPECT_EQ (processor->getParameterText (3), "10.00");
    EXPECT_TRUE (processor->parametersChanged);

    processor->setParameter (3, -0.2f);
    EXPECT_EQ (processor->getParameter (3), 0.0f);
    EXPECT_EQ (processor->getParameterText (3), "0.00");
    // The live value is checked as well as the stored one, so a clamp applied to only one of them
    // would be caught.
    EXPECT_EQ (processor->getLiveValue (3), 0.0f);
}

TEST_F (ProcessorTest, OutOfRangeIndicesChangeNothing)
{
    // Valid parameters are 0 to 6 and valid programs 0 to 11, so 7 and 12 are the first indices
    // past the end.
    processor->setParameter (7, 0.3f);
    processor->setParameter (-1, 0.3f);
    processor->setCurrentProgram (12);
    processor->setCurrentProgram (-1);

    EXPECT_FALSE (processor->parametersChanged);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // Reads outside the range answer with zero or an empty string.
    EXPECT_EQ (processor->getParameter (9), 0.0f);
    EXPECT_EQ (processor->getParameterName (-1), "");
    EXPECT_EQ (processor->getParameterText (7), "");
    EXPECT_EQ (processor->getParameterDefaultValue (8), 0.0f);
    EXPECT_EQ (processor->getProgramName (12), "");
}

TEST_F (ProcessorTest, ReverbTypeTextNamesTheModelOfItsBand)
{
    // clang-format off
    const std::pair<float, const char*> cases[] = { { 0.25f, "Hall" }, { 0.2500001f, "Plate" },
                                                    { 0.7499998f, "Spring" }, { 0.76f, "Shimmer" } };
    // clang-format on

    for (auto [value, text] : cases)
    {
        // The values sit close to the band edges, and an edge belongs to the band below it: 0.25
        // is still "Hall", while 0.2500001 is already "Plate".
        processor->setParameter (1, value);
        EXPECT_EQ (processor->getParameterText (1), text) << value;
    }
}

TEST_F (ProcessorTest, SelectingAProgramAnnouncesItsActiveChannelValues)
{
    // setParameter writes into the current program, so program 3 has to be selected before its
    // values are stored.
    processor->setCurrentProgram (3);
    // All seven values differ from each other and from the defaults, so a swapped index or a
    // parameter left behind shows up.
    const float programThree[] = { 0.0f, 0.5f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f };

    for (int i = 0; i < 7; ++i)
        processor->setParameter (i, programThree[i]);

    // Leaving program 3 and clearing the flags makes the later selection a real change, and the
    // only one that can raise them.
    processor->setCurrentProgram (0);
    processor->presetChanged = processor->parametersChanged = processor->channelChanged = false;

    HostEventLog log;
    processor->addListener (&log);
    processor->setCurrentProgram (3);
    processor->removeListener (&log);

    EXPECT_EQ (processor->getCurrentProgram(), 3);
    const auto changes = log.values();
    // Stops the test here on a wrong count, because the loop below indexes seven entries.
    ASSERT_EQ (changes.size(), 7u);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (changes[(size_t) i].first, i);
        EXPECT_EQ (changes[(size_t) i].second, programThree[i]);
        EXPECT_EQ (processor->getLiveValue (i), programThree[i]);
    }

    EXPECT_TRUE (processor->presetChanged);
    EXPECT_TRUE (processor->parametersChanged);
    EXPECT_TRUE (processor->channelChanged);

    // Program 0 kept its own values.
    processor->setCurrentProgram (0);
    EXPECT_EQ (processor->getParameter (3), 0.5f);
}

TEST_F (ProcessorTest, AProgramSelectedOnAnotherThreadIsAnnouncedFromTheMessageThread)
{
    // A host may change programs on its audio thread, where no listener may be called.
    processor->setCurrentProgram (5);
    // Stored before the listener is attached, so this edit is not part of what the log receives.
    processor->setParameter (ParameterTable::tone, 0.9f);
    processor->setCurrentProgram (0);

    HostEventLog host;
    processor->addListener (&host);
    // The join makes sure the program change has finished before anything is checked, while the
    // message loop has not yet run.
    std::thread ([this] { processor->setCurrentProgram (5); }).join();

    EXPECT_TRUE (host.take().empty());
    EXPECT_EQ (processor->getLiveValue (ParameterTable::tone), 0.9f) << "the audio path hears it at once";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    const auto events = host.take();
    // All seven parameters are announced, although tone is the only one edited here.
    EXPECT_EQ (events.size(), 7u);
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::tone), "0.900");
    processor->removeListener (&host);
}

TEST_F (ProcessorTest, AStateRestoredByTheHostMakesNoGesture)
{
    juce::MemoryBlock state;
    processor->setParameter (ParameterTable::reverb, 0.2f);
    processor->getStateInformation (state);
    // Moves the value away from the saved 0.2, so the restore has something to bring back.
    processor->setParameter (ParameterTable::reverb, 0.7f);

    HostEventLog host;
    processor->addListener (&host);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->removeListener (&host);

    const auto events = host.take();
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::reverb), "0.200");
    // Seven is one event per parameter, which leaves no room for gesture starts or ends.
    EXPECT_EQ (events.size(), 7u);
}

TEST_F (ProcessorTest, PresetPathBelongsToTheActiveChannelOfTheCurrentProgram)
{
    processor->setCurrentPresetPath ("Halls\\Big Room.otqp");
    EXPECT_EQ (processor->getCurrentPresetPath(), "Halls\\Big Room.otqp");
    EXPECT_EQ (processor->getPresetPath (0), "Halls\\Big Room.otqp");
    EXPECT_EQ (processor->getPresetPath (1), "Init.otqp");
    // The program name is the file name without its folder and extension: "Halls\Big Room.otqp"
    // gives "Big Room".
    EXPECT_EQ (processor->getProgramName (0), "Big Room");
    EXPECT_EQ (processor->getProgramName (1), "Init");
}

TEST_F (ProcessorTest, HostParametersUseTheStableIdsAndTheSameSetterPath)
{
    const auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        // The cast gives null for a parameter without an ID, so the test must stop before using
        // the pointer.
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), processor->getParameterName (i));
        EXPECT_EQ (withId->getDefaultValue(), processor->getParameterDefaultValue (i));
        EXPECT_EQ (withId->getCurrentValueAsText(), processor->getParameterText (i));
        EXPECT_TRUE (withId->isAutomatable());
    }

    HostEventLog log;
    processor->addListener (&log);
    // 1.3 must arrive as 1.0, which shows that this route clamps as setParameter does.
    processor->setParameterNotifyingHost (4, 1.3f);
    processor->removeListener (&log);

    EXPECT_EQ (params[4]->getValue(), 1.0f);
    EXPECT_EQ (processor->getLiveValue (4), 1.0f);
    EXPECT_TRUE (processor->parametersChanged);
    const auto changes = log.values();
    // A change announced twice, once on each of two paths, would give two entries.
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0].first, 4);

    EXPECT_EQ (params[1]->getText (0.5f, 100), "Plate");
    // Parsing reverses the display scale: "2.50" divided by ten is 0.25.
    EXPECT_EQ (params[3]->getValueForText ("2.50"), 0.25f);
}

TEST_F (ProcessorTest, TailLengthGrowsWithTheReverbAmount)
{
    // Starting from zero means that even the lowest reverb setting must report a tail above zero.
    double previous = 0.0;

    for (float reverb : { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f })
    {
        processor->setParameter (ParameterTable::reverb, reverb);
        const double tail = processor->getTailLengthSeconds();
        EXPECT_GT (tail, previous) << reverb;
        previous = tail;
    }

    EXPECT_GT (previous, 30.0) << "the longest setting rings for tens of seconds";
}

TEST_F (ProcessorTest, ChannelNamesCountFromOne)
{
    EXPECT_EQ (processor->getInputChannelName (0), "1");
    EXPECT_EQ (processor->getOutputChannelName (1), "2");
    EXPECT_TRUE (processor->isInputChannelStereoPair (0));
}

TEST_F (ProcessorTest, AcceptsOnlyTheThreeChannelConfigurations)
{
    using Set = juce::AudioChannelSet;

    const auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Stereo may not be folded down to mono, although mono may be widened to stereo.
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::createLCR(), Set::createLCR())));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
}

/** Runs silence through a prepared processor in blocks of 64 samples. */
void play (Processor& p, int numSamples)
{
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples; done += 64)
    {
        // processBlock works in place, so the previous output has to be wiped to keep the input
        // silent.
        block.clear();
        // The view shares the block's memory and only shortens the last round: 2269 samples make
        // 35 blocks of 64 and one of 29.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, std::min (64, numSamples - done));
        p.processBlock (view, midi);
    }
}

TEST_F (ProcessorTest, ModelSwitchWaitsUntilTheTypeHasRestedFor50msOfAudio)
{
    processor->prepareToPlay (48000.0, 64);
    // 50 ms at 48000 Hz is 2400 samples.
    EXPECT_EQ (processor->getEngine().getSwitchDelaySamples(), 2400);

    processor->setParameter (1, 0.5f);
    play (*processor, 64);
    EXPECT_EQ (processor->getEngine().getSamplesUntilSwitch(), 2400 - 64);

    // Changes every 20 ms of audio keep postponing the switch, however fast the
    // audio is processed.
    for (float v : { 0.6f, 0.7f, 0.3f })
    {
        // 960 samples are 20 ms, well short of the 2400 needed. The last change, to 0.3, starts
        // the full wait again.
        play (*processor, 960);
        processor->setParameter (1, v);
        EXPECT_FALSE (processor->getEngine().isCrossfading());
    }

    // 37 blocks of 64 are 2368 samples, so the wait ends in the middle of the next block.
    play (*processor, 2368);
    EXPECT_FALSE (processor->getEngine().isCrossfading()) << "32 samples to go";
    EXPECT_EQ (processor->getEngine().getActiveModel(), 0);

    play (*processor, 64);
    EXPECT_TRUE (processor->getEngine().isCrossfading());
    // 0.3 lies in the "Plate" band, which is model 2; the values passed through on the way leave
    // no trace.
    EXPECT_EQ (processor->getEngine().getIncomingModel(), 2);
    // -1 means that no switch is pending.
    EXPECT_EQ (processor->getEngine().getSamplesUntilSwitch(), -1);
}

TEST_F (ProcessorTest, AnUnchangedTypeSentAgainDoesNotHoldTheSwitchOff)
{
    processor->prepareToPlay (48000.0, 64);
    processor->setParameter (1, 1.0f);

    // A host that sends its automation every block, value unchanged.
    for (int block = 0; block < 40; ++block)
    {
        // 40 blocks are 2560 samples, just over the 2400 of the wait. If each repeat restarted it,
        // the countdown would never fall below 2336.
        processor->setParameter (1, 1.0f);
        play (*processor, 64);
    }

    EXPECT_EQ (processor->getEngine().getIncomingModel(), 4);
}

TEST_F (ProcessorTest, NoTimeOnTheClockIsNeededForASwitch)
{
    // Nothing runs on the message thread here: the switch comes from the audio alone.
    processor->prepareToPlay (44100.0, 512);
    processor->setParameter (1, 1.0f);
    // 50 ms at 44100 Hz is 2205 samples, and the extra 64 carry the audio past that point. The
    // blocks are smaller than the 512 announced to prepareToPlay.
    play (*processor, 2205 + 64);
    EXPECT_EQ (processor->getEngine().getIncomingModel(), 4);
}

struct ArrangementLog final : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

TEST_F (ProcessorTest, ArrangementMessagesArriveThroughTheMessageLoop)
{
    processor->prepareToPlay (48000.0, 64);
    ArrangementLog log;
    processor->getEngine().getModel (0).addActionListener (&log);

    // Its timer delivers them; stopped here, so that nothing but the audio path runs.
    EXPECT_TRUE (processor->isTimerRunning());
    // With the timer stopped, the manual timerCallback below is the only thing that can deliver
    // the message.
    processor->stopTimer();

    processor->setParameter (2, 1.0f);
    play (*processor, 64);
    // Running the loop gives a message posted too early the chance to arrive and fail the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (log.messages.isEmpty()) << "posting from the audio thread would lock: it only counts";

    processor->timerCallback();
    // Action messages are delivered asynchronously, so the loop must run once more before the log
    // can hold one.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (log.messages.size(), 1);
    EXPECT_EQ (log.messages[0], "ModuleViewController arrangeModelInputsOutputs");
    // The log is a local object and is destroyed before the processor, so it must be unregistered
    // first.
    processor->getEngine().getModel (0).removeActionListener (&log);
}
} // namespace
