/*
 * Checks what a host sees of the processor's parameters against what the processor plays. A value
 * written through setValue is clamped to 0..1 and read back unrounded by getValue, while
 * getLiveValue and the texts follow the step it selects. The tests reach parameters by their
 * ParameterTable index, and those that need a processor build their own, so no value carries over
 * from one test to another. One test works on the ParameterTable functions alone, and the last
 * ones cover saved state and writes from a second thread.
 */
#include "ProcessorParameter.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "HostEventLog.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

// Relies on the processor listing its parameters in the order of the ParameterTable indices. The
// index must lie inside that list, as the pointer found there is dereferenced unchecked.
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
        // A continuous parameter reports JUCE's default step count, so the knobs must not announce
        // a small number of steps of their own.
        EXPECT_EQ (knob.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps()) << index;
        EXPECT_TRUE (knob.getAllValueStrings().isEmpty()) << index;
    }
}

TEST (ProcessorParameter, AValueBetweenStepsIsReadBackAsWrittenAndPlaysItsStep)
{
    struct Case
    {
        int index;
        // A switch or the model selector plays the nearest step at or above the value. The five
        // models lie 0.25 apart, so 0.25 plays 0.25 (Hall) while 0.2500001 already plays 0.5
        // (Plate), and a switch is on for anything above 0. Knobs play the clamped value itself
        // and show it times ten with two decimals: 0.123 gives "1.23".
        float written, readBack, played;
        const char* text;
    };

    // clang-format off
    const Case cases[] = {
        { ParameterTable::onBypass,   0.82f,      0.82f,      1.0f,   "On" },
        { ParameterTable::onBypass,   1.0e-6f,    1.0e-6f,    1.0f,   "On" },
        { ParameterTable::onBypass,   0.0f,       0.0f,       0.0f,   "Off" },
        { ParameterTable::stereoOn,   0.4f,       0.4f,       1.0f,   "On" },
        { ParameterTable::stereoOn,   -0.3f,      0.0f,       0.0f,   "Off" },
        { ParameterTable::reverbType, 0.2500001f, 0.2500001f, 0.5f,   "Plate" },
        { ParameterTable::reverbType, 0.25f,      0.25f,      0.25f,  "Hall" },
        { ParameterTable::reverbType, 1.0e-7f,    1.0e-7f,    0.25f,  "Hall" },
        { ParameterTable::reverbType, 0.7499998f, 0.7499998f, 0.75f,  "Spring" },
        { ParameterTable::reverbType, 0.76f,      0.76f,      1.0f,   "Shimmer" },
        { ParameterTable::reverbType, 1.5f,       1.0f,       1.0f,   "Shimmer" },
        { ParameterTable::reverb,     0.123f,     0.123f,     0.123f, "1.23" },
        { ParameterTable::tone,       1.7f,       1.0f,       1.0f,   "10.00" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        Processor p;
        parameter (p, c.index).setValue (c.written);
        EXPECT_EQ (parameter (p, c.index).getValue(), c.readBack) << c.index << " " << c.written;
        EXPECT_EQ (parameter (p, c.index).getCurrentValueAsText(), c.text) << c.index << " " << c.written;
        // The processor's own text lookup by index must agree with the parameter object's text.
        EXPECT_EQ (p.getParameterText (c.index), c.text) << c.index << " " << c.written;
        EXPECT_EQ (p.getLiveValue (c.index), c.played) << c.index << " " << c.written;
    }
}

TEST (ProcessorParameter, StepsSelectWhatTheWrittenValuesSelected)
{
    // The same switch positions, the same model and the same text for any value.
    for (int k = -10; k <= 1010; ++k)
    {
        // Dividing a whole number avoids the drift of adding 0.001 over and over, so k = 250 gives
        // exactly 0.25 and the step edges are really hit. The range runs from -0.01 to 1.01 to
        // include values that need clamping.
        const float written = (float) k / 1000.0f;
        const float clamped = juce::jlimit (0.0f, 1.0f, written);

        for (int index = 0; index < ParameterTable::count; ++index)
        {
            const float snapped = ParameterTable::snap (index, clamped);
            ASSERT_EQ (ParameterTable::textFor (index, snapped), ParameterTable::textFor (index, clamped)) << index << " " << written;
            // Snapping must not move a value onto or off zero, since zero is what turns a switch
            // off: 0.001 snaps to 1 on a switch and both count as on.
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
    // The generator's seed is fixed, so a failing round comes up again on the next run with the
    // same standard library.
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
        p.getStateInformation (state);

        // Overwrites everything before the reload. Without this the comparison below would pass
        // even if setStateInformation did nothing.
        for (int index = 0; index < ParameterTable::count; ++index)
            parameter (p, index).setValue (uniform (random));

        p.setStateInformation (state.getData(), (int) state.getSize());

        for (int index = 0; index < ParameterTable::count; ++index)
        {
            // The knobs are stored with five decimals; the switches and the model
            // selector come back exactly, between the steps too.
            const float tolerance = ParameterTable::numSteps (index) > 0 ? 0.0f : 6.0e-6f;
            // Rounding to five decimals moves a value by at most 5e-6, and the tolerance leaves a
            // little room for float error on top. A tolerance of 0 makes this an exact comparison.
            EXPECT_NEAR (parameter (p, index).getValue(), before[(size_t) index], tolerance) << "round " << round << ", " << index;
        }
    }
}

TEST (ProcessorParameter, AWriteBetweenStepsIsReadBackAtOnceOnEveryThreadAndNeverAnswered)
{
    Processor p;
    HostEventLog host;
    p.addListener (&host);

    // clang-format off
    const std::pair<int, float> writes[] = { { ParameterTable::onBypass, 0.248931f }, { ParameterTable::reverbType, 0.3f },
                                             { ParameterTable::stereoOn, 0.68f } };
    // clang-format on

    for (auto [index, value] : writes)
    {
        parameter (p, index).setValue (value);
        EXPECT_EQ (parameter (p, index).getValue(), value) << index << " on the message thread";

        // Automation on another thread, read back there and here without a turn of
        // the message loop in between.
        float readThere = -1.0f;
        // The bindings are captured as new variables because C++17 lambdas cannot capture
        // structured bindings directly. Halving gives a value that differs from the one just
        // written, so a stale read shows up. The join makes the plain float readThere readable
        // here without a lock.
        std::thread ([&, index = index, value = value] {
            parameter (p, index).setValue (value / 2.0f);
            readThere = parameter (p, index).getValue();
        }).join();
        EXPECT_EQ (readThere, value / 2.0f) << index << " on the writing thread";
        EXPECT_EQ (parameter (p, index).getValue(), value / 2.0f) << index << " here";
    }

    // The host keeps what it wrote: nothing comes back to move its copy.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // The 150 ms of message loop above let queued callbacks and timers run first, so an empty log
    // means that nothing was sent late either.
    EXPECT_TRUE (host.take().empty());

    // The host log is declared after the processor and so is destroyed before it. It has to be
    // unregistered here, or the processor would keep a pointer to a dead listener.
    p.removeListener (&host);
}
} // namespace
