/*
 * Tests the two parameter channels the processor keeps, 0 (A) and 1 (B), and what the host is told
 * when they are switched or copied. Each test changes values with setParameter, which acts on the
 * active channel, and reads them back through getParameter, getLiveValue or a HostEventLog. The
 * log listens only around the call under test, so events from the preparation are not counted.
 */
#include "AudioEngine.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "HostEventLog.h"

#include <gtest/gtest.h>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

TEST (AbCompare, FreshChannelBHoldsTheDefaultsAndTheSamePreset)
{
    auto p = std::make_unique<Processor>();
    p->selectChannel (1);
    EXPECT_EQ (p->getActiveChannel(), 1);
    EXPECT_EQ (p->getParameter (ParameterTable::reverb), 0.5f);
    EXPECT_EQ (p->getParameter (ParameterTable::onBypass), 1.0f);
    EXPECT_EQ (p->getProgramName (0), "Init");
    EXPECT_TRUE (p->presetChanged);
    EXPECT_TRUE (p->parametersChanged);
}

TEST (AbCompare, CopyThenSelectShowsTheCopiedValuesAndAnnouncesAllSeven)
{
    auto p = std::make_unique<Processor>();
    p->setParameter (ParameterTable::tone, 0.8f);
    p->copyChannel (0, 1);
    // Set after the copy: channel 0 now holds 0.2 while channel 1 keeps 0.8, so a copy that merely
    // shared its values would show.
    p->setParameter (ParameterTable::tone, 0.2f);

    HostEventLog log;
    p->addListener (&log);
    p->selectChannel (1);
    p->removeListener (&log);

    EXPECT_EQ (p->getParameter (ParameterTable::tone), 0.8f);
    EXPECT_EQ (p->getLiveValue (ParameterTable::tone), 0.8f);
    const auto changes = log.values();
    ASSERT_EQ (changes.size(), 7u);

    // The switch announces the values in index order, changed or not; only tone differs between
    // the channels here.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (changes[(size_t) i].first, i);

    p->selectChannel (0);
    EXPECT_EQ (p->getParameter (ParameterTable::tone), 0.2f);
}

TEST (AbCompare, SwitchingChannelsIsOneGesturePerValue)
{
    // A host recording touch automation keeps the switch: every value inside its own
    // begin and end.
    auto p = std::make_unique<Processor>();
    p->copyChannel (0, 1);
    p->selectChannel (1);
    p->setParameter (ParameterTable::tone, 0.8f);
    p->setParameter (ParameterTable::reverbType, 0.75f);

    HostEventLog host;
    p->addListener (&host);
    p->selectChannel (0);
    p->removeListener (&host);

    const auto events = host.take();
    // Channel 0 still holds the default 0.5, because the 0.8 was set while channel 1 was active.
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::tone), "b 0.500 e");
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::reverbType), "b 0.000 e");
    // Seven values with a begin, a value and an end each: 7 x 3 = 21.
    EXPECT_EQ (events.size(), 21u);
}

TEST (AbCompare, CopyingNeverChangesWhatTheHostHears)
{
    auto p = std::make_unique<Processor>();
    p->setParameter (ParameterTable::reverb, 0.9f);
    p->selectChannel (1);
    p->setParameter (ParameterTable::reverb, 0.1f);
    // Cleared after the preparation, so that a true value below can only come from copyChannel.
    p->parametersChanged = false;

    HostEventLog log;
    p->addListener (&log);
    // Channel 1 is active, so the copy lands on the channel that is not heard and the live 0.1
    // stays.
    p->copyChannel (1, 0);
    p->removeListener (&log);

    EXPECT_TRUE (log.values().empty());
    EXPECT_FALSE (p->parametersChanged);
    EXPECT_EQ (p->getLiveValue (ParameterTable::reverb), 0.1f);

    p->selectChannel (0);
    EXPECT_EQ (p->getParameter (ParameterTable::reverb), 0.1f) << "B was copied onto A";
}

TEST (AbCompare, ChannelsWithDifferentModelsSwitchModels)
{
    auto p = std::make_unique<Processor>();
    p->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 48000 / 10);
    juce::MidiBuffer midi;

    p->copyChannel (0, 1);
    p->selectChannel (1);
    p->setParameter (ParameterTable::reverbType, 0.25f);
    audio.clear();
    // The block has 4800 samples, more than the 2400 (50 ms) for which a new type must rest, so
    // the switch starts within this one call.
    p->processBlock (audio, midi);
    EXPECT_EQ (p->getEngine().getIncomingModel(), 1);

    p->selectChannel (0);
    audio.clear();
    p->processBlock (audio, midi);
    EXPECT_EQ (p->getEngine().getIncomingModel(), 0) << "back to the room";
}

TEST (AbCompare, InvalidChannelsAreIgnored)
{
    auto p = std::make_unique<Processor>();
    p->selectChannel (2);
    p->selectChannel (-1);
    p->copyChannel (0, 5);
    EXPECT_EQ (p->getActiveChannel(), 0);
}

TEST (AbCompare, HostStateKeepsTheActiveChannelOfEachProgram)
{
    auto p = std::make_unique<Processor>();
    p->setCurrentProgram (2);
    p->selectChannel (1);
    p->setParameter (ParameterTable::wetLevel, 0.3f);

    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);

    auto restored = std::make_unique<Processor>();
    // A fresh processor starts on channel 0 with defaults, so what it reports below must come from
    // the chunk.
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (restored->getCurrentProgram(), 2);
    EXPECT_EQ (restored->getActiveChannel(), 1);
    EXPECT_EQ (restored->getParameter (ParameterTable::wetLevel), 0.3f);
    EXPECT_TRUE (restored->channelChanged);
}
} // namespace
