// Runs the built dalvune-render as a user would and checks what it leaves behind;
// automation is checked sample by sample on renders made in process as well.

#include "Renderer.h"
#include "../AudioThreadCounter.h"
#include "../TestNames.h"
#include "AudioEngine.h"
#include "DalvuneTQ5190AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <sstream>

namespace
{
// What a child process left behind. The exit code stays -1 when the process could not be started,
// so a test that expects 0 fails. A test that expects a refusal must look at the output too,
// because -1 is also not zero.
struct Run
{
    int exitCode = -1;
    // Standard output and standard error together, in one string.
    juce::String output;
};

Run render (const juce::StringArray& arguments)
{
    juce::StringArray command { DALVUNE_RENDER_PATH };
    command.addArray (arguments);

    juce::ChildProcess process;
    Run run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // The output is read to its end before waiting. In the other order a child that fills the pipe
    // would block on writing while the test waits for it to finish.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// The generator starts from the same seed on every call, so equal arguments give equal samples and
// two renders can be compared bit for bit. The channels are filled one after the other from one
// sequence and therefore differ from each other.
juce::AudioBuffer<float> noise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> distribution (-0.3f, 0.3f);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, distribution (generator));

    return audio;
}

/** The first sample at which two renders differ in any channel; -1 when they are the same. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Samples are compared for exact equality. When the common part matches but the sizes do not,
    // the result is the shorter length: 100 samples against the same 100 and 20 more give 100. The
    // loop runs over the channels of a, so b needs at least as many.
    const int length = juce::jmin (a.getNumSamples(), b.getNumSamples());

    for (int i = 0; i < length; ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;

    return a.getNumSamples() == b.getNumSamples() && a.getNumChannels() == b.getNumChannels() ? -1 : length;
}

// Gives each test a temporary folder of its own. The random 64-bit number in its name keeps tests
// that run at the same time out of each other's files.
class RendererFixture : public testing::Test
{
protected:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("dalvune-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    void SetUp() override { folder.createDirectory(); }
    // Runs after a failed ASSERT as well, so the folder goes away even when the test body returned
    // early.
    void TearDown() override { folder.deleteRecursively(); }

    // Builds a path and creates nothing, which lets tests name files that must not exist.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Writes a noise file to render. */
    juce::File writeInput (const juce::String& name, int numChannels, double rate, double seconds)
    {
        const auto audio = noise (numChannels, (int) (rate * seconds));
        auto target = file (name);
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        juce::WavAudioFormat wav;
        // With 32 bits the WAV writer stores floats, so the noise comes back from the file
        // unrounded. The comparisons with renders made in process rely on that.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) numChannels, 32, {}, 0));
        // The writer owns the stream from here on; without the release both would delete it. The
        // file is complete once the writer is destroyed at the end of the function, before the
        // caller gets to use the path.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return target;
    }

    // Returns null when the file cannot be opened or no basic format recognises it. The reader
    // keeps its file open until it is destroyed.
    static std::unique_ptr<juce::AudioFormatReader> read (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
    }
};

