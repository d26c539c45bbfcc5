/*
 * Checks a pitch shifter that reads a delay line through two moving taps. One part compares the
 * sweep's rate, window and starting phases with a table, and the rest runs samples through and
 * looks at spectrum, memory, clearing and skipping. The process calls work in place, so each
 * argument is the input before the call and the output after it. Where two instances are compared,
 * both get the same setup and the results must match exactly.
 */
#include "dsp/DopplerPitchShifter.h"
#include "../TestNames.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sets every value first and calls update once at the end, so that it sees them all together. A
// fineTune of 0.5 is the neutral middle and adds no shift.
std::unique_ptr<DopplerPitchShifter> makeShifter (float rate, float semitones, float fineTune, float feedback = 0.0f)
{
    auto shifter = std::make_unique<DopplerPitchShifter>();
    shifter->setSampleRate (rate);
    shifter->setSemitones (semitones);
    shifter->setFineTune (fineTune);
    shifter->setDelayTime (0.075f);
    shifter->setFeedback (feedback);
    shifter->update();
    return shifter;
}

TEST (DopplerPitchShifter, BufferIsAPowerOfTwoOfAtLeastHalfASecond)
{
    // Half the rate, raised to the next power of two: 44100 needs 22050 and gets 32768, while
    // 96000 needs 48000 and gets 65536.
    const std::pair<float, int> cases[] = { { 44100.0f, 32768 }, { 48000.0f, 32768 }, { 96000.0f, 65536 }, { 192000.0f, 131072 } };

    for (auto [rate, length] : cases)
        EXPECT_EQ (makeShifter (rate, 12.0f, 0.5f)->getBufferLength(), length) << rate;
}

struct PitchCase
{
    float semitones, fineTune;
    // phaseRate is the change of the delay per sample, 1 minus the pitch ratio: an octave up is 1
    // - 2 = -1, an octave down 1 - 0.5 = 0.5, and 13 semitones 1 - 2.1189 = -1.1189.
    double phaseRate, windowSeconds;
    // A falling phase has to start at the window's end to have room to move; a rising one starts
    // at 0. Without a shift the end is used too.
    bool firstTapStartsAtTheEnd;
};

class ShifterPitch : public testing::TestWithParam<PitchCase>
{};

TEST_P (ShifterPitch, SweepFollowsTheRatio)
{
    const auto c = GetParam();
    auto shifter = makeShifter (44100.0f, c.semitones, c.fineTune);

    EXPECT_NEAR (shifter->getPhaseRate(), c.phaseRate, 1.0e-4);
    // One sample of slack, since the table gives the window in rounded seconds.
    EXPECT_NEAR (shifter->getWindowLength(), c.windowSeconds * 44100.0, 1.0);
    EXPECT_EQ (shifter->getTapPhase (0), c.firstTapStartsAtTheEnd ? shifter->getWindowLength() : 0.0);
    // The taps run half a window apart: with 17640 samples the first starts at 17640 and the
    // second at 8820.
    EXPECT_EQ (shifter->getTapPhase (1), shifter->getWindowLength() * 0.5);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, ShifterPitch, testing::Values (
    PitchCase { 12.0f, 0.5f, -1.0, 0.4, true },        // an octave up: 17640 samples at 44.1 kHz
    PitchCase { 12.9f, 0.5f, -1.0, 0.4, true },        // only whole semitones count
    PitchCase { 12.0f, 1.0f, -1.1189, 0.447451, true },  // fine 1.0 adds a semitone
    PitchCase { 0.0f, 0.5f, 0.0, 0.001, true },        // no shift: the taps stand still
    PitchCase { -12.0f, 0.5f, 0.5, 0.2005, false }),   // an octave down
    [] (const testing::TestParamInfo<PitchCase>& caseInfo)
    {
        // Both values go into the name, because two cases share 12 semitones and test names must
        // be unique.
        return TestNames::testName ("Semitones " + TestNames::number (caseInfo.param.semitones) + " fine "
                                    + TestNames::number (caseInfo.param.fineTune));
    });
// clang-format on

