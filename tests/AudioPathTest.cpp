/*
 * Runs noise, silence and sine tones through the processor and checks the output sample by sample,
 * either against a value worked out in the test or against a second processor given the same
 * history. Buffers are processed in place, so a test that needs its input afterwards copies it
 * first. Values set before prepareToPlay are the starting state, while values set later are
 * changes that pass through waits and fades, and much of the sample arithmetic here rests on that
 * difference. The last part renders a timeline with long silences at several block sizes and
 * compares the bits, with the resting of silent models on and off.
 */
#include "AudioEngine.h"
#include "AudioThreadCounter.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "TailLength.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;
using Buffer = juce::AudioBuffer<float>;

// Returns a processor already prepared with its default parameters, so whatever the caller sets on
// it is a change to a running processor. Tests that need a value from the first sample either
// build their own and set it before prepareToPlay, or call prepareToPlay a second time.
std::unique_ptr<Processor> makeProcessor (int numIn, int numOut, double rate, int blockSize)
{
    auto p = std::make_unique<Processor>();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOut));
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns without a value and so
    // can't stand in a function that returns a pointer.
    EXPECT_TRUE (p->setBusesLayout (layout));

    p->prepareToPlay (rate, blockSize);
    return p;
}

// The generator starts afresh from the seed, so two calls with the same arguments give identical
// samples. The reference processors depend on this to share a history with the one under test.
// Channels are filled one after the other, so the samples of channel 1 also depend on the length
// asked for.
Buffer noise (int numChannels, int numSamples, unsigned seed = 11)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    Buffer buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, distribution (generator));

    return buffer;
}

/** Processes a whole buffer in host blocks of the given size; through the host's
    bypass where `bypassedByHost` says so for a block's first sample. */
void run (Processor& p, Buffer& buffer, int blockSize, const std::function<bool (int start)>& bypassedByHost = {})
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // The last block is shorter where the size does not divide the length: 2205 samples in
        // blocks of 512 make four full blocks and one of 157.
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // The view refers to the caller's memory and owns none, so the output replaces the input
        // in the caller's buffer.
        Buffer view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

        // An empty std::function tests as false, so without a predicate the blocks go to
        // processBlock; calling an empty one would throw.
        if (bypassedByHost && bypassedByHost (start))
            p.processBlockBypassed (view, midi);
        else
            p.processBlock (view, midi);
    }
}

// The explicit clear is needed because a new AudioBuffer of a given size has undefined contents.
Buffer silence (int numChannels, int numSamples)
{
    Buffer b (numChannels, numSamples);
    b.clear();
    return b;
}

// The length doubles from band to band, which keeps the fade's duration alike at common rates:
// 2048 samples at 44.1 kHz are about 46 ms, 4096 at 96 kHz and 8192 at 192 kHz about 43 ms. The
// sample counts in later tests build on this table, so a change here moves them too.
TEST (AudioPath, RampLengthFollowsTheRateBand)
{
    // clang-format off
    const std::pair<double, int> cases[] = { { 32000.0, 1024 }, { 34050.0, 2048 }, { 44100.0, 2048 }, { 48000.0, 2048 },
                                             { 68000.0, 4096 }, { 88200.0, 4096 }, { 96000.0, 4096 },
                                             { 136000.0, 8192 }, { 192000.0, 8192 } };
    // clang-format on

    for (auto [rate, length] : cases)
        EXPECT_EQ (makeProcessor (2, 2, rate, 512)->getEngine().getRampLength(), length) << rate;
}

// A small host block leaves the scratch at 16384 samples, and a larger one raises it: 20000 gives
// 20000. Releasing brings the length back to 0.
TEST (AudioPath, ScratchBuffersHoldAtLeast16384Samples)
{
    EXPECT_EQ (makeProcessor (2, 2, 44100.0, 512)->getEngine().getScratchLength(), 16384);
    EXPECT_EQ (makeProcessor (2, 2, 44100.0, 20000)->getEngine().getScratchLength(), 20000);

    auto p = makeProcessor (2, 2, 44100.0, 512);
    for (int m = 0; m < 5; ++m)
    {
        EXPECT_EQ (p->getEngine().getModel (m).getSampleRate(), 44100.0f) << m;
    }

    p->releaseResources();
    EXPECT_EQ (p->getEngine().getScratchLength(), 0);
}

// The values are set before prepareToPlay and no block is processed, so preparing alone must hand
// them to all five models, not just the active one.
TEST (AudioPath, EveryModelHoldsThePreparedValues)
{
    auto p = std::make_unique<Processor>();
    p->setParameter (ParameterTable::reverb, 0.3f);
    p->setParameter (ParameterTable::stereoOn, 1.0f);
    p->prepareToPlay (48000.0, 512);

    for (int m = 0; m < 5; ++m)
    {
        auto& model = p->getEngine().getModel (m);
        // The slot is looked up on the model itself, so the test does not assume that a control
        // has the same slot in two models.
        EXPECT_EQ (model.getParameter (model.slotOf (ModelControls::Control::reverb)), 0.3f) << m;
        EXPECT_TRUE (model.isStereoOn()) << m;
        EXPECT_EQ (model.getParameter (model.getSlots().bypass), 1.0f) << m;
    }
}