TEST_F (RendererFixture, MonoFileBecomesStereoWithTheTailAppended)
{
    const auto input = writeInput ("in.wav", 1, 44100.0, 1.0);
    const auto result = render ({ "--type", "room", "--reverb", "0.3", input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = read (file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Without --float the output has 24 bits.
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_GT (reader->lengthInSamples, 44100 + 4410) << "an automatic tail of at least 100 ms";
    // The upper limit catches a tail that does not end: 12 s in total leave less than 11 s after
    // the 1 s input.
    EXPECT_LT (reader->lengthInSamples, 44100 * 12);
}

TEST_F (RendererFixture, LayoutsFormatsAndFixedTails)
{
    const auto stereo = writeInput ("stereo.wav", 2, 48000.0, 0.5);
    auto result = render ({ "--float", "--tail", "0.25", stereo.getFullPathName(), file ("s.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = read (file ("s.wav"));
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // Half a second of input at 48 kHz is 24000 samples, and the fixed tail of 0.25 s adds 12000.
    EXPECT_EQ (reader->lengthInSamples, 24000 + 12000);

    const auto mono = writeInput ("mono.wav", 1, 22050.0, 0.5);
    // A tail of 0 appends nothing, so the length stays 22050 * 0.5 = 11025, rendered here as 1575
    // blocks of 7 samples.
    result = render ({ "--mono-out", "--tail", "0", "--block", "7", mono.getFullPathName(), file ("m.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    reader = read (file ("m.wav"));
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, 11025);
}

// Plays the same input through a processor driven by hand, with the settings of the command line,
// and expects the file to hold identical samples. Layout, parameters, rate and block size must be
// kept in step with the arguments of the render.
TEST_F (RendererFixture, RendersExactlyWhatTheProcessorPlays)
{
    const auto input = writeInput ("in.wav", 1, 48000.0, 0.3);
    const auto result = render ({ "--float", "--tail", "0.2", "--block", "256", "--type", "room", "--stereo", "--wet", "0.8",
                                  input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto inputReader = read (input);
    // 0.3 s of input and 0.2 s of tail at 48 kHz.
    juce::AudioBuffer<float> expected (2, 14400 + 9600);
    // A new buffer holds undefined samples. The read below fills the first 14400, and the 9600
    // after them must go in as silence to let the tail ring out.
    expected.clear();
    inputReader->read (&expected, 0, 14400, 0, true, false);

    auto processor = std::make_unique<DalvuneTQ5190AudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    // Room is the first reverb type and so has the value 0; the other two writes stand for
    // --stereo and --wet 0.8.
    processor->setParameter (ParameterTable::reverbType, 0.0f);
    processor->setParameter (ParameterTable::stereoOn, 1.0f);
    processor->setParameter (ParameterTable::wetLevel, 0.8f);
    processor->prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 256)
    {
        // The view refers to the memory of expected, so processBlock replaces the input by the
        // output in place. The 24000 samples make 93 full blocks and a last one of 192, which the
        // minimum cuts to size.
        juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), 2, start, std::min (256, expected.getNumSamples() - start));
        processor->processBlock (view, midi);
    }

    juce::AudioBuffer<float> rendered (2, expected.getNumSamples());
    auto reader = read (file ("out.wav"));
    ASSERT_EQ (reader->lengthInSamples, expected.getNumSamples());
    reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);

    // Exact equality is possible because of --float; 24-bit samples would be rounded.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST_F (RendererFixture, ALongRenderShowsItsProgressOnATerminalAndClearsIt)
{
    RenderOptions options;
    // Long enough to take several tenths of a second even on a fast machine, so that
    // the line is redrawn with a speed in it.
    ASSERT_TRUE (RenderOptions::parse ({ "--type", "spring", "--tail", "0.1", writeInput ("long.wav", 2, 48000.0, 20.0).getFullPathName(),
                                         file ("out.wav").getFullPathName() },
                                       options)
                     .wasOk());

    std::ostringstream out, err;
    // The renderer is called in process, with true for a terminal, because render() connects the
    // child to a pipe.
    ASSERT_TRUE (Renderer::run (options, out, err, true).wasOk());
    const auto shown = juce::String (err.str());
    EXPECT_TRUE (shown.contains ("%")) << shown;
    EXPECT_TRUE (shown.contains ("x real time")) << shown;
    EXPECT_TRUE (shown.endsWithChar ('\r')) << "the line is wiped at the end, leaving the terminal clean";

    // Not on a terminal (or --quiet, which main() turns into the same): nothing at all.
    std::ostringstream silent;
    ASSERT_TRUE (Renderer::run (options, out, silent, false).wasOk());
    EXPECT_TRUE (silent.str().empty());

    // Uses the input file written at the top of the test again. The captured text includes
    // standard error, so --quiet has to silence both streams.
    const auto quiet = render ({ "--quiet", "--type", "room", file ("long.wav").getFullPathName(), file ("quiet.wav").getFullPathName() });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_TRUE (quiet.output.isEmpty()) << quiet.output;
}

TEST_F (RendererFixture, ImpulsePrintsTheReverberationTimePerChannel)
{
    // An impulse render takes the output path alone, and --rate sets the sample rate that an input
    // file would otherwise give.
    const auto result = render ({ "--impulse", "--rate", "44100", "--reverb", "0.5", file ("ir.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("RT60 left: ")) << result.output;
    EXPECT_TRUE (result.output.contains ("RT60 right: ")) << result.output;
    EXPECT_EQ (read (file ("ir.wav"))->sampleRate, 44100.0);
}

TEST_F (RendererFixture, ListsTheParameterTable)
{
    const auto result = render ({ "--list-params", "--type", "shimmer", "--reverb", "0.123" });
    ASSERT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("reverbType")) << result.output;
    EXPECT_TRUE (result.output.contains ("Shimmer"));
    // Controls are listed on a scale of 0 to 10, so 0.123 shows as 1.23.
    EXPECT_TRUE (result.output.contains ("1.23"));
}

TEST_F (RendererFixture, PresetsRoundTripThroughTheCommandLine)
{
    const auto preset = file ("Hall.otqp");
    // Saving a preset needs no audio files on the line.
    auto result = render ({ "--type", "hall", "--reverb", "0.8", "--stereo", "--save-preset", preset.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (preset.loadFileAsString().contains ("<Value property=\"reverb\" type=\"number\">0.80000</Value>"));

    // Applied first; the options on the line go on top.
    result = render ({ "--preset", preset.getFullPathName(), "--tone", "0.1", "--list-params" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Hall and 8.00 come from the preset, where reverb is 0.8, and 1.00 is the tone of 0.1 given
    // on the line.
    EXPECT_TRUE (result.output.contains ("Hall")) << result.output;
    EXPECT_TRUE (result.output.contains ("8.00"));
    EXPECT_TRUE (result.output.contains ("1.00"));

    // Saved again from the loaded preset: the same file.
    const auto again = file ("Again.otqp");
    ASSERT_EQ (render ({ "--preset", preset.getFullPathName(), "--save-preset", again.getFullPathName() }).exitCode, 0);
    // Comparing the whole text shows that nothing is lost or rounded differently on the way
    // through the loader. It also means that the text must not depend on the name of the file,
    // which differs here.
    EXPECT_EQ (again.loadFileAsString(), preset.loadFileAsString());

    // And it renders.
    const auto input = writeInput ("in.wav", 1, 44100.0, 0.2);
    result = render ({ "--preset", preset.getFullPathName(), "--tail", "0.1", input.getFullPathName(), file ("out.wav").getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (file ("out.wav").existsAsFile());
}

TEST_F (RendererFixture, NewerPresetsRenderWithAWarningOtherProductsAreRefused)
{
    ASSERT_EQ (render ({ "--save-preset", file ("p.otqp").getFullPathName() }).exitCode, 0);
    // The variants are edited copies of a preset that was just saved, so each differs from a valid
    // one in a single respect. Should a replaced text no longer occur in the format, the copy
    // would stay valid and the checks below would fail.
    const auto text = file ("p.otqp").loadFileAsString();
    file ("newer.otqp").replaceWithText (text.replace ("presetVersion=\"1.0\"", "presetVersion=\"1.1\""));
    file ("other.otqp").replaceWithText (text.replace ("com.ostrel.DalvuneTQ5190", "com.other.Reverb"));
    file ("junk.otqp").replaceWithText ("<not a preset>");

    // A newer version still loads and exits with 0; the warning is all that sets it apart.
    auto result = render ({ "--preset", file ("newer.otqp").getFullPathName(), "--list-params" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("was made using a newer version of Dalvune TQ5190.")) << result.output;
    EXPECT_TRUE (result.output.contains ("please install the newest version from: "));

    result = render ({ "--preset", file ("other.otqp").getFullPathName(), "--list-params" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("not a Dalvune TQ5190 preset")) << result.output;

    result = render ({ "--preset", file ("junk.otqp").getFullPathName(), "--list-params" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("not a preset file")) << result.output;

    // No step above writes none.otqp, so this is the case of a file that does not exist.
    result = render ({ "--preset", file ("none.otqp").getFullPathName(), "--list-params" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("cannot read preset")) << result.output;
}

// Renders once without automation and once with it, then repeats the second render in process. The
// first comparison shows where the change starts, the second that the command line passes its
// changes on unaltered.
TEST_F (RendererFixture, AutomationFromTheCommandLineIsTheAutomationOfTheRenderer)
{
    const auto input = writeInput ("in.wav", 1, 44100.0, 0.3);
    auto result = render ({ "--float", "--tail", "0.2", "--block", "1000", input.getFullPathName(), file ("plain.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The later change is given first, and the two spellings of --at are mixed, so sorting and
    // parsing are both exercised.
    result = render ({ "--float", "--tail", "0.2", "--block", "1000", "--at", "0.35:onBypass=Off", "--at=0.1:wetLevel=1",
                       input.getFullPathName(), file ("automated.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto load = [] (const juce::File& f) {
        auto reader = read (f);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto automated = load (file ("automated.wav"));
    // 0.1 s at 44.1 kHz is sample 4410, which lies inside the block from 4000 to 4999. A change
    // applied at block starts would show up at 4000 or 5000.
    EXPECT_EQ (firstDifference (load (file ("plain.wav")), automated), 4410);

    // These settings have to mirror the command line above, with the changes already in time
    // order.
    Renderer::Settings settings;
    settings.sampleRate = 44100.0;
    settings.blockSize = 1000;
    settings.tailMode = RenderOptions::TailMode::fixed;
    settings.tailSeconds = 0.2;
    settings.automation = { { 0.1, ParameterTable::wetLevel, 1.0f }, { 0.35, ParameterTable::onBypass, 0.0f } };
    EXPECT_EQ (firstDifference (Renderer::renderBuffer (settings, load (input)), automated), -1);
}

TEST_F (RendererFixture, AModelChangeSwitchesExactly50msOfAudioLaterOnEveryRender)
{
    // However fast the renderer runs, the switch waits 50 ms of audio (2205 samples at
    // 44.1 kHz) after the change, and every render of it is the same to the bit.
    const auto input = writeInput ("in.wav", 2, 44100.0, 0.5);
    // Renders with the common arguments plus the extra ones and loads the result. A failure is
    // reported with EXPECT because ASSERT returns void and cannot be used in a lambda that returns
    // audio.
    const auto renderTo = [&] (const juce::String& name, juce::StringArray extra) {
        juce::StringArray arguments { "--float", "--type", "hall", "--tail", "0.3" };
        arguments.addArray (extra);
        arguments.addArray ({ input.getFullPathName(), file (name).getFullPathName() });
        const auto result = render (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;

        auto reader = read (file (name));
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto staying = renderTo ("hall.wav", {});
    const auto switched = renderTo ("switched.wav", { "--at", "0.2:reverbType=Plate" });
    const auto again = renderTo ("again.wav", { "--at", "0.2:reverbType=Plate", "--block", "100" });
    // With blocks of 8192 the change at 8820 and the switch at 11025 both fall into the second
    // block, so the 50 ms have to be counted inside a block.
    const auto fromTheStart = renderTo ("one-block.wav", { "--at", "0.2:reverbType=Plate", "--block", "8192" });

    // 0.2 s is sample 8820. Until 2205 samples later the render must equal the one that stays with
    // the hall.
    EXPECT_EQ (firstDifference (staying, switched), 8820 + 2205);
    EXPECT_EQ (firstDifference (switched, again), -1);
    EXPECT_EQ (firstDifference (switched, fromTheStart), -1);
}

TEST (RendererAutomation, TakesEffectAtItsExactSampleWhateverTheBlockSize)
{
    constexpr double rate = 44100.0;
    const auto input = noise (1, 22050);

    Renderer::Settings settings;
    settings.sampleRate = rate;
    // The fixed tail gives the renders the same length, so a difference found below is one of
    // sound and not of size.
    settings.tailMode = RenderOptions::TailMode::fixed;
    settings.tailSeconds = 0.25;
    const auto reference = Renderer::renderBuffer (settings, input);

    // 11025.6 samples in: the change belongs to sample 11026, rounded rather than
    // truncated, where none of the block sizes below would start a block. Of the two
    // changes at that time the one given last stays.
    const double seconds = 11025.6 / rate;
    constexpr int at = 11026;
    // The tone change comes first in the list although 0.4 s is later than the other two, so the
    // renderer has to order the changes by time.
    settings.automation = { { 0.4, ParameterTable::tone, 0.1f },
                            { seconds, ParameterTable::wetLevel, 0.0f },
                            { seconds, ParameterTable::wetLevel, 1.0f } };

    auto onlyTheLast = settings;
    // Removes the second entry, wetLevel 0, and leaves the change to 1 that should win at that
    // time.
    onlyTheLast.automation.erase (onlyTheLast.automation.begin() + 1);
    const auto expected = Renderer::renderBuffer (onlyTheLast, input);

    for (int blockSize : { 512, 64, 1000 })
    {
        SCOPED_TRACE (blockSize);
        settings.blockSize = blockSize;
        const auto automated = Renderer::renderBuffer (settings, input);
        // Sample 11026 lies 274 samples into a block of 512, 18 into one of 64 and 26 into one of
        // 1000.
        EXPECT_EQ (firstDifference (reference, automated), at);
        EXPECT_EQ (firstDifference (expected, automated), -1);
    }
}

// Two changes are placed after the input has ended: a bypass while the tail still sounds, and a
// dry level change long after the natural end. The first must silence the tail and the second must
// keep the render going.
TEST (RendererAutomation, ABypassInTheTailSilencesItAndTheTailWaitsForTheLastChange)
{
    constexpr double rate = 44100.0;
    const auto input = noise (1, 4410);

    Renderer::Settings settings;
    settings.sampleRate = rate;
    const auto natural = Renderer::renderBuffer (settings, input);

    const int bypassAt = 4410 + 2205;
    // The bypass proves nothing unless there is a tail left to cut off.
    ASSERT_GT (natural.getMagnitude (bypassAt, 512), 1.0e-3f) << "the tail still sounds there";

    // Well after the render would have ended by itself.
    const int lastAt = natural.getNumSamples() + 22050;
    // The later change is again listed first. It alters nothing audible, since the input is silent
    // by then, and only moves the end of the render.
    settings.automation = { { lastAt / rate, ParameterTable::dryLevel, 0.2f }, { bypassAt / rate, ParameterTable::onBypass, 0.0f } };
    const auto automated = Renderer::renderBuffer (settings, input);

    EXPECT_EQ (firstDifference (natural, automated), bypassAt);

    // After the bypass fade the output is the dry input, and the tail has none.
    DalvuneTQ5190AudioProcessor processor;
    // This processor plays nothing. It is prepared at the rate of the render so that its engine
    // can tell the length of the bypass fade in samples.
    processor.prepareToPlay (rate, settings.blockSize);
    const int silentFrom = bypassAt + processor.getEngine().getRampLength();
    ASSERT_LT (silentFrom, automated.getNumSamples());
    EXPECT_GT (automated.getMagnitude (bypassAt, processor.getEngine().getRampLength()), 0.0f);
    // The fade itself must still sound, but after it the level has to be exactly zero and not
    // merely low.
    EXPECT_EQ (automated.getMagnitude (silentFrom, automated.getNumSamples() - silentFrom), 0.0f);

    // The render ends once it has been quiet for 100 ms after its last change.
    EXPECT_EQ (automated.getNumSamples(), lastAt + (int) std::ceil (Renderer::quietSeconds * rate));
}

TEST (RendererAutomation, SplittingBlocksAllocatesNothing)
{
    // The output is the input plus a tail of 0.5 s, 24000 samples at 48 kHz.
    constexpr int inputLength = 48000, outputLength = 72000;
    const auto input = noise (1, inputLength);
    // Allocated before the counting starts, so that the sink just copies and adds no allocations
    // of its own.
    juce::AudioBuffer<float> output (2, outputLength);

    // The changes run up to 299 * 0.005 = 1.495 s, just inside the 1.5 s of the render, and switch
    // the wet level between 1 and 0.
    Renderer::Settings settings;
    settings.tailMode = RenderOptions::TailMode::fixed;
    settings.tailSeconds = 0.5;

    // A change every 5 ms through the input and the tail: most host blocks are cut.
    for (int i = 1; i < 300; ++i)
        settings.automation.push_back ({ i * 0.005, ParameterTable::wetLevel, (float) (i % 2) });

    // Left empty because constructing the counter is what starts the counting, and that has to
    // wait for the first call of the source.
    std::optional<AudioThreadCounter> counter;
    std::size_t allocations = 0;
    int position = 0, written = 0;

    const auto source = [&] (juce::AudioBuffer<float>& block, int maxSamples) {
        // Counted from the first block on: preparing the processor may allocate.
        if (! counter.has_value())
            counter.emplace();

        // The position does not pass the input length, so n falls to 0 once the input is used up.
        // Returning 0 from then on is how the renderer learns that the tail has begun.
        const int n = juce::jmin (maxSamples, inputLength - position);

        if (n > 0)
            block.copyFrom (0, 0, input, 0, position, n);

        position += juce::jmax (n, 0);
        return n;
    };

    const auto sink = [&] (const juce::AudioBuffer<float>& block, int numSamples) {
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, written, block, c, 0, numSamples);

        written += numSamples;
        // The source has run before the first block arrives here, so the counter exists. Taking
        // the count after each block leaves out what is allocated once the last block has been
        // written.
        allocations = counter->allocations();
        return true;
    };

    ASSERT_TRUE (Renderer::render (settings, source, sink).wasOk());
    EXPECT_EQ (written, outputLength);
    EXPECT_EQ (allocations, 0u);
}

struct FailingRun
{
    const char* what;
    std::vector<const char*> arguments; // "IN", "OUT" and "NOWHERE" stand for files of the fixture
    const char* message;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base.
class RendererErrors : public RendererFixture,
                       public testing::WithParamInterface<FailingRun>
{};

TEST_P (RendererErrors, ExitNonZeroAndLeaveTheOutputAlone)
{
    const auto input = writeInput ("in.wav", 1, 44100.0, 0.1);
    const auto stereo = writeInput ("stereo.wav", 2, 44100.0, 0.1);
    // The name ends in .wav, so the refusal has to come from the contents.
    file ("text.wav").replaceWithText ("not audio at all");

    const auto output = file ("out.wav");
    // Text that a failed run must leave in place; an output opened too early would have truncated
    // it.
    output.replaceWithText ("an earlier render");

    juce::StringArray arguments;
    for (auto* a : GetParam().arguments)
    {
        // Made a juce::String so that == compares the text; on two char pointers it would compare
        // addresses. Words that stand for no file are passed on as they are.
        const juce::String arg (a);
        arguments.add (arg == "IN"            ? input.getFullPathName()
                           : arg == "STEREO"  ? stereo.getFullPathName()
                           : arg == "TEXT"    ? file ("text.wav").getFullPathName()
                           : arg == "MISSING" ? file ("missing.wav").getFullPathName()
                           : arg == "OUT"     ? output.getFullPathName()
                           : arg == "NOWHERE" ? file ("no/such/folder/out.wav").getFullPathName()
                                              : arg);
    }

    const auto result = render (arguments);
    EXPECT_NE (result.exitCode, 0) << GetParam().what;
    EXPECT_TRUE (result.output.contains (GetParam().message)) << result.output;
    // Trimming removes the line end at the close of the message, so a newline that is still found
    // means a second line.
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    EXPECT_EQ (output.loadFileAsString(), "an earlier render") << GetParam().what;
    // The four are in.wav, stereo.wav, text.wav and out.wav. Counting folders too would reveal a
    // "no" folder created for NOWHERE as well as a temporary file left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4) << "nothing else written";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RendererErrors, testing::Values (
    FailingRun { "missing input", { "MISSING", "OUT" }, "cannot read input" },
    FailingRun { "not audio", { "TEXT", "OUT" }, "cannot read input" },
    FailingRun { "unknown option", { "--loud", "IN", "OUT" }, "unknown option" },
    FailingRun { "unknown parameter", { "--param", "size=1", "IN", "OUT" }, "unknown parameter" },
    FailingRun { "value out of range", { "--tone", "3", "IN", "OUT" }, "out of range" },
    FailingRun { "malformed automation", { "--at", "later:wetLevel=1", "IN", "OUT" }, "time is not a number in --at" },
    FailingRun { "output folder missing", { "IN", "NOWHERE" }, "cannot write output" },
    FailingRun { "mono out of stereo", { "--mono-out", "STEREO", "OUT" }, "--mono-out" }),
    [] (const testing::TestParamInfo<FailingRun>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on
} // namespace