TEST (DopplerPitchShifter, OctaveUpMovesASineToTwiceItsFrequency)
{
    const float rate = 44100.0f;
    auto shifter = makeShifter (rate, 12.0f, 0.5f);

    std::vector<double> output;
    for (int i = 0; i < (int) rate * 2; ++i)
    {
        double s = std::sin (juce::MathConstants<double>::twoPi * 300.0 * i / rate);
        shifter->processMono (s);
        output.push_back (s);
    }

    // The first second is dropped, so the filling of the delay line does not blur the spectrum.
    const std::vector<double> steady (output.begin() + (int) rate, output.end());
    const double octave = SignalTools::magnitudeDb (steady, rate, 600.0);
    EXPECT_GT (octave, SignalTools::magnitudeDb (steady, rate, 300.0) + 20.0);
    // 450 Hz lies between input and octave, so a smeared spectrum fails here even if the input's
    // own frequency is gone.
    EXPECT_GT (octave, SignalTools::magnitudeDb (steady, rate, 450.0) + 20.0);
}

TEST (DopplerPitchShifter, WithoutFeedbackTheOutputForgetsOldInput)
{
    auto shifter = makeShifter (44100.0f, 12.0f, 0.5f);
    // The oldest sample a tap can reach is the base delay plus a full window back. The 2 makes up
    // for the fraction lost in the cast, with a little to spare.
    const int memory = (int) (shifter->getBaseDelay() + shifter->getWindowLength()) + 2;

    for (int i = 0; i < 1000; ++i)
    {
        double s = 1.0;
        shifter->processMono (s);
    }

    double last = 1.0;
    for (int i = 0; i < memory; ++i)
    {
        // The call leaves its output in this variable, so it must be zeroed on every pass or the
        // old output would go in as new input.
        last = 0.0;
        shifter->processMono (last);
    }

    EXPECT_EQ (last, 0.0);
}

TEST (DopplerPitchShifter, ClearSilencesButKeepsTheSweep)
{
    // Feedback is on, so the clear has to empty what circulates as well as what was last written.
    auto shifter = makeShifter (48000.0f, 12.0f, 0.5f, 0.5f);
    for (int i = 0; i < 5000; ++i)
    {
        double l = 0.3, r = -0.3;
        shifter->processStereo (l, r);
    }

    const double phase = shifter->getTapPhase (0);
    shifter->clear();
    // Clearing must not restart the sweep: the taps carry on from where they were.
    EXPECT_EQ (shifter->getTapPhase (0), phase);

    double l = 0.0, r = 0.0;
    shifter->processStereo (l, r);
    EXPECT_EQ (l, 0.0);
    EXPECT_EQ (r, 0.0);
}
TEST (DopplerPitchShifter, SkippedFramesLeaveTheSweepWhereSilentFramesDo)
{
    // On silence only the write position and the sweep move; skipping must move them
    // to the bit, or the sound that follows reads its taps elsewhere.
    for (float semitones : { 12.0f, -12.0f, 7.0f })
    {
        // At 48 kHz an octave up has a window of 0.4 * 48000 = 19200 samples. The counts thus
        // cover one step, part of a sweep, one step past a whole sweep and more than a hundred
        // sweeps.
        for (int count : { 1, 4000, 19201, 2000003 })
        {
            auto played = makeShifter (48000.0f, semitones, 0.5f, 0.25f);
            auto skipped = makeShifter (48000.0f, semitones, 0.5f, 0.25f);

            for (int i = 0; i < count; ++i)
            {
                double l = 0.0, r = 0.0;
                played->processStereo (l, r);
            }

            // One call has to end on the same double as count separate steps, including the
            // rounding that builds up with a fractional rate such as that of 7 semitones.
            skipped->skip (count);
            EXPECT_EQ (skipped->getTapPhase (0), played->getTapPhase (0)) << semitones << ", " << count;
            EXPECT_EQ (skipped->getTapPhase (1), played->getTapPhase (1)) << semitones << ", " << count;

            for (int i = 0; i < 3000; ++i)
            {
                // The second pair is copied before either shifter runs, since processing
                // overwrites its arguments. Opposite signs make a swap of the channels visible.
                double l1 = std::sin (0.01 * i), r1 = -l1, l2 = l1, r2 = r1;
                played->processStereo (l1, r1);
                skipped->processStereo (l2, r2);
                ASSERT_EQ (l1, l2) << semitones << ", " << count << ", sample " << i;
                ASSERT_EQ (r1, r2) << semitones << ", " << count << ", sample " << i;
            }
        }
    }
}
} // namespace