TEST (AudioPath, EveryModelHoldsTheValuesChangedWhileAnotherPlays)
{
    // Values go to a model only when they changed for it, and every model, heard or
    // not, has the current ones from the next block on; a model switched to after a
    // reset is handed all of them again.
    auto p = makeProcessor (2, 2, 48000.0, 512);
    auto block = noise (2, 512);
    run (*p, block, 512);

    p->setParameter (ParameterTable::reverb, 0.8f);
    p->setParameter (ParameterTable::wetLevel, 0.2f);
    run (*p, block, 512);
    // Type 0.5 selects model 2. The tone changes together with it, so the new value has to reach
    // the outgoing and the incoming model alike while the switch is still waiting.
    p->setParameter (ParameterTable::reverbType, 0.5f);
    p->setParameter (ParameterTable::tone, 0.1f);

    // 20 blocks are 10240 samples, more than the 2400 of the wait and the 2048 of the crossfade
    // together, so the switch has finished when the models are read.
    for (int i = 0; i < 20; ++i)
        run (*p, block, 512);

    ASSERT_EQ (p->getEngine().getActiveModel(), 2);

    for (int m = 0; m < 5; ++m)
    {
        auto& model = p->getEngine().getModel (m);
        EXPECT_EQ (model.getParameter (model.slotOf (ModelControls::Control::reverb)), 0.8f) << m;
        EXPECT_EQ (model.getParameter (model.slotOf (ModelControls::Control::wetLevel)), 0.2f) << m;
        EXPECT_EQ (model.getParameter (model.slotOf (ModelControls::Control::tone)), 0.1f) << m;
    }
}

TEST (AudioPath, BypassFadesLinearlyToTheDryInputThenLeavesTheBlockUntouched)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    auto warmUp = noise (2, 8192);
    run (*p, warmUp, 512);

    // A reference processor with the same history, left engaged, gives the model output.
    auto reference = makeProcessor (2, 2, 44100.0, 512);
    // The same seed and length as for the other processor, so both carry the same tail when the
    // bypass starts.
    auto warmUpAgain = noise (2, 8192);
    run (*reference, warmUpAgain, 512);

    p->setParameter (ParameterTable::onBypass, 0.0f);
    auto input = noise (2, 4096, 5);
    auto out = input, processed = input;
    run (*p, out, 512);
    run (*reference, processed, 512);

    for (int i = 0; i < 4096; i += 97)
    {
        // The weight of the model output falls from the first sample on: 2047/2048 at i = 0, 0.5
        // at i = 1023 and 0 at i = 2047. The clamp holds it at 0 for the rest of the 4096 samples,
        // where the dry input alone is expected.
        const float g = std::max (0.0f, 1.0f - (float) (i + 1) / 2048.0f);

        for (int c = 0; c < 2; ++c)
        {
            const float expected = (1.0f - g) * input.getSample (c, i) + g * processed.getSample (c, i);
            ASSERT_NEAR (out.getSample (c, i), expected, 1.0e-5f) << "channel " << c << " sample " << i;
        }
    }

    // Fully faded: returned untouched, each channel its own input.
    auto after = noise (2, 1024, 6);
    // The comparison below is exact, so even a multiplication by a gain slightly off 1 would fail
    // it.
    auto untouched = after;
    run (*p, after, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (after.getSample (c, i), untouched.getSample (c, i));
}

TEST (AudioPath, TheHostsBypassTakesTheSameFadesAsOnBypass)
{
    for (auto [numIn, numOut] : { std::pair { 2, 2 }, std::pair { 1, 2 }, std::pair { 1, 1 } })
    {
        auto hostBypassed = makeProcessor (numIn, numOut, 44100.0, 512);
        auto parameterBypassed = makeProcessor (numIn, numOut, 44100.0, 512);
        // The type changes on a prepared processor, so a model switch runs first. It takes 2205 +
        // 2048 = 4253 samples and is over before the bypass starts at 8192.
        hostBypassed->setParameter (ParameterTable::reverbType, 0.5f);
        parameterBypassed->setParameter (ParameterTable::reverbType, 0.5f);

        // Bypassed from 8192 to 16384 by the host in one, by onBypass in the other.
        auto a = noise (numOut, 24576);
        auto b = a;
        // The predicate sees only the first sample of a block. 8192 and 16384 are multiples of
        // 512, so the bypass covers whole blocks, just as the parameter does in the other
        // processor.
        run (*hostBypassed, a, 512, [] (int start) { return start >= 8192 && start < 16384; });

        juce::MidiBuffer midi;
        for (int start = 0; start < b.getNumSamples(); start += 512)
        {
            parameterBypassed->setParameter (ParameterTable::onBypass, start >= 8192 && start < 16384 ? 0.0f : 1.0f);
            // The view has as many channels as the output. With one input and two outputs, channel
            // 1 therefore arrives holding noise that is not part of the input.
            Buffer view (b.getArrayOfWritePointers(), numOut, start, 512);
            parameterBypassed->processBlock (view, midi);
        }

        for (int c = 0; c < numOut; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << numIn << " in, " << numOut << " out, channel " << c << ", sample " << i;

        // Guards against carrying out the host's bypass by writing to the parameter, which would
        // leave the user's own setting changed afterwards.
        EXPECT_EQ (hostBypassed->getParameter (ParameterTable::onBypass), 1.0f) << "the parameter is the user's, not the host's";
    }
}

TEST (AudioPath, TogglingTheHostsBypassMidSignalMakesNoJump)
{
    // A low sine through a wet plate: every sample-to-sample step of the output stays
    // within what the signal itself does, both ways.
    auto p = makeProcessor (2, 2, 48000.0, 512);
    p->setParameter (ParameterTable::reverbType, 0.5f);
    p->setParameter (ParameterTable::wetLevel, 1.0f);

    // A 110 Hz sine of amplitude 0.5 moves by at most about 0.0072 from one sample to the next at
    // 48 kHz, so a click stands out clearly.
    Buffer buffer (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / 48000.0f));

    // Finds the largest difference between neighbouring samples in the range. It starts at from +
    // 1 so that both samples of a pair lie inside the range.
    const auto steadyStep = [] (const Buffer& b, int from, int to) {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = from + 1; i < to; ++i)
                largest = std::max (largest, std::abs (b.getSample (c, i) - b.getSample (c, i - 1)));
        return largest;
    };

    run (*p, buffer, 512, [] (int start) { return start >= 16384 && start < 32768; });

    // The steady windows keep clear of the transitions. The model switch ends at 2400 + 2048 =
    // 4448, before 8192, and the other two windows begin 4096 samples after a toggle, past the
    // fade of 2048.
    const float before = steadyStep (buffer, 8192, 16384);
    const float bypassed = steadyStep (buffer, 20480, 32768);
    const float after = steadyStep (buffer, 36864, 48000);
    const float largestSteady = std::max ({ before, bypassed, after });

    // The window opens 64 samples before the toggle, so the step across the block boundary itself
    // is measured too. It closes after the fade, and 5 % is allowed over the largest steady step.
    EXPECT_LE (steadyStep (buffer, 16384 - 64, 16384 + 4096), largestSteady * 1.05f) << "into the bypass";
    EXPECT_LE (steadyStep (buffer, 32768 - 64, 32768 + 4096), largestSteady * 1.05f) << "out of it";
}

