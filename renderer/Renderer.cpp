/*
 * Runs audio through a DalvuneTQ5190AudioProcessor offline, block by block. run() opens the files
 * and builds a source and a sink; render() sets up the processor, pulls input from the source
 * until it runs dry, then feeds silence for the tail, handing each result to the sink.
 * renderBuffer() drives the same render() from memory. A position counted in output samples ties
 * this together: AutomationCursor uses it to split blocks at timed changes. applyPresetFile()
 * rewrites the options and so has to come before run().
 */
#include "Renderer.h"

#include "DalvuneTQ5190AudioProcessor.h"
#include "DecayAnalysis.h"
#include "ParameterTable.h"
#include "PresetLibrary.h"
#include "ProgramBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace
{
// Returns a processor ready for processBlock(), or null with error set when it refuses the channel
// layout. The layout is set before prepareToPlay(), as JUCE requires, and the parameters too, so
// that preparation already sees the starting values.
std::unique_ptr<DalvuneTQ5190AudioProcessor> makeProcessor (const Renderer::Settings& settings, juce::String& error)
{
    auto processor = std::make_unique<DalvuneTQ5190AudioProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (settings.numInputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (settings.numOutputs));

    if (! processor->setBusesLayout (layout))
    {
        error = "unsupported channel layout: " + juce::String (settings.numInputs) + " in, "
            + juce::String (settings.numOutputs) + " out";
        return {};
    }

    for (auto [index, value] : settings.parameters)
        processor->setParameter (index, value);

    // prepareToPlay() does not record the rate and block size for getSampleRate() and
    // getBlockSize(); this call does, as a host would.
    processor->setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor->prepareToPlay (settings.sampleRate, settings.blockSize);
    return processor;
}

/** The automation as output sample positions, in the order it is applied. */
class AutomationCursor
{
public:
    // Positions are rounded to the nearest sample: 2.5 s at 48000 Hz is sample 120000.
    explicit AutomationCursor (const Renderer::Settings& settings)
    {
        changes.reserve (settings.automation.size());

        for (const auto& change : settings.automation)
        {
            // A time too far out for the sample counter can never be reached anyway.
            const auto position = std::round (change.seconds * settings.sampleRate);
            // Converting a double beyond the range of int64 is undefined, so the limit is kept a
            // little below its maximum of about 9.22e18.
            const auto sample = position < 9.0e18 ? (juce::int64) position : std::numeric_limits<juce::int64>::max();
            changes.push_back ({ sample, change.index, change.value });
        }

        // applyDue() stops at the first change that is not due, so it needs positions in order.
        // The stable sort keeps the given order when two times round to one sample.
        std::stable_sort (changes.begin(), changes.end(),
                          [] (const Change& a, const Change& b) { return a.sample < b.sample; });
    }

    /** Makes every change due at `position`; true if there was one. */
    bool applyDue (juce::int64 position, DalvuneTQ5190AudioProcessor& processor)
    {
        bool applied = false;

        // next moves forward only, so no change is made twice. A change at time 0 is due before
        // the first sample is processed.
        for (; next < changes.size() && changes[next].sample <= position; ++next)
        {
            processor.setParameter (changes[next].index, changes[next].value);
            applied = true;
        }

        return applied;
    }

    /** The longest block from `position` (where nothing is due any more) that ends
        at the next change at the latest; never 0. */
    int blockLength (juce::int64 position, int blockSize) const noexcept
    {
        // applyDue() must have been called for the same position, which leaves the next change at
        // least one sample ahead. With blocks of 512, position 119808 and a change at 120000, this
        // gives 192, and the following block starts exactly on the change.
        return next < changes.size() ? (int) juce::jmin ((juce::int64) blockSize, changes[next].sample - position)
                                     : blockSize;
    }

    bool isFinished() const noexcept { return next == changes.size(); }

private:
    struct Change
    {
        juce::int64 sample;
        int index;
        float value;
    };

    std::vector<Change> changes;
    size_t next = 0;
};

/** A one-line bar on a terminal, redrawn in place at most ten times a second: how far
    the render is and how many times faster than real time it runs. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, juce::int64 expectedSamples, double rate)
        : stream (streamToUse), expected (expectedSamples), sampleRate (rate), started (juce::Time::getMillisecondCounterHiRes())
    {
    }

    void update (juce::int64 done)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (drawn && now - lastDraw < 100.0)
            return;

        lastDraw = now;
        constexpr int width = 30;
        juce::String line;

        if (done <= expected)
        {
            const auto fraction = expected > 0 ? (double) done / (double) expected : 1.0;
            const int filled = juce::roundToInt (fraction * width);
            line << "[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", width - filled)
                 << "] " << juce::roundToInt (fraction * 100.0) << "%";
        }
        else
        {
            // With 96000 samples expected at 48000 Hz, 120000 done shows "tail 0.5 s".
            line << "[" << juce::String::repeatedString ("#", width) << "] tail "
                 << juce::String ((double) (done - expected) / sampleRate, 1) << " s";
        }

        const auto seconds = (now - started) / 1000.0;

        // Audio seconds over elapsed seconds; left out for the first 50 ms, when the quotient
        // would say little.
        if (seconds > 0.05)
            line << "  " << juce::String ((double) done / sampleRate / seconds, 1) << "x real time";

        // Padded so that a shorter line covers all of the one before.
        stream << "\r" << line.paddedRight (' ', lastLength).toStdString();
        stream.flush();
        lastLength = line.length();
        drawn = true;
    }

    ~ProgressBar()
    {
        // Blanks the line and returns to its start, so whatever is printed next does not follow a
        // leftover bar.
        if (drawn)
            stream << "\r" << std::string ((size_t) lastLength, ' ') << "\r" << std::flush;
    }

private:
    std::ostream& stream;
    juce::int64 expected;
    double sampleRate;
    double started, lastDraw = 0.0;
    int lastLength = 0;
    bool drawn = false;
};
} // namespace

// Both phases, input and tail, share the counter done. Fails if the layout is refused or the sink
// returns false; by then the sink may have received part of the output, so callers have to discard
// it themselves.
juce::Result Renderer::render (const Settings& settings, const Source& source, const Sink& sink, const Progress& progress)
{
    juce::String error;
    auto processor = makeProcessor (settings, error);

    if (processor == nullptr)
        return juce::Result::fail (error);

    // The processor works in place, so the block needs room for the larger of the two channel
    // counts.
    const int numChannels = juce::jmax (settings.numInputs, settings.numOutputs);
    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    juce::int64 done = 0;
    AutomationCursor automation (settings);

    // view refers to the memory of block and copies nothing. It makes the processor see exactly
    // the samples read, which may be fewer than a full block.
    const auto processAndDeliver = [&] (int numSamples) {
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, numSamples);
        processor->processBlock (view, midi);
        done += numSamples;

        if (progress)
            progress (done);

        juce::AudioBuffer<float> outputView (block.getArrayOfWritePointers(), settings.numOutputs, numSamples);
        return sink (outputView, numSamples);
    };

    for (;;)
    {
        automation.applyDue (done, *processor);
        // The block still holds the last output. The sources here fill the input channels alone,
        // so with mono in and stereo out the second channel would otherwise carry old sound into
        // the processor.
        block.clear();
        const int numRead = source (block, automation.blockLength (done, settings.blockSize));

        if (numRead <= 0)
            break;

        if (! processAndDeliver (numRead))
            return juce::Result::fail ("the output could not be written");
    }

    const double quietLevel = juce::Decibels::decibelsToGain (quietLevelDb);
    // Rounded up, so the quiet is not shorter than asked: 100 ms at 48000 Hz is 4800 samples.
    const auto quietNeeded = (juce::int64) std::ceil (quietSeconds * settings.sampleRate);
    // One limit serves both modes: a fixed tail runs to it exactly, an automatic one may stop
    // earlier.
    const auto maxTail = (juce::int64) std::ceil ((settings.tailMode == RenderOptions::TailMode::fixed
                                                       ? settings.tailSeconds
                                                       : settings.maxTailSeconds)
                                                  * settings.sampleRate);
    // Quiet is counted from the end of the input, so even silent input gets an automatic tail of
    // quietNeeded samples, unless maxTail is shorter.
    juce::int64 tail = 0, quietRun = 0;

    while (tail < maxTail)
    {
        // The render goes on until the last change has been made, and the quiet that
        // ends it counts from each change: a change can bring sound back (the wet
        // level raised over a tail still ringing).
        if (automation.applyDue (done, *processor))
            quietRun = 0;

        block.clear();
        // Ends at the block size, the next change or the tail's limit, whichever comes first. It
        // is not const because the quiet test may shorten it.
        auto numSamples = (int) juce::jmin ((juce::int64) automation.blockLength (done, settings.blockSize), maxTail - tail);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, numSamples);
        processor->processBlock (view, midi);

        bool finished = false;

        if (settings.tailMode == RenderOptions::TailMode::automatic)
        {
            // Looks at single samples, so the end is not rounded up to a whole block.
            for (int i = 0; i < numSamples && ! finished; ++i)
            {
                bool quiet = true;

                for (int c = 0; c < settings.numOutputs; ++c)
                    quiet = quiet && std::abs (block.getSample (c, i)) < quietLevel;

                // The run carries over from block to block, and one loud sample in one output
                // channel starts it again.
                quietRun = quiet ? quietRun + 1 : 0;

                // With 4800 needed and blocks of 512, nine quiet blocks give 4608; the tenth
                // reaches 4800 at i = 191, so 192 samples of it are kept. While changes are
                // pending the run may grow past the need without ending the render.
                if (quietRun >= quietNeeded && automation.isFinished())
                {
                    numSamples = i + 1;
                    finished = true;
                }
            }
        }

        tail += numSamples;
        done += numSamples;

        if (progress)
            progress (done);

        juce::AudioBuffer<float> outputView (block.getArrayOfWritePointers(), settings.numOutputs, numSamples);

        if (! sink (outputView, numSamples))
            return juce::Result::fail ("the output could not be written");

        if (finished)
            break;
    }

    return juce::Result::ok();
}

// A failure is not reported as such: a refused layout shows as a buffer with no samples. input
// needs at least one channel.
juce::AudioBuffer<float> Renderer::renderBuffer (const Settings& settings, const juce::AudioBuffer<float>& input)
{
    int position = 0;
    std::vector<std::vector<float>> collected ((size_t) settings.numOutputs);

    const auto source = [&] (juce::AudioBuffer<float>& block, int maxSamples) {
        const int n = juce::jmin (maxSamples, input.getNumSamples() - position);

        // Missing input channels repeat the last one, so a mono buffer can feed a stereo setting.
        for (int c = 0; c < settings.numInputs && n > 0; ++c)
            block.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), position, n);

        position += juce::jmax (n, 0);
        return n;
    };

    const auto sink = [&] (const juce::AudioBuffer<float>& block, int numSamples) {
        // Copied out at once because render() reuses the block. Vectors are used since the length
        // is unknown until the tail ends.
        for (int c = 0; c < settings.numOutputs; ++c)
            collected[(size_t) c].insert (collected[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + numSamples);

        return true;
    };

    render (settings, source, sink);

    const int length = collected.empty() ? 0 : (int) collected[0].size();
    juce::AudioBuffer<float> output (settings.numOutputs, length);

    for (int c = 0; c < settings.numOutputs; ++c)
        output.copyFrom (c, 0, collected[(size_t) c].data(), length);

    return output;
}

juce::String Renderer::parameterTable (const std::vector<std::pair<int, float>>& parameters)
{
    ProgramBank bank;

    // The writes go into a ProgramBank, so no processor is needed here; for a repeated index the
    // last value is set last.
    for (auto [index, value] : parameters)
        bank.set (index, value);

    juce::String text;
    text << juce::String ("id").paddedRight (' ', 12) << juce::String ("default").paddedRight (' ', 10) << "current\n";

    for (int i = 0; i < ParameterTable::count; ++i)
    {
        const auto& entry = ParameterTable::entries[(size_t) i];
        text << juce::String (entry.id).paddedRight (' ', 12)
             << ParameterTable::formatFixed (entry.defaultValue, 2).paddedRight (' ', 10)
             << ParameterTable::textFor (i, bank.getLive (i)) << "\n";
    }

    return text;
}

juce::Result Renderer::applyPresetFile (RenderOptions& options, std::ostream& err)
{
    if (options.presetFile == juce::File())
        return juce::Result::ok();

    if (! options.presetFile.existsAsFile())
        return juce::Result::fail ("cannot read preset: no such file " + options.presetFile.getFullPathName());

    // The processor loads it as the editor's preset menu does; its values are then
    // the defaults under the options' own.
    DalvuneTQ5190AudioProcessor processor;

    switch (processor.loadPreset (options.presetFile))
    {
        case PatchLoadResult::otherProduct:
            return juce::Result::fail ("not a Dalvune TQ5190 preset: " + options.presetFile.getFullPathName());

        // Only a warning: the work goes on with the values the processor now holds.
        case PatchLoadResult::newerVersion:
            err << PresetLibrary::newerVersionMessage (options.presetFile.getFullPathName()) << std::endl;
            break;

        case PatchLoadResult::loaded:
            break;

        case PatchLoadResult::notPatch:
        case PatchLoadResult::stateLoaded:
        default:
            return juce::Result::fail ("not a preset file: " + options.presetFile.getFullPathName());
    }

    std::vector<std::pair<int, float>> parameters;

    for (int i = 0; i < ParameterTable::count; ++i)
        parameters.emplace_back (i, processor.getParameter (i));

    // The order decides who wins. With a wet level of 0.3 in the preset and "--wet 0.8" on the
    // line, the list holds 0.3 first and 0.8 later, so 0.8 is set last. On the failures above,
    // options stays as it was.
    parameters.insert (parameters.end(), options.parameters.begin(), options.parameters.end());
    options.parameters = parameters;
    return juce::Result::ok();
}

// Saves the starting values only: changes given with --at are not part of the preset. A loaded
// preset's values are included if applyPresetFile() ran first.
juce::Result Renderer::savePresetFile (const RenderOptions& options)
{
    if (options.savePresetFile == juce::File())
        return juce::Result::ok();

    DalvuneTQ5190AudioProcessor processor;

    for (auto [index, value] : options.parameters)
        processor.setParameter (index, value);

    // The file named on the command line is the user's own choice of place, like
    // the rendered audio: it is not held to the preset folder.
    if (! options.savePresetFile.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write preset: no such folder " + options.savePresetFile.getParentDirectory().getFullPathName());

    if (auto r = processor.savePreset (options.savePresetFile); r.failed())
        return juce::Result::fail ("cannot write preset: " + options.savePresetFile.getFullPathName());

    return juce::Result::ok();
}

// An existing file is replaced only after the new one is complete. On an early return the
// TemporaryFile deletes what was written so far.
juce::Result Renderer::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                                 bool floatSamples)
{
    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write output: no such folder " + file.getParentDirectory().getFullPathName());

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // The scope matters: leaving it destroys the writer, which finishes the header and closes
        // the file, before the rename below.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (stream->failedToOpen())
            return juce::Result::fail ("cannot write output: " + file.getFullPathName());

        juce::WavAudioFormat wav;
        // On failure createWriterFor() leaves the stream with the caller, so the unique_ptr keeps
        // it until the writer is known to exist.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), floatSamples ? 32 : 24, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("cannot write output: " + file.getFullPathName());

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return juce::Result::fail ("cannot write output: " + file.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write output: " + file.getFullPathName());

    return juce::Result::ok();
}

// Checks input, channel counts and output folder before rendering, and leaves an existing output
// file in place if the render fails. Results go to out, while err carries the progress line alone.
juce::Result Renderer::run (const RenderOptions& options, std::ostream& out, std::ostream& err, bool progressToTerminal)
{
    Settings settings;
    settings.parameters = options.parameters;
    settings.automation = options.automation;
    settings.blockSize = options.blockSize;
    settings.tailMode = options.tailMode;
    settings.tailSeconds = options.tailSeconds;
    settings.maxTailSeconds = options.maxTailSeconds;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (options.impulse)
    {
        settings.sampleRate = options.impulseRate;
        settings.numInputs = 1;
    }
    else
    {
        if (! options.input.existsAsFile())
            return juce::Result::fail ("cannot read input: no such file " + options.input.getFullPathName());

        reader.reset (formats.createReaderFor (options.input));

        if (reader == nullptr)
            return juce::Result::fail ("cannot read input: not an audio file JUCE can read: " + options.input.getFullPathName());

        if (reader->numChannels < 1 || reader->numChannels > 2)
            return juce::Result::fail ("unsupported input: " + juce::String (reader->numChannels)
                                       + " channels (expected mono or stereo)");

        if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
            return juce::Result::fail ("unsupported input sample rate: " + juce::String (reader->sampleRate) + " Hz");

        settings.sampleRate = reader->sampleRate;
        settings.numInputs = (int) reader->numChannels;
    }

    if (options.monoOut && settings.numInputs != 1)
        return juce::Result::fail ("--mono-out needs a mono input");

    // Mono becomes stereo unless --mono-out is given; stereo stays stereo. The result is 1 or 2,
    // which the two channel names further down rely on.
    settings.numOutputs = settings.numInputs == 1 && ! options.monoOut ? 2 : settings.numInputs;

    if (! options.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write output: no such folder " + options.output.getParentDirectory().getFullPathName());

    // Everything goes to a hidden file beside the target, renamed over it only once
    // the whole render has succeeded.
    juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write output: " + options.output.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), settings.sampleRate,
                                                                          (unsigned int) settings.numOutputs,
                                                                          options.floatOutput ? 32 : 24, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write output: " + options.output.getFullPathName());

    stream.release();

    juce::int64 position = 0;
    const juce::int64 inputLength = options.impulse ? 1 : reader->lengthInSamples;

    const Source source = [&] (juce::AudioBuffer<float>& block, int maxSamples) {
        // Compared as 64-bit numbers, since a long file's remaining length may not fit an int; the
        // smaller of the two does.
        const int n = (int) juce::jmin ((juce::int64) maxSamples, inputLength - position);

        if (n <= 0)
            return 0;

        if (options.impulse)
            block.setSample (0, 0, 1.0f);
        else
            reader->read (&block, 0, n, position, true, settings.numInputs > 1);

        position += n;
        return n;
    };

    // Stays empty without --impulse, so the sink's loop does nothing and long renders are not kept
    // in memory.
    std::vector<std::vector<float>> response;

    if (options.impulse)
        response.resize ((size_t) settings.numOutputs);

    const Sink sink = [&] (const juce::AudioBuffer<float>& block, int numSamples) {
        for (size_t c = 0; c < response.size(); ++c)
            response[c].insert (response[c].end(), block.getReadPointer ((int) c), block.getReadPointer ((int) c) + numSamples);

        return writer->writeFromAudioSampleBuffer (block, 0, numSamples);
    };

    std::unique_ptr<ProgressBar> bar;

    // Measured on the input without its tail, so --impulse, with its one sample, shows no bar.
    if (progressToTerminal && (double) inputLength / settings.sampleRate > 3.0)
        bar = std::make_unique<ProgressBar> (err, inputLength, settings.sampleRate);

    const auto result = render (settings, source, sink, [&] (juce::int64 done) {
        if (bar != nullptr)
            bar->update (done);
    });
    bar.reset();

    // The writer is destroyed first on the way out, being declared after temporary, so the file is
    // closed before it is deleted.
    if (result.failed())
        return result;

    writer.reset(); // completes the header

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write output: " + options.output.getFullPathName());

    if (options.impulse)
    {
        const char* names[] = { "left", "right" };

        for (size_t c = 0; c < response.size(); ++c)
        {
            // The optional is empty when no time could be measured. That is not a failure, and the
            // output file is already in place by then.
            const auto rt60 = DecayAnalysis::reverberationTime (response[c].data(), (int) response[c].size(), settings.sampleRate);
            out << "RT60 " << (response.size() > 1 ? names[c] : "mono") << ": "
                << (rt60 ? juce::String (*rt60, 3) + " s" : juce::String ("not measurable (less than 35 dB of decay)")) << "\n";
        }
    }

    return juce::Result::ok();
}
