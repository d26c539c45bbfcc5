/*
 * Checks the parameters as a host meets them, through the list that getParameters returns and in
 * the order of the ParameterTable indices. A written value is clamped to 0 to 1, moved to a step
 * if the parameter is a switch or the model list, and then read back the same by the host and as
 * the live value. Saving and reloading must preserve that result. When a host's value was moved to
 * a step, the host is told so later, from the message thread and never during its own call.
 */
#include "ProcessorParameter.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "HostEventLog.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

// Relies on the processor registering its parameters in ParameterTable order. The index must be
// below ParameterTable::count, as the pointer is dereferenced unchecked.
juce::AudioProcessorParameter& parameter (Processor& p, int index)
{
    return *p.getParameters()[index];
}

TEST (ProcessorParameter, HostsSeeAListOfModelsTwoSwitchesAndFourKnobs)
{
    Processor p;

    auto& type = parameter (p, ParameterTable::reverbType);
    EXPECT_TRUE (type.isDiscrete());
    EXPECT_FALSE (type.isBoolean());
    // Five steps put the models at 0, 0.25, 0.5, 0.75 and 1, in the order of the names below.
    EXPECT_EQ (type.getNumSteps(), 5);
    EXPECT_EQ (type.getAllValueStrings(), juce::StringArray ({ "Room", "Hall", "Plate", "Spring", "Shimmer" }));

    for (int index : { ParameterTable::onBypass, ParameterTable::stereoOn })
    {
        auto& toggle = parameter (p, index);
        EXPECT_TRUE (toggle.isDiscrete()) << index;
        EXPECT_TRUE (toggle.isBoolean()) << index;
        EXPECT_EQ (toggle.getNumSteps(), 2) << index;
        EXPECT_EQ (toggle.getAllValueStrings(), juce::StringArray ({ "Off", "On" })) << index;
    }

    for (int index : { ParameterTable::reverb, ParameterTable::tone, ParameterTable::wetLevel, ParameterTable::dryLevel })
    {
        auto& knob = parameter (p, index);
        EXPECT_FALSE (knob.isDiscrete()) << index;
        EXPECT_FALSE (knob.isBoolean()) << index;
        // A continuous knob reports JUCE's default step count and, below, no list of texts, so
        // hosts do not offer it as a choice.
        EXPECT_EQ (knob.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << index;
        EXPECT_TRUE (knob.getAllValueStrings().isEmpty()) << index;
    }
}

TEST (ProcessorParameter, AValueBetweenStepsIsReadBackAsTheStepItSelects)
{
    struct Case
    {
        int index;
        // The value handed to setValue and the one expected from getValue; they differ where
        // clamping or a step comes in between.
        float written, readBack;
        const char* text;
    };

    // A switch is on for anything above 0. The model list rounds up to the next quarter: 0.76 * 4
    // is 3.04, which gives step 4, so 1.0 and Shimmer, while 0.25 sits on a step and stays Hall.
    // Values outside 0 to 1 are clamped first. Knobs keep their value and show it times ten with
    // two decimals.
    const Case cases[] = {
        { ParameterTable::onBypass, 0.82f, 1.0f, "On" },
        { ParameterTable::onBypass, 1.0e-6f, 1.0f, "On" },
        { ParameterTable::onBypass, 0.0f, 0.0f, "Off" },
        { ParameterTable::stereoOn, 0.4f, 1.0f, "On" },
        { ParameterTable::stereoOn, -0.3f, 0.0f, "Off" },
        { ParameterTable::reverbType, 0.2500001f, 0.5f, "Plate" },
        { ParameterTable::reverbType, 0.25f, 0.25f, "Hall" },
        { ParameterTable::reverbType, 1.0e-7f, 0.25f, "Hall" },
        { ParameterTable::reverbType, 0.7499998f, 0.75f, "Spring" },
        { ParameterTable::reverbType, 0.76f, 1.0f, "Shimmer" },
        { ParameterTable::reverbType, 1.5f, 1.0f, "Shimmer" },
        { ParameterTable::reverb, 0.123f, 0.123f, "1.23" },
        { ParameterTable::tone, 1.7f, 1.0f, "10.00" },
    };

    for (const auto& c : cases)
    {
        // A new processor per row, so that no row can pass on a value left by the one before.
        Processor p;
        parameter (p, c.index).setValue (c.written);
        EXPECT_EQ (parameter (p, c.index).getValue(), c.readBack) << c.index << " " << c.written;
        EXPECT_EQ (parameter (p, c.index).getCurrentValueAsText(), c.text) << c.index << " " << c.written;
        // The live value must already be the step as well, not the raw value that was written.
        EXPECT_EQ (p.getLiveValue (c.index), c.readBack) << c.index << " " << c.written;
    }
}

TEST (ProcessorParameter, StepsSelectWhatTheWrittenValuesSelected)
{
    // The same switch positions, the same model and the same text for any value.
    for (int k = -10; k <= 1010; ++k)
    {
        // Runs from -0.010 to 1.010 in thousandths, so both ends are overshot and each quarter is
        // met exactly.
        const float written = (float) k / 1000.0f;
        const float clamped = juce::jlimit (0.0f, 1.0f, written);

        for (int index = 0; index < ParameterTable::count; ++index)
        {
            // Snapping may change the number but not its meaning, so text and model are compared
            // before and after it.
            const float snapped = ParameterTable::snap (index, clamped);
            ASSERT_EQ (ParameterTable::textFor (index, snapped), ParameterTable::textFor (index, clamped)) << index << " " << written;
            // On and off hang on being above 0, so a small value such as 0.001 must not snap down
            // to 0, nor 0 snap up.
            ASSERT_EQ (snapped > 0.0f, clamped > 0.0f) << index << " " << written;
        }

        ASSERT_EQ (ParameterTable::modelIndexFor (ParameterTable::snap (ParameterTable::reverbType, clamped)),
                   ParameterTable::modelIndexFor (clamped))
            << written;
    }
}

TEST (ProcessorParameter, RandomValuesSurviveASaveAndAReload)
{
    // What a validator does: random values, a save, other values, the reload.
    std::mt19937 random (1234);
    // Nearly all of these values fall between steps, so the switches and the model are moved to a
    // step before they are stored.
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

    for (int round = 0; round < 50; ++round)
    {
        Processor p;

        for (int index = 0; index < ParameterTable::count; ++index)
            parameter (p, index).setValue (uniform (random));

        std::array<float, ParameterTable::count> before {};
        for (int index = 0; index < ParameterTable::count; ++index)
            before[(size_t) index] = parameter (p, index).getValue();

        juce::MemoryBlock state;
        // Taken after the expected values were read back, so the state and the array describe the
        // same moment.
        p.getStateInformation (state);

        // Overwrites the values first; without this, a reload that did nothing would pass.
        for (int index = 0; index < ParameterTable::count; ++index)
            parameter (p, index).setValue (uniform (random));

        p.setStateInformation (state.getData(), (int) state.getSize());

        for (int index = 0; index < ParameterTable::count; ++index)
        {
            // The knobs are stored with five decimals; the steps come back exactly.
            const float tolerance = ParameterTable::numSteps (index) > 0 ? 0.0f : 6.0e-6f;
            // Rounding to five decimals shifts a value by at most 0.000005, and the tolerance of
            // 0.000006 leaves a little room for float error.
            EXPECT_NEAR (parameter (p, index).getValue(), before[(size_t) index], tolerance) << "round " << round << ", " << index;
        }
    }
}

TEST (ProcessorParameter, AHostWritingBetweenStepsIsToldTheStepFromTheMessageThread)
{
    Processor p;
    HostEventLog host;
    p.addListener (&host);

    // Moved to 1.0, so the host holds a number that is no longer right and has to be told.
    parameter (p, ParameterTable::onBypass).setValue (0.82f);
    parameter (p, ParameterTable::reverbType).setValue (0.5f); // a step: nothing to answer
    parameter (p, ParameterTable::tone).setValue (0.3f);
    EXPECT_TRUE (host.take().empty()) << "never from inside the host's own call";

    // The answer needs the message loop, which runs here for 150 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    auto events = host.take();
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::onBypass), "1.000");
    // A single event: the write that hit a step and the knob write gave the host nothing to
    // correct.
    EXPECT_EQ (events.size(), 1u);

    // Automation on the audio thread: answered from the message thread.
    std::thread ([&] { parameter (p, ParameterTable::reverbType).setValue (0.3f); }).join();
    // The thread has been joined, so its write is complete, and still nothing was sent from it.
    EXPECT_TRUE (host.take().empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    events = host.take();
    // 0.3 * 4 is 1.2, which rounds up to step 2, or 0.5. The parameter already stood at 0.5, so
    // the answer is due because the host wrote something else, not because the stored value
    // changed.
    EXPECT_EQ (HostEventLog::describe (events, ParameterTable::reverbType), "0.500");
    EXPECT_EQ (events.size(), 1u);

    // The log is declared after the processor and so destroyed first; it must not stay registered.
    p.removeListener (&host);
}
} // namespace