TEST (AudioPath, EngagingAgainClearsEveryModel)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    auto loud = noise (2, 20000);
    run (*p, loud, 512);

    p->setParameter (ParameterTable::onBypass, 0.0f);
    // 4096 samples outlast the ramp of 2048, so the processor is fully bypassed before it is
    // engaged again. With silence going in, the dry path adds nothing to the later measurement
    // either.
    auto fade = silence (2, 4096);
    run (*p, fade, 512);

    p->setParameter (ParameterTable::onBypass, 1.0f);
    auto quiet = silence (2, 4096);
    run (*p, quiet, 512);

    // Silence in after cleared models: silence out, nothing left of the old tail.
    EXPECT_EQ (quiet.getMagnitude (0, 4096), 0.0f);
}

TEST (AudioPath, EngagingFadesFromTheDryInputOverTheRampLength)
{
    // With both levels at zero the models are silent, so the output is the dry
    // input under the fading weight alone.
    auto p = std::make_unique<Processor>();
    // The levels and the bypass are set before preparing, so the processor starts fully dry with
    // silent models. Set afterwards, they would bring a fade-out and level changes into the
    // measurement.
    p->setParameter (ParameterTable::wetLevel, 0.0f);
    p->setParameter (ParameterTable::dryLevel, 0.0f);
    p->setParameter (ParameterTable::onBypass, 0.0f);
    p->prepareToPlay (96000.0, 512);

    p->setParameter (ParameterTable::onBypass, 1.0f);
    auto input = noise (2, 5000);
    auto out = input;
    run (*p, out, 512);

    for (int i = 0; i < 5000; ++i)
    {
        // The model's weight rises over 4096 samples at 96 kHz: 1/4096 at i = 0, 0.5 at i = 2047
        // and 1 from i = 4095 on. The models give silence, so the output falls as 1 - g and ends
        // at zero.
        const float g = std::min (1.0f, (float) (i + 1) / 4096.0f);
        ASSERT_NEAR (out.getSample (0, i), (1.0f - g) * input.getSample (0, i), 1.0e-6f) << i;
        ASSERT_NEAR (out.getSample (1, i), (1.0f - g) * input.getSample (1, i), 1.0e-6f) << i;
    }
}

TEST (AudioPath, MonoInputIsCopiedToTheRightOutput)
{
    auto p = makeProcessor (1, 2, 44100.0, 512);
    p->setParameter (ParameterTable::wetLevel, 0.0f);
    // Prepared a second time so that the wet level of 0 is the starting state and not a change
    // that the first block would still be following.
    p->prepareToPlay (44100.0, 512);

    // The buffer needs two channels for the stereo output although there is only one input. The
    // noise in channel 1 differs from channel 0, so an output that let it through would be caught.
    auto buffer = noise (2, 512);
    const auto input = buffer;
    run (*p, buffer, 512);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (0, i)) << i;

    // Bypassed and faded: the right output is still channel 0.
    p->setParameter (ParameterTable::onBypass, 0.0f);
    // Long enough for the bypass fade of 2048 samples to finish, so the next block takes the fully
    // bypassed path, which has to copy channel 0 as well.
    auto fade = silence (2, 4096);
    run (*p, fade, 512);

    auto bypassed = noise (2, 512, 4);
    const auto bypassedInput = bypassed;
    run (*p, bypassed, 512);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (bypassed.getSample (1, i), bypassedInput.getSample (0, i)) << i;
}

TEST (AudioPath, ModelSwitchWaitsThenCrossfadesLinearly)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    auto reference = makeProcessor (2, 2, 44100.0, 512);

    // Both processors get the same noise, so the reference goes on to play exactly the tail that
    // the first one is about to fade out.
    for (auto* proc : { p.get(), reference.get() })
    {
        auto excite = noise (2, 10000);
        run (*proc, excite, 512);
    }

    // 50 ms at 44.1 kHz are 2205 samples.
    p->setParameter (ParameterTable::reverbType, 0.5f);
    auto early = silence (2, 2205), referenceEarly = silence (2, 2205);
    run (*p, early, 512);
    run (*reference, referenceEarly, 512);
    EXPECT_FALSE (p->getEngine().isCrossfading()) << "nothing happens before the type has rested";
    // The wait has run out with the last of the 2205 samples, but the crossfade starts only with
    // the next one, so the count is 0 and no fade is running yet.
    EXPECT_EQ (p->getEngine().getSamplesUntilSwitch(), 0);

    // The incoming model starts from silence, so with silence in the output is the
    // old model's tail scaled by the falling crossfade gain.
    auto tail = silence (2, 3000), referenceTail = silence (2, 3000);
    run (*p, tail, 512);
    run (*reference, referenceTail, 512);

    EXPECT_EQ (p->getEngine().getActiveModel(), 2);
    EXPECT_FALSE (p->getEngine().isCrossfading());

    for (int i = 0; i < 2048; i += 61)
    {
        // The outgoing gain is 0.5 at i = 1023 and reaches 0 at i = 2047, the last sample of the
        // fade.
        const float g = 1.0f - (float) (i + 1) / 2048.0f;
        ASSERT_NEAR (tail.getSample (0, i), g * referenceTail.getSample (0, i), 1.0e-6f) << i;
        ASSERT_NEAR (tail.getSample (1, i), g * referenceTail.getSample (1, i), 1.0e-6f) << i;
    }

    for (int i = 2048; i < 3000; ++i)
        ASSERT_EQ (tail.getSample (0, i), 0.0f) << "only the new model runs";
}

