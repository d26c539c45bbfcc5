// Runs the built dalvune-render as a user would and checks what it leaves behind.

#include "DalvuneTQ5190AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <random>

namespace
{
struct Run
{
    int exitCode = -1;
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

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

class RendererFixture : public testing::Test
{
protected:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("dalvune-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Writes a noise file to render. */
    juce::File writeInput (const juce::String& name, int numChannels, double rate, double seconds)
    {
        juce::AudioBuffer<float> audio (numChannels, (int) (rate * seconds));
        std::mt19937 generator (3);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, noise (generator));

        auto target = file (name);
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) numChannels, 32, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return target;
    }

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
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_GT (reader->lengthInSamples, 44100 + 4410) << "an automatic tail of at least 100 ms";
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
    EXPECT_EQ (reader->lengthInSamples, 24000 + 12000);

    const auto mono = writeInput ("mono.wav", 1, 22050.0, 0.5);
    result = render ({ "--mono-out", "--tail", "0", "--block", "7", mono.getFullPathName(), file ("m.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    reader = read (file ("m.wav"));
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, 11025);
}

TEST_F (RendererFixture, RendersExactlyWhatTheProcessorPlays)
{
    const auto input = writeInput ("in.wav", 1, 48000.0, 0.3);
    const auto result = render ({ "--float", "--tail", "0.2", "--block", "256", "--type", "room", "--stereo", "--wet", "0.8",
                                  input.getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto inputReader = read (input);
    juce::AudioBuffer<float> expected (2, 14400 + 9600);
    expected.clear();
    inputReader->read (&expected, 0, 14400, 0, true, false);

    auto processor = std::make_unique<DalvuneTQ5190AudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setParameter (ParameterTable::reverbType, 0.0f);
    processor->setParameter (ParameterTable::stereoOn, 1.0f);
    processor->setParameter (ParameterTable::wetLevel, 0.8f);
    processor->prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;
    for (int start = 0; start < expected.getNumSamples(); start += 256)
    {
        juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), 2, start, std::min (256, expected.getNumSamples() - start));
        processor->processBlock (view, midi);
    }

    juce::AudioBuffer<float> rendered (2, expected.getNumSamples());
    auto reader = read (file ("out.wav"));
    ASSERT_EQ (reader->lengthInSamples, expected.getNumSamples());
    reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST_F (RendererFixture, ImpulsePrintsTheReverberationTimePerChannel)
{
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
    EXPECT_TRUE (result.output.contains ("1.23"));
}

TEST_F (RendererFixture, PresetsRoundTripThroughTheCommandLine)
{
    const auto preset = file ("Hall.otqp");
    auto result = render ({ "--type", "hall", "--reverb", "0.8", "--stereo", "--save-preset", preset.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (preset.loadFileAsString().contains ("<Value property=\"reverb\" type=\"number\">0.80000</Value>"));

    // Applied first; the options on the line go on top.
    result = render ({ "--preset", preset.getFullPathName(), "--tone", "0.1", "--list-params" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Hall")) << result.output;
    EXPECT_TRUE (result.output.contains ("8.00"));
    EXPECT_TRUE (result.output.contains ("1.00"));

    // Saved again from the loaded preset: the same file.
    const auto again = file ("Again.otqp");
    ASSERT_EQ (render ({ "--preset", preset.getFullPathName(), "--save-preset", again.getFullPathName() }).exitCode, 0);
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
    const auto text = file ("p.otqp").loadFileAsString();
    file ("newer.otqp").replaceWithText (text.replace ("presetVersion=\"1.0\"", "presetVersion=\"1.1\""));
    file ("other.otqp").replaceWithText (text.replace ("com.ostrel.DalvuneTQ5190", "com.other.Reverb"));
    file ("junk.otqp").replaceWithText ("<not a preset>");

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

    result = render ({ "--preset", file ("none.otqp").getFullPathName(), "--list-params" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("cannot read preset")) << result.output;
}

struct FailingRun
{
    const char* what;
    std::vector<const char*> arguments; // "IN", "OUT" and "NOWHERE" stand for files of the fixture
    const char* message;
};

class RendererErrors : public RendererFixture, public testing::WithParamInterface<FailingRun> {};

TEST_P (RendererErrors, ExitNonZeroAndLeaveTheOutputAlone)
{
    const auto input = writeInput ("in.wav", 1, 44100.0, 0.1);
    const auto stereo = writeInput ("stereo.wav", 2, 44100.0, 0.1);
    file ("text.wav").replaceWithText ("not audio at all");

    const auto output = file ("out.wav");
    output.replaceWithText ("an earlier render");

    juce::StringArray arguments;
    for (auto* a : GetParam().arguments)
    {
        const juce::String arg (a);
        arguments.add (arg == "IN" ? input.getFullPathName()
                       : arg == "STEREO" ? stereo.getFullPathName()
                       : arg == "TEXT" ? file ("text.wav").getFullPathName()
                       : arg == "MISSING" ? file ("missing.wav").getFullPathName()
                       : arg == "OUT" ? output.getFullPathName()
                       : arg == "NOWHERE" ? file ("no/such/folder/out.wav").getFullPathName()
                                          : arg);
    }

    const auto result = render (arguments);
    EXPECT_NE (result.exitCode, 0) << GetParam().what;
    EXPECT_TRUE (result.output.contains (GetParam().message)) << result.output;
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    EXPECT_EQ (output.loadFileAsString(), "an earlier render") << GetParam().what;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 4) << "nothing else written";
}

INSTANTIATE_TEST_SUITE_P (Table, RendererErrors, testing::Values (
    FailingRun { "missing input", { "MISSING", "OUT" }, "cannot read input" },
    FailingRun { "not audio", { "TEXT", "OUT" }, "cannot read input" },
    FailingRun { "unknown option", { "--loud", "IN", "OUT" }, "unknown option" },
    FailingRun { "unknown parameter", { "--param", "size=1", "IN", "OUT" }, "unknown parameter" },
    FailingRun { "value out of range", { "--tone", "3", "IN", "OUT" }, "out of range" },
    FailingRun { "output folder missing", { "IN", "NOWHERE" }, "cannot write output" },
    FailingRun { "mono out of stereo", { "--mono-out", "STEREO", "OUT" }, "--mono-out" }));
} // namespace
