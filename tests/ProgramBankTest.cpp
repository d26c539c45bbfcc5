/*
 * Tests the bank of programs on its own, without a processor. Each program holds two channels of
 * parameter values and preset paths, and calls such as get, set and getLive work on the active
 * channel of the current program. get returns the stored value and getLive the step it plays. The
 * tests follow values through single writes, program and channel switches, channel copies and
 * whole-bank rewrites, each starting from a fresh bank with program 0 and channel 0 active.
 */
#include "ProgramBank.h"

#include <gtest/gtest.h>

namespace
{
/** A bank whose program 3 holds what a hand-edited host state may carry: values
    outside 0..1 and a reverb type between two steps, on channel B. */
void storeRawProgramThree (ProgramBank& bank)
{
    // Goes through rewrite because set would clamp the values on the way in, and because set
    // reaches only the current program.
    bank.rewrite ([] (BankSettings& settings) {
        auto& program = settings.programs[3];
        program.activeChannel = 1;
        program.channels[1].values[ParameterTable::reverb] = 1.5f;
        program.channels[1].values[ParameterTable::tone] = -0.25f;
        program.channels[1].values[ParameterTable::stereoOn] = 0.3f;
        program.channels[1].values[ParameterTable::reverbType] = 0.7499998f;
        program.channels[1].presetPath = "Raw.otqp";
    });
}

TEST (ProgramBank, AWriteIsStoredClampedAndPlaysOnItsStep)
{
    struct Case
    {
        int index;
        // The stored value is clamped but keeps its place between steps, and the played one is
        // moved up to a step: -3 is stored as 0, while 0.01 on a switch stays 0.01 and plays 1.
        float written, stored, played;
    };

    // clang-format off
    const Case cases[] = {
        { ParameterTable::reverbType, 0.2500001f, 0.2500001f, 0.5f },
        { ParameterTable::reverbType, 0.75f,      0.75f,      0.75f },
        { ParameterTable::stereoOn,   0.01f,      0.01f,      1.0f },
        { ParameterTable::onBypass,   -3.0f,      0.0f,       0.0f },
        { ParameterTable::tone,       0.3f,       0.3f,       0.3f },
        { ParameterTable::reverb,     7.0f,       1.0f,       1.0f },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        ProgramBank bank;
        bank.set (c.index, c.written);
        EXPECT_EQ (bank.get (c.index), c.stored) << ParameterTable::entries[(size_t) c.index].id << " " << c.written;
        EXPECT_EQ (bank.getLive (c.index), c.played) << ParameterTable::entries[(size_t) c.index].id << " " << c.written;
        // The array of all live values must hold the same result as the single lookup.
        EXPECT_EQ (bank.getLiveValues()[(size_t) c.index], c.played) << ParameterTable::entries[(size_t) c.index].id;
    }

    ProgramBank bank;
    // An index one past the end or below zero reads as 0 instead of reaching outside the table.
    EXPECT_EQ (bank.get (ParameterTable::count), 0.0f);
    EXPECT_EQ (bank.getLive (-1), 0.0f);
}

TEST (ProgramBank, AProgramKeepsItsRawValuesUntilItBecomesCurrent)
{
    ProgramBank bank;
    storeRawProgramThree (bank);

    // Stored as read: a state saved now carries them back unchanged.
    EXPECT_EQ (bank.getSettings().programs[3].channels[1].values[ParameterTable::reverb], 1.5f);

    // Then clamped to 0..1, as a host's write would be; values between the steps stay
    // as they are and play their steps.
    ASSERT_TRUE (bank.selectProgram (3));
    EXPECT_EQ (bank.getActiveChannel(), 1);
    EXPECT_EQ (bank.getCurrentPresetPath(), "Raw.otqp");
    // The out-of-range values change only now, on selection: 1.5 becomes 1 and -0.25 becomes 0.
    EXPECT_EQ (bank.get (ParameterTable::reverb), 1.0f);
    EXPECT_EQ (bank.get (ParameterTable::tone), 0.0f);
    EXPECT_EQ (bank.get (ParameterTable::stereoOn), 0.3f);
    EXPECT_EQ (bank.getLive (ParameterTable::stereoOn), 1.0f);
    EXPECT_EQ (bank.get (ParameterTable::reverbType), 0.7499998f);
    EXPECT_EQ (bank.getLive (ParameterTable::reverbType), 0.75f);

    // A refused selection returns false and leaves the current program as it was.
    EXPECT_FALSE (bank.selectProgram (12));
    EXPECT_FALSE (bank.selectProgram (-1));
    EXPECT_EQ (bank.getCurrentProgram(), 3);
}

TEST (ProgramBank, OnlyANewlyWrittenReverbTypeCountsAsAChange)
{
    ProgramBank bank;
    // Counts from the bank's value at this point, so the checks don't depend on where its counter
    // starts.
    const auto changes = [&bank, start = bank.getTypeChanges()] { return bank.getTypeChanges() - start; };

    bank.set (ParameterTable::reverbType, 0.0f);
    bank.set (ParameterTable::tone, 0.9f);
    EXPECT_EQ (changes(), 0u) << "the default again, and another parameter";

    bank.set (ParameterTable::reverbType, 0.6f);
    bank.set (ParameterTable::reverbType, 0.6f);
    EXPECT_EQ (changes(), 1u) << "automation resent every block";

    // 0.6 and 0.7 both play 0.75. The count still rises, so it follows the stored value and not
    // the step it plays.
    bank.set (ParameterTable::reverbType, 0.7f);
    EXPECT_EQ (changes(), 2u) << "inside one band still restarts the wait";

    // The type goes from 0.7 back to program 1's default of 0. Program 2 below also holds 0, so
    // moving there changes nothing.
    bank.selectProgram (1);
    EXPECT_EQ (changes(), 3u) << "program 1 plays the room";

    bank.selectProgram (2);
    EXPECT_EQ (changes(), 3u) << "the room again";

    // Program 2 is current with channel 0 active, so this edit reaches the type being played and
    // has to count like a write.
    bank.rewriteCurrentProgram ([] (ProgramSettings& program) { program.channels[0].values[ParameterTable::reverbType] = 1.0f; });
    EXPECT_EQ (changes(), 4u) << "a state that changes the type of what plays";
}

TEST (ProgramBank, ChannelsSwitchAndCopyWithoutTheirPaths)
{
    ProgramBank bank;
    bank.set (ParameterTable::wetLevel, 0.8f);
    bank.setCurrentPresetPath ("A.otqp");

    // Channel 1 still has its own default of 0.5, untouched by the 0.8 written to channel 0.
    ASSERT_TRUE (bank.selectChannel (1));
    EXPECT_EQ (bank.get (ParameterTable::wetLevel), 0.5f);
    bank.setCurrentPresetPath ("B.otqp");

    // The target is the active channel, so the copied 0.8 can be read at once through get.
    ASSERT_TRUE (bank.copyChannel (0, 1));
    EXPECT_EQ (bank.get (ParameterTable::wetLevel), 0.8f);
    EXPECT_EQ (bank.getPresetPath (0), "A.otqp");
    EXPECT_EQ (bank.getPresetPath (1), "B.otqp");
    // The name is the preset path without its extension, here "B.otqp" of channel 1.
    EXPECT_EQ (bank.getProgramName (0), "B") << "a program is named by its active channel";

    // Neither refused call may move the active channel, which is checked last.
    EXPECT_FALSE (bank.selectChannel (2));
    EXPECT_FALSE (bank.copyChannel (1, 5));
    EXPECT_EQ (bank.getActiveChannel(), 1);
}

TEST (ProgramBank, ARewriteStoresWhatTheEditLeavesAndNothingElse)
{
    ProgramBank bank;
    bank.selectProgram (5);
    bank.set (ParameterTable::dryLevel, 0.25f);

    bank.rewrite ([] (BankSettings& settings) {
        EXPECT_EQ (settings.currentProgram, 5);
        EXPECT_EQ (settings.programs[5].channels[0].values[ParameterTable::dryLevel], 0.25f) << "handed the bank as it is";
        settings.programs[7].channels[0].values[ParameterTable::tone] = 0.125f;
        // Changing the current program inside the edit is enough to switch to it, with no call to
        // selectProgram.
        settings.currentProgram = 7;
    });

    EXPECT_EQ (bank.getCurrentProgram(), 7);
    EXPECT_EQ (bank.get (ParameterTable::tone), 0.125f);

    // Going back to program 5 shows that the edit of program 7 left its values and its preset path
    // alone.
    bank.selectProgram (5);
    EXPECT_EQ (bank.get (ParameterTable::dryLevel), 0.25f);
    EXPECT_EQ (bank.getCurrentPresetPath(), ProgramSlot::initialPresetPath);
}
} // namespace