TEST (AudioPath, SwitchBackDuringACrossfadeCancelsIt)
{
    // Only where the crossfade outlasts the 50 ms wait can the type come back while
    // it runs: at 36 kHz it takes 2048 samples (57 ms), the wait 1800.
    auto p = makeProcessor (2, 2, 36000.0, 100);
    auto excite = noise (2, 10000);
    run (*p, excite, 100);

    p->setParameter (ParameterTable::reverbType, 1.0f);
    // Nineteen blocks of 100: the first 1800 samples are the wait and the last 100 are already
    // part of the crossfade.
    auto wait = silence (2, 1900);
    run (*p, wait, 100);
    ASSERT_TRUE (p->getEngine().isCrossfading());
    EXPECT_EQ (p->getEngine().getIncomingModel(), 4);

    p->setParameter (ParameterTable::reverbType, 0.0f);
    // Going back to type 0 starts a new wait of 1800 samples, during which the crossfade carries
    // on. At its end the fade is at 1900 of 2048, so 148 samples are left in which it can still be
    // cancelled.
    auto back = silence (2, 1800);
    run (*p, back, 100);
    ASSERT_TRUE (p->getEngine().isCrossfading()) << "100 + 1800 samples into a fade of 2048";

    auto rest = silence (2, 512);
    run (*p, rest, 100);

    EXPECT_FALSE (p->getEngine().isCrossfading());
    // This tells a cancelled fade from a completed one. The 512 samples just processed would have
    // carried the fade past 2048, and without the cancel model 4 would be active.
    EXPECT_EQ (p->getEngine().getActiveModel(), 0);
    EXPECT_EQ (p->getEngine().getIncomingModel(), 0);
    EXPECT_GT (rest.getMagnitude (0, 512), 0.0f) << "the room's tail plays on";
}

TEST (AudioPath, ModelSwitchStartsExactly50msOfAudioAfterTheBlockOfTheChange)
{
    // Against a processor that keeps its model, the output is the same up to the
    // switch and differs from its first sample on; the host's block size does not
    // move it, and every run gives the same samples.
    struct Case
    {
        double rate;
        int blockSize, changeAt, delay; // the change at a block boundary, as a host delivers it
    };

    // clang-format off
    const Case cases[] = { { 44100.0, 64, 640, 2205 },       { 48000.0, 512, 64000, 2400 },
                           { 48000.0, 1000, 64000, 2400 },   { 48000.0, 1, 64000, 2400 },
                           { 192000.0, 64, 640, 9600 },      { 384000.0, 4096, 40960, 19200 } };
    // clang-format on
    std::map<double, Buffer> firstRender;

    for (const auto& c : cases)
    {
        const int changeAt = c.changeAt;
        // The 1000 samples after the switch give the outputs room to differ and the comparison
        // between block sizes something to cover beyond the switch.
        const int length = changeAt + c.delay + 1000;

        auto switching = makeProcessor (2, 2, c.rate, c.blockSize);
        auto staying = makeProcessor (2, 2, c.rate, c.blockSize);
        auto out = noise (2, length), reference = out;

        // Both views lie on the memory of out, so the two runs write one continuous render.
        // Starting the second run at changeAt puts the change on a block boundary.
        Buffer before (out.getArrayOfWritePointers(), 2, 0, changeAt);
        Buffer after (out.getArrayOfWritePointers(), 2, changeAt, length - changeAt);
        run (*switching, before, c.blockSize);
        switching->setParameter (ParameterTable::reverbType, 0.25f);
        run (*switching, after, c.blockSize);
        run (*staying, reference, c.blockSize);

        // Gives the first sample at which either channel differs, or -1 if the renders are equal,
        // which then fails the check. At 48 kHz the expected index is 64000 + 2400 = 66400.
        const auto firstDifference = [&] {
            for (int i = 0; i < length; ++i)
                if (out.getSample (0, i) != reference.getSample (0, i) || out.getSample (1, i) != reference.getSample (1, i))
                    return i;

            return -1;
        }();

        EXPECT_EQ (firstDifference, changeAt + c.delay) << c.rate << " Hz, blocks of " << c.blockSize;

        // From the change on, the render is the same whatever the block size.
        auto& first = firstRender[c.rate];
        // operator[] has created an empty buffer for a rate not met before, so a length of 0 marks
        // the first case at that rate. The three cases at 48 kHz are compared this way: blocks of
        // 1000 and of 1 against the render in blocks of 512.
        Buffer fromChange (out.getArrayOfWritePointers(), 2, changeAt, length - changeAt);

        if (first.getNumSamples() == 0)
        {
            // A deep copy is required: fromChange only refers to the memory of out, which is gone
            // at the end of this pass, and copying the view with = is not a substitute to rely on.
            first.makeCopyOf (fromChange);
        }
        else
        {
            const int n = std::min (first.getNumSamples(), fromChange.getNumSamples());

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (first.getSample (ch, i), fromChange.getSample (ch, i)) << c.rate << " Hz, sample " << i;
        }
    }
}

TEST (AudioPath, EachTypeBandSelectsItsModel)
{
    const char* names[] = { "RoomReverb", "ConcertHallReverb", "PlateReverb3", "SpringReverb", "ShimmerReverb" };

    for (int model = 0; model < 5; ++model)
    {
        auto p = std::make_unique<Processor>();
        p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        // The type is set before preparing, so the model is active at once, without wait or
        // crossfade, and no block has to be processed.
        p->prepareToPlay (44100.0, 512);
        EXPECT_EQ (p->getEngine().getActiveModel(), model);
        EXPECT_STREQ (p->getEngine().getModel (model).getName(), names[model]);
        EXPECT_EQ (p->getParameterText (ParameterTable::reverbType), ParameterTable::modelNames[(size_t) model]);
    }
}

TEST (AudioPath, QuickTypeChangesMakeOneSwitch)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    auto block = noise (2, 512);

    // Hall, shimmer, then plate, each within 50 ms of the last.
    for (float type : { 0.25f, 1.0f, 0.5f })
    {
        // Two blocks per type are 1024 samples, fewer than the 2205 of the wait, so the wait must
        // start again at each change. Counted from the first change alone, it would run out during
        // the third type.
        p->setParameter (ParameterTable::reverbType, type);
        run (*p, block, 512);
        run (*p, block, 512);
        EXPECT_FALSE (p->getEngine().isCrossfading());
    }

    // With the 1024 samples that the last type has already had, this makes exactly 2205, so the
    // wait is over but the crossfade has not begun. The following block starts it.
    auto wait = noise (2, 2205 - 1024);
    run (*p, wait, 512);
    EXPECT_FALSE (p->getEngine().isCrossfading());
    run (*p, block, 512);
    EXPECT_TRUE (p->getEngine().isCrossfading());
    EXPECT_EQ (p->getEngine().getIncomingModel(), 2);

    // 512 of the 2048 crossfade samples are done, so 4096 more finish the fade and leave the plate
    // playing alone.
    auto rest = noise (2, 4096);
    run (*p, rest, 512);
    EXPECT_EQ (p->getEngine().getActiveModel(), 2);
    EXPECT_EQ (p->getEngine().getIncomingModel(), 2);
}

TEST (AudioPath, CrossfadesWorkBetweenAnyTwoModels)
{
    for (int from = 0; from < 5; ++from)
    {
        for (int to = 0; to < 5; ++to)
        {
            if (from == to)
                continue;

            auto p = std::make_unique<Processor>();
            p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (from));
            p->prepareToPlay (48000.0, 256);

            auto excite = noise (2, 4096);
            run (*p, excite, 256);

            p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (to));

            // Room for the wait of 2400, the crossfade of 2048 and another 2048 samples of the new
            // model alone. Another seed keeps this input from repeating the excitation.
            auto during = noise (2, 2400 + 4096, 2);
            run (*p, during, 256);

            EXPECT_EQ (p->getEngine().getActiveModel(), to) << from << " -> " << to;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < during.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (during.getSample (c, i)));

            // Looks only at the stretch after the crossfade, samples 4448 to 6495, so sound there
            // must come from the incoming model.
            EXPECT_GT (during.getMagnitude (2400 + 2048, 2048), 0.0f);
        }
    }
}

TEST (AudioPath, ChangesAreAnnouncedToTheTargetModelOnly)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    auto block = silence (2, 512);
    run (*p, block, 512);

    // A wet level of 1 means a gain of 2, and the default stands at a gain of 1. After one block
    // the ramp of the active model must have left 1.
    p->setParameter (ParameterTable::wetLevel, 1.0f);
    run (*p, block, 512);

    auto& active = p->getEngine().getModel (0);
    EXPECT_GT (active.getWetRamp().getCurrentGain(), 1.0) << "the active model ramps";

    for (int m = 1; m < 5; ++m)
    {
        auto& idle = p->getEngine().getModel (m);
        EXPECT_EQ (idle.getParameter (idle.slotOf (ModelControls::Control::wetLevel)), 1.0f) << "holds the value";
        // The target follows the value at once in an idle model, but its current gain stays where
        // it was, because no ramp is run for it.
        EXPECT_EQ (idle.getWetRamp().getTargetGain(), 2.0);
        EXPECT_EQ (idle.getWetRamp().getCurrentGain(), 1.0) << "without its side effects";
    }
}

TEST (AudioPath, BlocksLongerThanTheScratchAreProcessedInPieces)
{
    auto whole = makeProcessor (2, 2, 44100.0, 512);
    auto pieces = makeProcessor (2, 2, 44100.0, 512);

    auto a = noise (2, 40000);
    auto b = a;
    // The processor was prepared for blocks of 512 and has a scratch of 16384 samples, so a single
    // block of 40000 can't fit in it at once. The output must still equal the render in blocks of
    // 512 exactly.
    run (*whole, a, 40000);
    run (*pieces, b, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 40000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << " " << i;
}

TEST (AudioPath, ProcessingNeverAllocatesFreesOrLocks)
{
    for (auto [numIn, numOut] : { std::pair { 2, 2 }, std::pair { 1, 2 }, std::pair { 1, 1 } })
    {
        auto p = makeProcessor (numIn, numOut, 48000.0, 512);
        auto buffer = noise (numOut, 512);
        juce::MidiBuffer midi;

        // Created after the processor and the buffers, so their own allocations stay out of the
        // count.
        AudioThreadCounter counter;

        for (int block = 0; block < 50; ++block)
        {
            if (block == 10)
                p->setParameter (ParameterTable::stereoOn, 1.0f);
            // Ten blocks of bypass are 5120 samples, past the fade of 2048. The counted stretch
            // therefore holds the fade-out, the fully bypassed path and, from block 30, the
            // engaging again with its clearing of the models.
            if (block == 20)
                p->setParameter (ParameterTable::onBypass, 0.0f);
            if (block == 30)
                p->setParameter (ParameterTable::onBypass, 1.0f);

            p->processBlock (buffer, midi);
        }

        p->setParameter (ParameterTable::reverbType, 0.75f);

        // 5120 samples cover the wait of 2400 and the crossfade of 2048, so the whole switch is
        // counted.
        for (int block = 0; block < 10; ++block)
            p->processBlock (buffer, midi);

        EXPECT_EQ (counter.allocations(), 0u) << numIn << " in, " << numOut << " out";
        EXPECT_EQ (counter.frees(), 0u) << numIn << " in, " << numOut << " out";
        EXPECT_EQ (counter.locks(), 0u) << numIn << " in, " << numOut << " out";
    }
}

TEST (AudioPath, ProgramChangesAndTheHostsBypassOnTheAudioThreadNeverLock)
{
    auto p = makeProcessor (2, 2, 48000.0, 512);
    // These program and type changes come from the test's own thread before the audio thread
    // exists, and they are not counted.
    p->setCurrentProgram (4);
    p->setParameter (ParameterTable::reverbType, 1.0f);
    p->setCurrentProgram (0);

    std::size_t allocations = 0, frees = 0, locks = 0;

    // The counter is created and read on the thread that does the processing. Its totals are
    // copied out before it is destroyed, and join() makes them visible to the checks below.
    std::thread ([&] {
        auto buffer = noise (2, 512);
        juce::MidiBuffer midi;
        AudioThreadCounter counter;

        for (int block = 0; block < 40; ++block)
        {
            // Blocks 5 and 25 choose program 4, blocks 15 and 35 program 0. Block 25 falls into
            // the host's bypass of blocks 20 to 29, so a program change is also made there.
            if (block % 10 == 5)
                p->setCurrentProgram (block % 20 == 5 ? 4 : 0);

            if (block >= 20 && block < 30)
                p->processBlockBypassed (buffer, midi);
            else
                p->processBlock (buffer, midi);
        }

        allocations = counter.allocations();
        frees = counter.frees();
        locks = counter.locks();
    })
        .join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (AudioPath, ReportedTailCoversTheDecayOfALoudInput)
{
    for (int model : { 0, 1, 2, 3, 4 })
    {
        auto p = makeProcessor (2, 2, 48000.0, 512);
        p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        p->setParameter (ParameterTable::reverb, 0.5f);
        p->setParameter (ParameterTable::tone, 1.0f);
        p->setParameter (ParameterTable::wetLevel, 1.0f);
        p->setParameter (ParameterTable::dryLevel, 0.0f);
        // Preparing again makes the chosen model and levels the starting state, so the noise
        // excites that model from its first sample. With the dry level at 0 only the reverb itself
        // is measured.
        p->prepareToPlay (48000.0, 512);

        // Two seconds of noise let the reverb build up before its decay is measured.
        auto loud = noise (2, 96000);
        loud.applyGain (2.0f); // full scale
        run (*p, loud, 512);

        // Rounded up to whole samples, so the window that must be quiet can't begin before the
        // reported time is over.
        const int tail = (int) std::ceil (p->getTailLengthSeconds() * 48000.0);
        auto after = silence (2, tail + 4800);
        run (*p, after, 512);

        const float floor = juce::Decibels::decibelsToGain (-90.0f);
        EXPECT_GT (after.getMagnitude (0, 4800), floor) << "the reverb is still ringing at first";
        // Measures the 100 ms directly after the reported tail, where the peak of both channels
        // must lie below -90 dB. The check before it rules out passing with a reverb that was
        // silent all along.
        EXPECT_LT (after.getMagnitude (tail, 4800), floor) << "model " << model;
    }
}

TEST (AudioPath, NonFiniteInputCountsAsSilence)
{
    // What a faulty plug-in upstream or a glitching interface hands over must not
    // silence the reverb for good: the output stays finite, and is exactly what the
    // same input with zeros in place of the bad samples gives.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Bad
    {
        const char* name;
        int length;
        float value;
    };

    const Bad cases[] = { { "a block of NaN", 512, nan }, { "one NaN", 1, nan }, { "+Inf", 1, inf }, { "-Inf", 3, -inf } };
    // The bad samples start at 12100, inside the noise and off a block boundary: the 512 NaNs
    // reach from the block at 11776 into the one at 12288. One second of silence follows the half
    // second of noise, so a disturbed tail would show as well.
    const int rate = 48000, badAt = rate / 4 + 100, length = rate * 3 / 2;

    for (int model = 0; model < 5; ++model)
    {
        for (float stereo : { 0.0f, 1.0f })
        {
            for (const auto& bad : cases)
            {
                auto clean = silence (2, length);
                auto noisy = noise (2, rate / 2, 21);

                for (int c = 0; c < 2; ++c)
                    clean.copyFrom (c, 0, noisy, c, 0, rate / 2);

                // Both channels are set to zero here although a bad sample will be put into only
                // one of them. dirty is copied from this buffer, so the two inputs differ in the
                // bad values and nothing else.
                for (int c = 0; c < 2; ++c)
                    for (int i = badAt; i < badAt + bad.length; ++i)
                        clean.setSample (c, i, 0.0f);

                auto dirty = clean;

                for (int i = badAt; i < badAt + bad.length; ++i)
                    dirty.setSample (i % 2, i, bad.value); // one channel or the other

                std::unique_ptr<Processor> processors[2];

                for (auto& p : processors)
                {
                    p = std::make_unique<Processor>();
                    p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
                    p->setParameter (ParameterTable::stereoOn, stereo);
                    p->prepareToPlay (rate, 512);
                }

                run (*processors[0], dirty, 512);
                run (*processors[1], clean, 512);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (dirty.getSample (c, i), clean.getSample (c, i))
                            << bad.name << ", model " << model << ", StereoOn " << stereo << ", channel " << c << ", sample " << i;
            }
        }
    }
}

TEST (AudioPath, HugeFiniteInputIsLeftAsItIs)
{
    auto p = makeProcessor (2, 2, 48000.0, 64);
    // Bypassed and fully faded first, so the input itself comes back and any clamping of large
    // values would show. The largest finite float marks the limit: only infinities and NaN may be
    // replaced.
    p->setParameter (ParameterTable::onBypass, 0.0f);
    auto fade = silence (2, 4096);
    run (*p, fade, 64);

    auto block = silence (2, 64);
    block.setSample (0, 3, 1.0e30f);
    block.setSample (1, 5, -std::numeric_limits<float>::max());
    run (*p, block, 64);
    EXPECT_EQ (block.getSample (0, 3), 1.0e30f);
    EXPECT_EQ (block.getSample (1, 5), -std::numeric_limits<float>::max());
}

TEST (AudioPath, ASilentTrackRestsOnceTheReportedTailHasPassedAndWakesWithItsSound)
{
    // Every model at two reverb settings: each rests after the tail the plug-in reports
    // for it, and never before; the first block with sound wakes it.
    for (int model = 0; model < ParameterTable::numModels; ++model)
    {
        for (float reverb : { 0.0f, 0.3f })
        {
            auto p = makeProcessor (2, 2, 48000.0, 512);
            p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
            p->setParameter (ParameterTable::reverb, reverb);

            // One second of sound is also long enough for the switch to the chosen model, 2400 +
            // 2048 samples, as the assertion on the active model confirms.
            auto sound = noise (2, 48000);
            run (*p, sound, 512);

            auto& engine = p->getEngine();
            auto& active = engine.getModel (model);
            ASSERT_EQ (engine.getActiveModel(), model);

            const double tail = p->getTailLengthSeconds();
            int silentBlocks = 0;

            // The limit of 30 s beyond the tail makes a model that does not come to rest fail the
            // test instead of looping for good.
            while (! active.isResting() && silentBlocks * 512 < (tail + 30.0) * 48000.0)
            {
                auto block = silence (2, 512);
                run (*p, block, 512);
                ++silentBlocks;
            }

            ASSERT_TRUE (active.isResting()) << ParameterTable::modelNames[(size_t) model] << " at " << reverb;
            // Resting is looked at after whole blocks, so the silence counted is a multiple of 512
            // samples. It must be at least the reported tail, otherwise audible reverb could be
            // cut off.
            EXPECT_GE (silentBlocks * 512, tail * 48000.0) << ParameterTable::modelNames[(size_t) model] << " at " << reverb;

            auto more = noise (2, 512, 3);
            run (*p, more, 512);
            EXPECT_FALSE (active.isResting());
        }
    }
}

TEST (AudioPath, AnyRateAHostCanPassIsSafe)
{
    // Far outside the rates the models are made for, nothing may be read or written
    // outside a buffer or a table (a sanitizer build of the tests checks the reads).
    for (double rate : { 1.0, 2.0, 3.0, 7.0, 100.0, 1000.0, 768000.0 })
    {
        for (int model = 0; model < 5; ++model)
        {
            auto p = std::make_unique<Processor>();
            p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
            p->setParameter (ParameterTable::stereoOn, 1.0f);
            p->prepareToPlay (rate, 64);

            // The same buffer goes through all four runs, so each one gets the output of the one
            // before. Between the runs the stereo switch, the type and the bypass change, which
            // takes these paths through the extreme rates too.
            auto audio = noise (2, 3000);
            run (*p, audio, 64);
            p->setParameter (ParameterTable::stereoOn, 0.0f);
            p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel ((model + 1) % 5));
            run (*p, audio, 64);
            p->setParameter (ParameterTable::onBypass, 0.0f);
            run (*p, audio, 64);
            p->setParameter (ParameterTable::onBypass, 1.0f);
            run (*p, audio, 64);

            // Below 8 kHz the values of the output are not judged; there the test is that the runs
            // complete without touching memory outside their bounds.
            if (rate < 8000.0)
                continue;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << rate << " Hz, model " << model;
        }
    }
}

TEST (AudioPath, LongSilentTailHasNoNanInfOrDenormals)
{
    auto p = makeProcessor (2, 2, 44100.0, 512);
    p->setParameter (ParameterTable::reverb, 1.0f);
    p->prepareToPlay (44100.0, 512);

    auto buffer = noise (2, 4096);
    run (*p, buffer, 512);

    for (int second = 0; second < 60; ++second)
    {
        // A new silent buffer for each second, since the run has overwritten the last one with
        // output that would otherwise be fed back in.
        auto quiet = silence (2, 44100);
        run (*p, quiet, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 44100; ++i)
            {
                const float s = quiet.getSample (c, i);
                ASSERT_TRUE (std::isfinite (s));
                // A decaying feedback loop passes through the subnormal range on its way to zero,
                // where many processors calculate much more slowly. Zero itself is allowed.
                ASSERT_NE (std::fpclassify (s), FP_SUBNORMAL) << "second " << second;
            }
    }
}
//==============================================================================
// Rest must not make the output depend on how a host cuts it into blocks: a render
// with silences longer than the tail, and settings changed during them, gives the same
// bits at every block size, and against the same render without rest differs by no
// more than the tail that rest dropped.

struct RestCase
{
    int model;
    bool stereoOn;
    int numIn, numOut;
};

/** A parameter change at an exact sample of the render. */
struct Change
{
    // The position counts from the start of the render. A list of changes must be in ascending
    // order, because the render walks through it once with a single index.
    int at, index;
    float value;
};

struct RestTimeline
{
    Buffer input;
    std::vector<Change> changes;
    int quietFrom; // the first change comes while the model rests
};

RestTimeline restTimeline (const RestCase& c)
{
    // Noise at -12 dBFS (the output stays below full scale, where one step of a float
    // is below -140 dBFS), its tail, changes to every knob and the stereo switch while
    // the model rests, and the noise again.
    constexpr double rate = 48000.0;
    // The reverb value of 0.1 must match the one renderRestTimeline sets. With a longer reverb
    // there, the model might not be resting yet when the changes come.
    const double tail = TailLength::secondsFor (c.model, 0.1f);
    const int burst = (int) (0.3 * rate);
    // 1.5 s more than the tail, so that the model has come to rest well before the first change.
    const int quiet = (int) ((tail + 1.5) * rate);
    const int rested = (int) (0.8 * rate);
    const int total = 2 * burst + quiet + rested + (int) (1.5 * rate);

    RestTimeline t { Buffer (2, total), {}, burst + quiet };
    t.input.clear();
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

    // The second burst starts 38400 samples after the first change. The last change comes at
    // 20000, so all five fall into the silence.
    for (int start : { 0, burst + quiet + rested })
        for (int i = start; i < start + burst; ++i)
            for (int ch = 0; ch < c.numIn; ++ch)
                t.input.setSample (ch, i, noise (generator));

    const int q = t.quietFrom;
    // The offsets are chosen to cut blocks at uneven places: the change at q + 1 forces a block of
    // a single sample, and 9001 is odd. The last entry flips the stereo switch from whichever
    // state the case starts with.
    t.changes = { { q, ParameterTable::tone, 0.8f },
                  { q + 1, ParameterTable::wetLevel, 0.4f },
                  { q + 4000, ParameterTable::reverb, 0.3f },
                  { q + 9001, ParameterTable::dryLevel, 0.6f },
                  { q + 20000, ParameterTable::stereoOn, c.stereoOn ? 0.0f : 1.0f } };
    return t;
}

/** The timeline rendered in host blocks of `blockSize`, cut where a change falls, as
    the renderer's --at does. `restingAtChanges` notes whether the model rested at each. */
Buffer renderRestTimeline (const RestCase& c, const RestTimeline& t, int blockSize, bool rest,
                           std::vector<bool>* restingAtChanges = nullptr)
{
    auto p = std::make_unique<Processor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.numIn));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.numOut));
    EXPECT_TRUE (p->setBusesLayout (layout));
    p->setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (c.model));
    p->setParameter (ParameterTable::reverb, 0.1f);
    p->setParameter (ParameterTable::stereoOn, c.stereoOn ? 1.0f : 0.0f);
    p->prepareToPlay (48000.0, blockSize);
    // Called once the processor is prepared and before the first block, so the setting holds for
    // the whole render.
    p->getEngine().allowRest (rest);

    Buffer out (t.input);
    // The timeline has two channels in all cases, but the processor is handed only as many as the
    // larger side of its layout needs: one for mono to mono, otherwise two.
    const int channels = std::max (c.numIn, c.numOut);
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < out.getNumSamples();)
    {
        // A loop and not a single test, so that several changes at the same sample are all made
        // before the block. It relies on the blocks ending exactly at the next change; a position
        // once passed would not match again.
        while (next < t.changes.size() && t.changes[next].at == start)
        {
            // Noted before the value is set, so it shows the state the change meets and not one it
            // may have caused.
            if (restingAtChanges != nullptr)
                restingAtChanges->push_back (p->getEngine().getModel (c.model).isResting());

            p->setParameter (t.changes[next].index, t.changes[next].value);
            ++next;
        }

        int n = std::min (blockSize, out.getNumSamples() - start);

        // Cuts the block at the next change. With blocks of 4096, the one starting at q + 1 ends
        // at q + 4000 and has 3999 samples. Changes at start are already used up, so n is at least
        // 1.
        if (next < t.changes.size())
            n = std::min (n, t.changes[next].at - start);

        Buffer view (out.getArrayOfWritePointers(), channels, start, n);
        p->processBlock (view, midi);
        start += n;
    }

    return out;
}

class RestAtEveryBlockSize : public testing::TestWithParam<RestCase>
{};

TEST_P (RestAtEveryBlockSize, GivesTheSameBitsAndCutsNothingAboveMinus140Dbfs)
{
    const auto& c = GetParam();
    const auto timeline = restTimeline (c);
    const int channels = c.numOut;

    std::vector<bool> resting;
    const auto reference = renderRestTimeline (c, timeline, 512, true, &resting);
    // Confirms that the render reached all the changes; a missing entry would otherwise go
    // unnoticed in the loop below.
    ASSERT_EQ (resting.size(), timeline.changes.size());

    for (size_t i = 0; i < resting.size(); ++i)
        EXPECT_TRUE (resting[i]) << "the model rests at change " << i;

    for (int blockSize : { 1, 7, 64, 4096 })
    {
        const auto other = renderRestTimeline (c, timeline, blockSize, true);

        // memcmp compares the bits, which is stricter than comparing values: 0 and -0 count as
        // different. Only the output channels are compared, since with a mono output the second
        // one is unprocessed input.
        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (std::memcmp (other.getReadPointer (ch), reference.getReadPointer (ch),
                                    (size_t) reference.getNumSamples() * sizeof (float)),
                       0)
                << "blocks of " << blockSize << ", channel " << ch;
    }

    const auto withoutRest = renderRestTimeline (c, timeline, 512, false);
    float largest = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (reference.getSample (ch, i) - withoutRest.getSample (ch, i)));

    // Taken over the whole render, so it covers both the tail dropped at rest and the sound after
    // waking. A state that resting had left wrong would show in the second burst.
    EXPECT_LE (largest, ModuleModel::restLevel);
    // The window is the first 100 ms of the second burst, 0.8 s after the first change. Without
    // this check, two renders that had both fallen silent would pass the comparison.
    EXPECT_GT (withoutRest.getMagnitude (0, timeline.quietFrom + (int) (0.8 * 48000.0), 4800), 0.01f)
        << "the second sound is heard";
}

std::vector<RestCase> restCases()
{
    std::vector<RestCase> cases;

    // Six cases per model: the stereo switch off and on, each with mono, mono to stereo and
    // stereo.
    for (int model = 0; model < ParameterTable::numModels; ++model)
        for (bool stereoOn : { false, true })
            for (auto [in, out] : { std::pair { 1, 1 }, std::pair { 1, 2 }, std::pair { 2, 2 } })
                cases.push_back ({ model, stereoOn, in, out });

    return cases;
}

// GoogleTest requires unique names made of letters, digits and underscores, so model, switch and
// layout all go in. A name ends, for example, in _stereo_on_1_in_2_out.
std::string restCaseName (const testing::TestParamInfo<RestCase>& info)
{
    const auto& c = info.param;
    return juce::String (ParameterTable::modelNames[(size_t) c.model]).toLowerCase().toStdString()
        + (c.stereoOn ? "_stereo_on_" : "_stereo_off_") + std::to_string (c.numIn) + "_in_" + std::to_string (c.numOut)
        + "_out";
}

INSTANTIATE_TEST_SUITE_P (EveryModelAndLayout, RestAtEveryBlockSize, testing::ValuesIn (restCases()), restCaseName);
} // namespace
