// The built CLAP (or the copy PluginsUnderTest.h is pointed at) loaded by a small host
// of our own (ClapHost.h), as CLAP hosts load it: the entry, the factory and the
// descriptor; the parameters with their ranges, flags and texts; the audio call at
// every rate and block size with events inside the blocks, against the renderer bit
// for bit; the host's bypass; the audio ports; the state, and bytes that are no state
// of ours; the editor in a window of the host's.

#include "ClapHost.h"
#include "../TestNames.h"
#include "PluginsUnderTest.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace
{
constexpr const char* pluginId = "com.ostrel.DalvuneTQ5190";
constexpr clap_id hostBypassId = 0x62797073; // 'byps', as the VST3's

/** The VST3's id for a parameter: JUCE's hash of its stable id, without the sign bit. */
clap_id vst3IdFor (const char* id)
{
    // Unsigned arithmetic, so long ids wrap modulo 2^32 without undefined behaviour. For "tone"
    // the steps are 116, 3707, 115027 and 3565938.
    uint32_t hash = 0;

    for (const char* c = id; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (unsigned char) *c;

    return hash & 0x7fffffffu;
}

// What the plug-in should report for one parameter. The minimum is 0 for each, so it isn't listed,
// and defaultValue lies on 0..max. The table's order matters: its index is compared with the
// plug-in's parameter index.
struct ExpectedParameter
{
    const char* id;
    double max, defaultValue;
    bool stepped, isEnum;
};

// The VST3's parameters, on the ranges of their steps: the model selector counts its
// five models from 0, the switches are 0 and 1.
// clang-format off
constexpr ExpectedParameter expectedParameters[] = {
    { "onBypass",   1.0, 1.0, true,  false },
    { "reverbType", 4.0, 0.0, true,  true  },
    { "stereoOn",   1.0, 0.0, true,  false },
    { "reverb",     1.0, 0.5, false, false },
    { "tone",       1.0, 0.5, false, false },
    { "wetLevel",   1.0, 0.5, false, false },
    { "dryLevel",   1.0, 0.5, false, false },
};
// clang-format on

const ExpectedParameter& expected (const char* id)
{
    for (const auto& parameter : expectedParameters)
        if (std::strcmp (parameter.id, id) == 0)
            return parameter;

    // An id missing from the table is a mistake in a test; the exception makes GoogleTest fail
    // that test with the id as the message.
    throw std::runtime_error (id);
}

// Creating a directory that exists already is no error, so each caller can simply ask for the
// path.
std::filesystem::path outputDir()
{
    const auto dir = std::filesystem::path (DALVUNE_TEST_OUTPUT_DIR) / "clap";
    std::filesystem::create_directories (dir);
    return dir;
}

// Loads the library once for a whole suite, while each test makes its own instances with load(),
// so that parameter values don't carry over. Instances are locals of the tests and are gone before
// the suite's teardown unloads the code they run.
class ClapFixture : public testing::Test
{
protected:
    static void SetUpTestSuite() { library = std::make_unique<claptest::Library> (hosttest::clapPath()); }
    static void TearDownTestSuite() { library.reset(); }

    std::unique_ptr<claptest::Instance> load()
    {
        auto instance = std::make_unique<claptest::Instance> (*library, pluginId);
        // EXPECT and not ASSERT, which can't be used in a function that returns a value. After a
        // failure the caller holds an instance whose plugin is null.
        EXPECT_TRUE (instance->error.empty()) << instance->error;
        return instance;
    }

    static const clap_plugin_params& params (claptest::Instance& instance)
    {
        const auto* p = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);

        // Returning a reference leaves no room for null, so a missing extension ends the test by
        // exception.
        if (p == nullptr)
            throw std::runtime_error ("no params extension");

        return *p;
    }

    static double valueOf (claptest::Instance& instance, clap_id id)
    {
        // -1 lies below every parameter's range, so a get_value that writes nothing can't pass for
        // a real value.
        double value = -1.0;
        EXPECT_TRUE (params (instance).get_value (instance.plugin, id, &value));
        return value;
    }

    static std::string textOf (claptest::Instance& instance, clap_id id, double value)
    {
        char text[CLAP_NAME_SIZE] = {};
        EXPECT_TRUE (params (instance).value_to_text (instance.plugin, id, value, text, sizeof (text)));
        return text;
    }

    // Sets parameters without any audio, through one flush with all events at time 0 in the order
    // given. Values are on the CLAP range, so reverbType takes 0 to 4. "byps" stands for the
    // host's bypass, whose id is a fixed number and not a hash.
    static void write (claptest::Instance& instance, const std::vector<std::pair<const char*, double>>& values)
    {
        claptest::InputEvents events;

        for (const auto& [id, value] : values)
            events.add (0, std::strcmp (id, "byps") == 0 ? hostBypassId : vst3IdFor (id), value);

        instance.flush (events.list());
    }

    static std::unique_ptr<claptest::Library> library;
};

std::unique_ptr<claptest::Library> ClapFixture::library;

TEST_F (ClapFixture, EntryFactoryAndDescriptorShowTheProduct)
{
    ASSERT_TRUE (library->error.empty()) << library->error;
    EXPECT_EQ (library->factory->get_plugin_count (library->factory), 1u);

    const auto* descriptor = library->factory->get_plugin_descriptor (library->factory, 0);
    // ASSERT, because the lines below read through the pointer.
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, pluginId);
    EXPECT_STREQ (descriptor->name, "Dalvune TQ5190");
    EXPECT_STREQ (descriptor->vendor, "Ostrel");
    EXPECT_STREQ (descriptor->url, "https://ostrel.audio");
    EXPECT_STREQ (descriptor->version, "1.0.0");

    std::vector<std::string> features;
    // The feature list ends with a null pointer; the first condition also covers a descriptor
    // without a list.
    for (const char* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);

    // Comparing vectors checks the order as well as the contents.
    EXPECT_EQ (features, (std::vector<std::string> { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO }));

    // The host pointer is null here, so the factory has to turn the unknown id away before it uses
    // a host.
    EXPECT_EQ (library->factory->create_plugin (library->factory, nullptr, "com.ostrel.Other"), nullptr);

    auto instance = load();
    ASSERT_NE (instance->plugin, nullptr);
    EXPECT_STREQ (instance->plugin->desc->id, pluginId);

    // No latency; a tail once active, as the VST3 reports them (compared there).
    const auto* latency = instance->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = instance->extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    ASSERT_TRUE (instance->activate (48000.0, 1, 4096));
    EXPECT_EQ (latency->get (instance->plugin), 0u);
    // Half a second at 48 kHz, that is more than 24000 samples.
    EXPECT_GT (tail->get (instance->plugin), 48000u / 2);
}

TEST_F (ClapFixture, ParametersAreTheVst3sWithTheHostsBypass)
{
    auto instance = load();
    const auto& p = params (*instance);
    // Seven from the table above and the host's bypass, which comes last at index 7.
    ASSERT_EQ (p.count (instance->plugin), 8u);

    for (uint32_t i = 0; i < 8; ++i)
    {
        clap_param_info info {};
        ASSERT_TRUE (p.get_info (instance->plugin, i, &info));
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << info.name;
        EXPECT_EQ (info.min_value, 0.0) << info.name;

        // The bypass is checked apart and the loop goes on, because the table has entries for
        // indices 0 to 6 only.
        if (i == 7)
        {
            EXPECT_EQ (info.id, hostBypassId);
            EXPECT_STREQ (info.name, "Bypass");
            // Masked with both bits and compared with both, so that either one missing fails; a
            // test for non-zero would be content with one.
            EXPECT_EQ (info.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED), CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED);
            EXPECT_EQ (info.max_value, 1.0);
            EXPECT_EQ (info.default_value, 0.0);
            EXPECT_EQ (valueOf (*instance, info.id), 0.0);
            continue;
        }

        const auto& want = expectedParameters[i];
        // The name shown to the host is the stable id itself, so one string serves for both the
        // name and the hash.
        EXPECT_STREQ (info.name, want.id);
        EXPECT_EQ (info.id, vst3IdFor (want.id)) << want.id;
        EXPECT_EQ (info.max_value, want.max) << want.id;
        EXPECT_EQ (info.default_value, want.defaultValue) << want.id;
        EXPECT_EQ (valueOf (*instance, info.id), want.defaultValue) << want.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, want.stepped) << want.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, want.isEnum) << want.id;
        EXPECT_EQ (info.flags & CLAP_PARAM_IS_BYPASS, 0u) << want.id;
    }

    // The model selector's five names, and the way back from each.
    const clap_id type = vst3IdFor ("reverbType");
    const char* models[] = { "Room", "Hall", "Plate", "Spring", "Shimmer" };

    for (int m = 0; m < 5; ++m)
    {
        EXPECT_EQ (textOf (*instance, type, m), models[m]);
        // Reset for each model, so a text_to_value that succeeds without writing can't pass on the
        // previous model's number.
        double value = -1.0;
        EXPECT_TRUE (p.text_to_value (instance->plugin, type, models[m], &value));
        EXPECT_EQ (value, (double) m);
    }

    EXPECT_EQ (textOf (*instance, hostBypassId, 1.0), "On");
    EXPECT_EQ (textOf (*instance, hostBypassId, 0.0), "Off");

    double ignored = 0.0;
    EXPECT_FALSE (p.get_value (instance->plugin, 12345u, &ignored));
}

TEST_F (ClapFixture, ValueTextsAreTheVst3sDesignedTexts)
{
    // The VST3's texts for every value of the grid its test writes, from the same
    // golden file: the CLAP value is the VST3's on the range of its steps.
    auto instance = load();
    // 101 even steps and 10 special values make 111 per parameter, 777 lines in all for the seven
    // parameters.
    std::vector<float> grid;

    for (int k = 0; k <= 100; ++k)
        grid.push_back ((float) k / 100.0f);

    // The pairs lie just beside a quarter, a half and three quarters. On reverbType's range of 4
    // those are the whole numbers 1, 2 and 3, so 0.2499999 gives 0.9999996 and 0.2500001 gives
    // 1.0000004, on either side of a change of model name.
    for (float v : { 1.0e-7f, 0.005f, 0.125f, 0.2499999f, 0.2500001f, 0.4999999f, 0.5000001f, 0.7499998f, 0.7500001f, 0.99999976f })
        grid.push_back (v);

    std::string texts;

    for (const auto& parameter : expectedParameters)
    {
        for (float v : grid)
        {
            char line[128];
            // Eight decimals keep the close neighbours distinct in the text. The value is printed
            // on 0..1, but the plug-in is asked with it scaled by max.
            std::snprintf (line, sizeof (line), "%s %.8f %s\n", parameter.id, (double) v,
                           textOf (*instance, vst3IdFor (parameter.id), (double) v * parameter.max).c_str());
            texts += line;
        }
    }

    // Opened as binary so that no line-end conversion alters the comparison. If the file can't be
    // read, the stored text is empty and the comparison fails.
    std::ifstream golden (std::filesystem::path (DALVUNE_GOLDEN_DIR) / "host-texts.txt", std::ios::binary);
    std::stringstream stored;
    stored << golden.rdbuf();
    EXPECT_EQ (texts, stored.str());
}

TEST_F (ClapFixture, AValueIsReadBackAsTheHostWroteIt)
{
    auto instance = load();

    // The value to write, on the CLAP range, and the text the plug-in should then give. The rows
    // include values between two steps and values outside the range, such as 7.0 for a knob that
    // ends at 1.
    struct Write
    {
        const char* id;
        double value;
        const char* text;
    };

    // clang-format off
    const Write writes[] = { { "onBypass", 0.82, "On" }, { "stereoOn", 0.3, "On" }, { "reverbType", 2.3, "Spring" },
                             { "reverbType", 1.0000004, "Plate" }, { "tone", 0.123456, "1.23" }, { "wetLevel", 7.0, "10.00" },
                             { "dryLevel", -1.0, "0.00" }, { "byps", 0.7, "On" } };
    // clang-format on

    for (const auto& w : writes)
    {
        // All rows go to the same instance, and each is read back before the next is written.
        write (*instance, { { w.id, w.value } });
        const clap_id id = std::strcmp (w.id, "byps") == 0 ? hostBypassId : vst3IdFor (w.id);
        const double scale = std::strcmp (w.id, "byps") == 0 ? 1.0 : expected (w.id).max;

        // Kept as the processor keeps it: clamped, in single precision.
        const double kept = (double) (float) std::clamp (w.value / scale, 0.0, 1.0) * scale;
        // The comparison is exact. For reverbType 2.3 the kept value is 2.3 / 4 = 0.575 rounded to
        // a float, times 4, so the number stays near 2.3 although its text already names model 3.
        // For wetLevel 7.0 the clamp gives 1.0.
        EXPECT_EQ (valueOf (*instance, id), kept) << w.id << " " << w.value;
        EXPECT_EQ (textOf (*instance, id, valueOf (*instance, id)), w.text) << w.id << " " << w.value;
    }
}

//==============================================================================
// The audio call against the renderer.

/** Float WAV files, the renderer's input and output. */
void writeWav (const std::filesystem::path& file, const std::vector<std::vector<float>>& channels, int rate)
{
    // Needs at least one channel, and all channels as long as the first.
    const auto numChannels = (uint16_t) channels.size();
    const auto frames = (uint32_t) channels[0].size();
    const uint32_t dataBytes = frames * numChannels * 4;
    std::ofstream out (file, std::ios::binary);

    // The bytes are written as they lie in memory, while WAV numbers are little-endian, so the two
    // helpers rely on a little-endian machine.
    const auto u32 = [&] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    const auto u16 = [&] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };

    out.write ("RIFF", 4);
    // The RIFF size counts everything after itself: 4 bytes for "WAVE", 8 + 16 for the format
    // chunk and 8 for the data chunk's header make 36, plus the samples.
    u32 (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3); // IEEE float
    u16 (numChannels);
    u32 ((uint32_t) rate);
    // Bytes per second, followed by the bytes of one frame across its channels and the bits of one
    // sample. At 48000 Hz in stereo these are 384000, 8 and 32.
    u32 ((uint32_t) rate * numChannels * 4);
    u16 ((uint16_t) (numChannels * 4));
    u16 (32);
    out.write ("data", 4);
    u32 (dataBytes);

    // WAV data is interleaved: all channels of one frame come before the next frame.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.write (reinterpret_cast<const char*> (&channel[i]), 4);
}

/** The whole of a file, or nothing when it can't be read. */
std::string contentsOf (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Walks the file's chunks and returns one vector per channel. The result is empty when the file
// can't be read or holds no 32-bit data, so callers check the channel count before they index it.
std::vector<std::vector<float>> readWav (const std::filesystem::path& file)
{
    const auto bytes = contentsOf (file);
    std::vector<std::vector<float>> channels;
    uint16_t numChannels = 0, bits = 0;

    const auto u32At = [&] (size_t at) {
        uint32_t v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    };

    // The first chunk comes after the 12 bytes of "RIFF", size and "WAVE". The condition makes
    // sure that a chunk's 8-byte header is there before it is read.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id (bytes.data() + at, 4);
        const uint32_t size = u32At (at + 4);

        if (id == "fmt ")
        {
            // Past the 8-byte chunk header, the channel count lies 2 bytes into the format and the
            // bits per sample 14 bytes in. The format chunk has to precede the data chunk, whose
            // branch needs both numbers.
            std::memcpy (&numChannels, bytes.data() + at + 10, 2);
            std::memcpy (&bits, bytes.data() + at + 22, 2);
        }
        else if (id == "data" && numChannels > 0 && bits == 32)
        {
            // The announced size is limited to the bytes that are really there, so a file cut
            // short yields fewer frames rather than a read past its end.
            const size_t frames = std::min<size_t> (size, bytes.size() - at - 8) / (4u * numChannels);
            channels.assign (numChannels, std::vector<float> (frames));

            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < numChannels; ++c)
                    std::memcpy (&channels[c][i], bytes.data() + at + 8 + (i * numChannels + c) * 4, 4);
        }

        // Chunks are padded to an even length, and the padding isn't part of their size: one of 5
        // bytes advances the position by 14.
        at += 8 + size + (size & 1);
    }

    return channels;
}

/** A parameter change at an output sample, as the renderer's --at takes it and as a
    CLAP host sends it. */
struct Change
{
    // Counted from the start of the output, not of a block.
    int64_t sample;
    const char* id;
    double value; // on the processor's 0..1
};

// The fixed seed gives the same input at every call. Renderer and plug-in are fed the same
// vectors, so their comparison doesn't depend on how a standard library forms the distribution.
std::vector<std::vector<float>> noise (int numChannels, int frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> amplitude (-0.25f, 0.25f);
    std::vector<std::vector<float>> channels ((size_t) numChannels, std::vector<float> ((size_t) frames));

    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = amplitude (random);

    return channels;
}

/** The renderer's output for the input and the changes: fixed tail, float samples. */
std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& input, int rate, int outputs, double tailSeconds,
                                        const std::vector<Change>& changes, const std::string& name)
{
    // The files are named after the case, so cases need different names to keep from overwriting
    // each other's.
    const auto in = outputDir() / (name + "-in.wav");
    const auto out = outputDir() / (name + "-renderer.wav");
    const auto report = outputDir() / (name + "-renderer.txt");
    writeWav (in, input, rate);

    std::ostringstream command;
    command << '"' << DALVUNE_RENDER_PATH << "\" --quiet --float --tail " << tailSeconds;

    // Nothing is passed for two outputs; the caller compares the channel count of the result with
    // the layout it wanted.
    if (outputs == 1)
        command << " --mono-out";

    for (const auto& change : changes)
    {
        // Twelve decimals are far finer than a sample: at 192 kHz one lasts about 0.0000052
        // seconds. Sample 300 at 48 kHz becomes 0.006250000000.
        char at[64];
        // The time of the sample, which the renderer rounds back to it.
        std::snprintf (at, sizeof (at), "%.12f", (double) change.sample / rate);
        // The renderer takes the value on 0..1, so it is passed on unscaled, while play()
        // multiplies it by max: a reverbType of 0.5 is 0.5 here and 2.0 there.
        command << " --at " << at << ':' << change.id << '=' << change.value;
    }

    // The error stream joins the report only because 2>&1 comes after the redirection to the file.
    // The decision about a second try reads the renderer's messages from there.
    command << " \"" << in.string() << "\" \"" << out.string() << "\" > \"" << report.string() << "\" 2>&1";
#if defined(_WIN32)
    // cmd.exe takes the whole line in quotes when it starts with a quoted program.
    const auto line = "\"" + command.str() + "\"";
#else
    const auto line = command.str();
#endif

    // In one CI run under Wine, a render failed within milliseconds and left no output.
    // A renderer that fails says why, on lines opening with its name, and is not run
    // again; a run that left no output and no line of ours gets one more try.
    const auto run = [&] {
        // With the old files gone, an output that exists afterwards was made by this run. Removing
        // a file that isn't there is no error.
        std::filesystem::remove (out);
        std::filesystem::remove (report);
        return std::system (line.c_str());
    };

    auto status = run();
    // Read before a second run can remove the report.
    const auto firstReport = contentsOf (report);
    // The line break put in front lets the search for a line's beginning match the very first line
    // too.
    const bool rendererSpoke = ("\n" + firstReport).find ("\ndalvune-render: ") != std::string::npos;

    // All three must hold. A renderer that stated its reason, or left an output, has really run,
    // and trying again would only hide its failure.
    if (status != 0 && ! std::filesystem::exists (out) && ! rendererSpoke)
    {
        std::printf ("the renderer did not start (status %d, \"%s\"): started again\n", status, firstReport.c_str());
        status = run();
    }

    EXPECT_EQ (status, 0) << line << "\n"
                          << contentsOf (report);
    // After a failed render the result is usually empty; the caller's check of the channel count
    // stops the test there.
    return readWav (out);
}

/** The CLAP's output for the same: blocks of `blockSize`, each change sent as an event
    at its sample inside its block. */
std::vector<std::vector<float>> play (claptest::Instance& instance, const std::vector<std::vector<float>>& input, int outputs, int frames,
                                      int blockSize, const std::vector<Change>& changes, std::vector<std::pair<int64_t, double>> hostBypass = {})
{
    const int inputs = (int) input.size();
    std::vector<std::vector<float>> in ((size_t) inputs, std::vector<float> ((size_t) blockSize)),
        out ((size_t) outputs, std::vector<float> ((size_t) blockSize)), result ((size_t) outputs);
    // The pointers are taken once, which holds because the block buffers never change size. Inputs
    // and outputs are separate memory, so the plug-in is never asked to work in place.
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;

    for (auto& c : in)
        inPointers.push_back (c.data());
    for (auto& c : out)
        outPointers.push_back (c.data());

    claptest::InputEvents events;

    for (int start = 0; start < frames; start += blockSize)
    {
        // The last block may be shorter: 24000 frames in blocks of 512 end with one of 448.
        const int n = std::min (blockSize, frames - start);

        // The output runs on past the input for the tail, and silence is fed from the input's end
        // onwards.
        for (int c = 0; c < inputs; ++c)
            for (int i = 0; i < n; ++i)
                in[(size_t) c][(size_t) i] = start + i < (int) input[(size_t) c].size() ? input[(size_t) c][(size_t) (start + i)] : 0.0f;

        events.clear();

        // The interval is half-open, so a change belongs to exactly one block. Sample 5420 with
        // blocks of 512 falls into the block from 5120 and gets the time 300; in blocks of one
        // sample the time is 0 throughout.
        for (const auto& change : changes)
            if (change.sample >= start && change.sample < start + n)
                events.add ((uint32_t) (change.sample - start), vst3IdFor (change.id), change.value * expected (change.id).max);

        // Added after the parameter changes, and so placed behind any of them at the same sample.
        for (const auto& [sample, value] : hostBypass)
            if (sample >= start && sample < start + n)
                events.add ((uint32_t) (sample - start), hostBypassId, value);

        // Every block must return CONTINUE, the silent ones of the tail included: the plug-in may
        // not ask to sleep here.
        EXPECT_EQ (instance.process (inPointers.data(), (uint32_t) inputs, outPointers.data(), (uint32_t) outputs, (uint32_t) n, events.list()),
                   CLAP_PROCESS_CONTINUE);

        // Only the n frames of this block are taken; behind them the buffer still holds samples of
        // the block before.
        for (int c = 0; c < outputs; ++c)
            result[(size_t) c].insert (result[(size_t) c].end(), out[(size_t) c].begin(), out[(size_t) c].begin() + n);
    }

    return result;
}

/** The first sample where two renders differ in any channel, or -1. */
int64_t firstDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    // Compares bit patterns and not numbers, so 0.0 and -0.0 count as different and equal NaNs as
    // the same. Both renders need at least one channel, and only the channels they share are
    // compared.
    for (size_t i = 0; i < a[0].size() && i < b[0].size(); ++i)
        for (size_t c = 0; c < a.size() && c < b.size(); ++c)
            if (std::memcmp (&a[c][i], &b[c][i], sizeof (float)) != 0)
                return (int64_t) i;

    // When one render merely goes on longer, the answer is the length of the shorter: 100 and 120
    // equal samples give 100.
    return a[0].size() == b[0].size() ? -1 : (int64_t) std::min (a[0].size(), b[0].size());
}

// One rate and channel layout. It is rendered once, and each block size is then played by a fresh
// instance against that render.
struct RenderCase
{
    int rate, inputs, outputs;
    std::vector<int> blockSizes;
};

// A suite of its own, which inherits the loading and unloading of the library. The static pointer
// is shared with the plain fixture; suites run one after another, so one has let go before the
// next loads.
class ClapRender : public ClapFixture,
                   public testing::WithParamInterface<RenderCase>
{
};

/** Changes inside blocks of every size played: a model switch, the footswitch off and
    on, a knob, StereoOn. */
std::vector<Change> changesFor (int rate)
{
    // Rounded, so that a product just below a whole number doesn't lose a sample. 0.05 s and 77
    // samples give 2282 at 44100 Hz and 2477 at 48000 Hz.
    const auto at = [rate] (double seconds, int offset) { return (int64_t) std::llround (seconds * rate) + offset; };
    // The last two share a sample, and their order here is the order in which they are sent.
    // Values are on 0..1, so reverbType goes to model 2 and later to model 4.
    return { { at (0.0, 300), "reverbType", 0.5 }, { at (0.05, 77), "tone", 0.83 }, { at (0.1, 1), "stereoOn", 1.0 }, { at (0.15, 5), "onBypass", 0.0 }, { at (0.2, 999), "onBypass", 1.0 }, { at (0.25, 3), "reverbType", 1.0 }, { at (0.25, 3), "reverb", 0.2 } };
}

TEST_P (ClapRender, EventsTakeEffectOnTheirSampleAsTheRenderersAtDoes)
{
    const auto& c = GetParam();
    const int frames = (int) (0.4 * c.rate);
    const double tail = 0.1;
    const auto input = noise (c.inputs, frames, 11);
    const auto changes = changesFor (c.rate);
    // The block size isn't part of the name, since the one render serves all of them.
    const auto name = TestNames::testName ("render " + std::to_string (c.rate) + " " + std::to_string (c.inputs) + "x" + std::to_string (c.outputs));
    const auto expectedOutput = render (input, c.rate, c.outputs, tail, changes, name);
    // These two checks guard what follows: the first allows the index 0 below, and the second
    // makes sure that the renderer added exactly the tail. At 48 kHz that is 19200 + 4800 = 24000
    // frames.
    ASSERT_EQ (expectedOutput.size(), (size_t) c.outputs);
    const int total = (int) expectedOutput[0].size();
    ASSERT_EQ (total, frames + (int) std::llround (tail * c.rate));

    for (int blockSize : c.blockSizes)
    {
        auto instance = load();
        const auto* configs = instance->extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
        ASSERT_NE (configs, nullptr);
        // The ids are 0 for stereo, 1 for mono to stereo and 2 for mono. The choice must come
        // before activate(), as an active plug-in refuses it.
        ASSERT_TRUE (configs->select (instance->plugin, c.inputs == 2 ? 0 : c.outputs == 2 ? 1
                                                                                           : 2));
        // The block size is also the announced maximum, so each full block is the largest the
        // plug-in has prepared for. The minimum of 1 covers a short last block.
        ASSERT_TRUE (instance->activate (c.rate, 1, (uint32_t) blockSize));

        const auto output = play (*instance, input, c.outputs, total, blockSize, changes);
        EXPECT_EQ (firstDifference (output, expectedOutput), -1) << "blocks of " << blockSize;
        // Also shows that no main-thread request was made from inside the audio call.
        EXPECT_EQ (instance->callsOffTheirThread, 0);
    }
}

// clang-format off
const RenderCase renderCases[] = {
    { 44100,  2, 2, { 1, 64, 4096 } },
    { 48000,  2, 2, { 7, 512 } },
    { 96000,  2, 2, { 333, 4096 } },
    { 192000, 2, 2, { 64, 4096 } },
    { 48000,  1, 2, { 100 } },
    { 48000,  1, 1, { 1000 } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (RatesBlocksAndLayouts, ClapRender, testing::ValuesIn (renderCases), [] (const auto& testCase) {
    // GoogleTest needs names that are unique within the instantiation. 48000 occurs three times,
    // so the channel counts have to be part of the name.
    return TestNames::testName (std::to_string (testCase.param.rate) + " " + std::to_string (testCase.param.inputs) + " to "
                                + std::to_string (testCase.param.outputs));
});

TEST_F (ClapFixture, AModelChangeInsideABlockSwitches50MsAfterItsSample)
{
    // 300 samples into a block of 512 at 48 kHz; the switch follows 2400 samples later.
    const int frames = 48000;
    // Both runs get this same input, so the change of model is all that can make them differ.
    const auto input = noise (2, frames, 5);
    std::vector<std::vector<std::vector<float>>> outputs;

    for (bool change : { false, true })
    {
        auto instance = load();
        ASSERT_TRUE (instance->activate (48000.0, 1, 512));
        // 5120 is the start of block 10, and 0.25 on the range of 4 is model 1. The first pass,
        // without the change, becomes outputs[0].
        outputs.push_back (play (*instance, input, 2, frames, 512, change ? std::vector<Change> { { 5120 + 300, "reverbType", 0.25 } } : std::vector<Change> {}));
    }

    // 7820 exactly: an earlier difference would mean that the change leaked into the sound too
    // soon, a later one that it was tied to a block's start.
    EXPECT_EQ (firstDifference (outputs[0], outputs[1]), 5120 + 300 + 2400);
}

TEST_F (ClapFixture, TheHostsBypassFadesBothWaysAndLeavesTheFootswitch)
{
    const int rate = 48000, frames = 96 * 512;
    auto instance = load();
    // Sent by flush before activation, so the run starts with the third model and the wet level at
    // its maximum.
    write (*instance, { { "reverbType", 2.0 }, { "wetLevel", 1.0 } });
    ASSERT_TRUE (instance->activate (rate, 1, 512));

    std::vector<std::vector<float>> input (2, std::vector<float> ((size_t) frames));
    // A slow sine moves by at most about 0.0072 from one sample to the next, so a click stands out
    // as a larger step. Noise would hide it.
    for (auto& channel : input)
        for (int i = 0; i < frames; ++i)
            channel[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * 110.0f * (float) i / (float) rate);

    // Bypassed from sample 100 of block 32 to sample 200 of block 64.
    const int64_t from = 32 * 512 + 100, to = 64 * 512 + 200;
    const auto output = play (*instance, input, 2, frames, 512, {}, { { from, 1.0 }, { to, 0.0 } });

    // The largest change between neighbouring samples in [begin, end), over all channels. It
    // starts at begin + 1 so that the sample before stays inside the range.
    const auto largestStep = [&] (int64_t begin, int64_t end) {
        float largest = 0.0f;
        for (const auto& channel : output)
            for (int64_t i = begin + 1; i < end; ++i)
                largest = std::max (largest, std::abs (channel[(size_t) i] - channel[(size_t) i - 1]));
        return largest;
    };

    // The yardstick comes from three stretches without a fade: from block 16, when the reverb has
    // had time to build up, until the bypass; fully bypassed; and from block 80 to the end. Each
    // fade is given 8 blocks, 4096 samples or about 85 ms.
    const float steady = std::max ({ largestStep (16 * 512, from), largestStep (from + 8 * 512, to), largestStep (80 * 512, frames) });
    // The window opens 10 samples early, so that a jump right at the event is inside it.
    EXPECT_LE (largestStep (from - 10, from + 8 * 512), steady * 1.05f) << "into the host's bypass";
    EXPECT_LE (largestStep (to - 10, to + 8 * 512), steady * 1.05f) << "out of it";
    // Shortly after the bypass begins, the output must still differ from the dry input, which a
    // hard switch would have reached at once.
    EXPECT_NE (std::memcmp (&output[0][(size_t) from + 10], &input[0][(size_t) from + 10], 100 * sizeof (float)), 0) << "a fade, not a cut";

    // Fully faded out, the input passes untouched, up to the sample the host ends it.
    for (size_t c = 0; c < 2; ++c)
        for (int64_t i = from + 8 * 512; i < to; ++i)
            ASSERT_EQ (output[c][(size_t) i], input[c][(size_t) i]) << "sample " << i;

    // Only some difference within the 8192 samples is asked for, since the fade back starts out
    // from the dry signal.
    EXPECT_NE (std::memcmp (&output[0][(size_t) to], &input[0][(size_t) to], 8192 * sizeof (float)), 0) << "the reverb is back";
    EXPECT_EQ (valueOf (*instance, vst3IdFor ("onBypass")), 1.0) << "the plug-in's own switch is untouched";
}

TEST_F (ClapFixture, AudioPortsFollowTheLayoutTheHostChooses)
{
    auto instance = load();
    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    const auto* configs = instance->extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* configurable = instance->extension<clap_plugin_configurable_audio_ports> (CLAP_EXT_CONFIGURABLE_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);
    ASSERT_NE (configurable, nullptr);

    // Checks the only port of one side and returns its channel count. It asks the plug-in anew at
    // each call, so it shows the layout in force at that moment.
    const auto channels = [&] (bool isInput) {
        clap_audio_port_info info {};
        EXPECT_EQ (ports->count (instance->plugin, isInput), 1u);
        EXPECT_TRUE (ports->get (instance->plugin, 0, isInput, &info));
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_STREQ (info.port_type, info.channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
        return info.channel_count;
    };

    EXPECT_EQ (channels (true), 2u) << "stereo until the host chooses";
    EXPECT_EQ (channels (false), 2u);

    ASSERT_EQ (configs->count (instance->plugin), 3u);
    // In the order in which the plug-in lists its configurations: input channels first, then
    // output channels.
    const std::pair<uint32_t, uint32_t> layouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };

    for (uint32_t i = 0; i < 3; ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance->plugin, i, &config));
        EXPECT_EQ (config.main_input_channel_count, layouts[i].first) << config.name;
        EXPECT_EQ (config.main_output_channel_count, layouts[i].second) << config.name;
        // Configurations are read by index but chosen by id, and the two need not be the same
        // number.
        ASSERT_TRUE (configs->select (instance->plugin, config.id)) << config.name;
        EXPECT_EQ (channels (true), layouts[i].first) << config.name;
        EXPECT_EQ (channels (false), layouts[i].second) << config.name;
    }

    // An id that is none of the three listed must be refused.
    EXPECT_FALSE (configs->select (instance->plugin, 99));

    // Asked for by port: stereo in with mono out narrows stereo, which the plug-in
    // never does; mono in to stereo out it plays.
    const clap_audio_port_configuration_request narrowing[] = { { true, 0, 2, CLAP_PORT_STEREO, nullptr }, { false, 0, 1, CLAP_PORT_MONO, nullptr } };
    const clap_audio_port_configuration_request widening[] = { { true, 0, 1, CLAP_PORT_MONO, nullptr }, { false, 0, 2, CLAP_PORT_STEREO, nullptr } };
    const clap_audio_port_configuration_request surround[] = { { false, 0, 6, CLAP_PORT_SURROUND, nullptr } };
    // can_apply_configuration only asks; the layout changes with apply_configuration below.
    EXPECT_FALSE (configurable->can_apply_configuration (instance->plugin, narrowing, 2));
    EXPECT_FALSE (configurable->can_apply_configuration (instance->plugin, surround, 1));
    // The loop above ended on mono in and mono out, so the output going from 1 to 2 channels shows
    // that the request really took effect.
    EXPECT_TRUE (configurable->apply_configuration (instance->plugin, widening, 2));
    EXPECT_EQ (channels (true), 1u);
    EXPECT_EQ (channels (false), 2u);

    ASSERT_TRUE (instance->activate (48000.0, 1, 512));
    EXPECT_FALSE (configs->select (instance->plugin, 0)) << "not while active";
}

//==============================================================================
TEST_F (ClapFixture, StateComesBackWhole)
{
    auto source = load();
    // None of these is the parameter's default, so a load that does nothing can't pass.
    write (*source, { { "reverbType", 3.0 }, { "tone", 0.25 }, { "stereoOn", 0.4 }, { "onBypass", 0.0 } });
    const auto saved = source->saveState();
    ASSERT_GT (saved.size(), 100u);
    EXPECT_EQ (std::string (saved.data(), 4), "VC2!") << "the processor's own state, as the VST3 carries it";

    // With 1 and 7 bytes per read the plug-in has to go on reading until the stream returns 0; the
    // last size hands over everything in one read.
    for (size_t chunk : { (size_t) 1, (size_t) 7, (size_t) 1 << 20 })
    {
        auto copy = load();
        EXPECT_TRUE (copy->loadState (saved, chunk)) << "read " << chunk << " bytes at a time";
        // Saving again must give the same bytes, which also covers what the three values below
        // don't look at.
        EXPECT_EQ (copy->saveState(), saved);
        EXPECT_EQ (valueOf (*copy, vst3IdFor ("reverbType")), 3.0);
        EXPECT_EQ (valueOf (*copy, vst3IdFor ("tone")), (double) 0.25f);
        // The processor keeps single precision, so the expected number is 0.4f widened to double,
        // which isn't the double 0.4.
        EXPECT_EQ (valueOf (*copy, vst3IdFor ("stereoOn")), (double) 0.4f);
        EXPECT_GT (copy->rescans, 0) << "the host is told to read the values again";
        EXPECT_EQ (copy->callsOffTheirThread, 0);
    }
}

TEST_F (ClapFixture, BytesThatAreNoStateOfOursAreRefusedAndChangeNothing)
{
    auto source = load();
    write (*source, { { "reverbType", 2.0 } });
    const auto good = source->saveState();
    ASSERT_FALSE (good.empty());

    // The framework's binary header (magic, little-endian length) and the text.
    const auto withText = [&] (const std::string& xml) {
        // The length counts the closing zero byte as well: "not a document" has 14 characters, so
        // its header says 15, lowest byte first.
        const auto size = (uint32_t) xml.size() + 1;
        std::string bytes = "VC2!";
        for (int shift = 0; shift < 32; shift += 8)
            bytes += (char) ((size >> shift) & 0xff);
        bytes += xml;
        bytes += '\0';
        return std::vector<char> (bytes.begin(), bytes.end());
    };

    // Each entry pairs a description for the failure message with the bytes. Some break the
    // header, and others keep a valid header around a text that must be refused, so both stages of
    // reading are exercised.
    std::vector<std::pair<std::string, std::vector<char>>> hostile = {
        { "empty", {} },
        { "the header alone", std::vector<char> (good.begin(), good.begin() + 8) },
        { "garbage", std::vector<char> (4000, '\x7f') },
        { "another product's document", withText ("<?xml version=\"1.0\"?><otherPatch><Value/></otherPatch>") },
        { "text that is no XML", withText ("not a document") },
        { "nesting beyond any document", withText (std::string (5000, '<')) },
        { "larger than any document", std::vector<char> ((size_t) 3 << 20, 'a') },
    };

    // The header is intact in these and still announces the full length, while the text stops
    // early; the last cut loses just the final 20 bytes.
    for (size_t cut : { good.size() / 4, good.size() / 2, good.size() - 20 })
        hostile.emplace_back ("truncated to " + std::to_string (cut) + " bytes", std::vector<char> (good.begin(), good.begin() + (long) cut));

    // Only the first byte differs from a state that loads, so the magic number alone must decide.
    auto bad = good;
    bad[0] = 'X';
    hostile.emplace_back ("a wrong magic number", bad);

    for (const auto& [what, bytes] : hostile)
    {
        // A new instance per case keeps one refusal from influencing the next.
        auto instance = load();
        // 0.9 is neither the default of 0.5 nor what the good state holds, so both a reset and a
        // partial load would show up below.
        write (*instance, { { "tone", 0.9 } });
        const auto before = instance->saveState();
        EXPECT_FALSE (instance->loadState (bytes)) << what;
        EXPECT_EQ (instance->saveState(), before) << what;
        EXPECT_EQ (valueOf (*instance, vst3IdFor ("tone")), (double) 0.9f) << what;
    }
}

//==============================================================================
#if ! defined(_WIN32)
/** The host's own window, on the X display the tests run on. */
struct HostWindow
{
    // A null name takes the display from the DISPLAY variable. Without a server the pointer is
    // null and no window is made, which the test asks about before it goes on.
    HostWindow() : display (XOpenDisplay (nullptr))
    {
        // Xvfb runs without a window manager, so the window-manager properties JUCE
        // sets on the plug-in's window name atoms that do not exist; Xlib's default
        // handler would end the host for it, and hosts install their own.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 1000, 0, 0, 0);
            XMapWindow (display, window);
            // Xlib buffers its requests. The window must exist on the server before its id is
            // handed to the plug-in, which may use a connection of its own.
            XFlush (display);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    /** The plug-in's window inside ours, viewable, and its size. */
    bool childIsShown (unsigned& width, unsigned& height) const
    {
        // Waits until the server has handled what this connection sent, so the answers below are
        // up to date.
        XSync (display, False);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        bool shown = false;

        // Without a child, width and height stay as the caller set them. With several, the first
        // in the list is the lowest in the stacking order.
        if (XQueryTree (display, window, &root, &parent, &children, &count) && count > 0)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, children[0], &attributes);
            // Viewable means that the child and all windows above it in the tree are mapped, which
            // is more than the child being mapped itself.
            shown = attributes.map_state == IsViewable;
            width = (unsigned) attributes.width;
            height = (unsigned) attributes.height;
        }

        // Xlib allocates the list, and the caller has to free it.
        if (children != nullptr)
            XFree (children);

        return shown;
    }

    Display* display;
    Window window = 0;
    const char* api = CLAP_WINDOW_API_X11;
    // The api string tells the plug-in which member of the union to read, so the two must be set
    // to match.
    clap_window clapWindow() const
    {
        clap_window w {};
        w.api = api;
        w.x11 = window;
        return w;
    }
};
#else
// The same members as the X11 version, so that the test below is written once for both.
struct HostWindow
{
    HostWindow()
    {
        // "STATIC" is a class Windows provides, so none has to be registered. WS_CLIPCHILDREN
        // keeps the host from painting over the plug-in's window.
        window = CreateWindowExA (0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 1000, nullptr, nullptr,
                                  GetModuleHandleA (nullptr), nullptr);
    }

    ~HostWindow() { DestroyWindow (window); }

    bool childIsShown (unsigned& width, unsigned& height) const
    {
        HWND child = GetWindow (window, GW_CHILD);
        RECT r {};

        if (child == nullptr || ! GetClientRect (child, &r))
            return false;

        width = (unsigned) (r.right - r.left);
        height = (unsigned) (r.bottom - r.top);
        return IsWindowVisible (child) != 0;
    }

    HWND window;
    // There is no display to open on Windows; a pointer that is never null satisfies the test's
    // check.
    void* display = this;
    const char* api = CLAP_WINDOW_API_WIN32;
    clap_window clapWindow() const
    {
        clap_window w {};
        w.api = api;
        w.win32 = window;
        return w;
    }
};
#endif

TEST_F (ClapFixture, EditorOpensInTheHostsWindowAndTakesTheHostsSize)
{
    // Declared before the instance and therefore destroyed after it, so the editor never outlives
    // the window it sits in.
    HostWindow host;
    ASSERT_NE (host.display, nullptr) << "a display to open windows on";

    auto instance = load();
    const auto* gui = instance->extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->is_api_supported (instance->plugin, host.api, false));
    EXPECT_FALSE (gui->is_api_supported (instance->plugin, host.api, true)) << "embedded only";

    // The order counts: the editor is created first, its size and hints are read, and only then is
    // it given its parent and shown.
    ASSERT_TRUE (gui->create (instance->plugin, host.api, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
    EXPECT_EQ (width, 325u);
    EXPECT_EQ (height, 454u);
    EXPECT_TRUE (gui->can_resize (instance->plugin));

    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (instance->plugin, &hints));
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width, 325u);
    EXPECT_EQ (hints.aspect_ratio_height, 454u);

    const auto window = host.clapWindow();
    ASSERT_TRUE (gui->set_parent (instance->plugin, &window));
    ASSERT_TRUE (gui->show (instance->plugin));
    // The editor's messages are handled only while this loop runs, so the window needs it before
    // its state can be looked at.
    instance->runMainLoop (600);

    unsigned shownWidth = 0, shownHeight = 0;
    EXPECT_TRUE (host.childIsShown (shownWidth, shownHeight));
    EXPECT_EQ (shownWidth, 325u);
    EXPECT_EQ (shownHeight, 454u);

    // The host's frame dragged larger: the size is adjusted to the editor's aspect
    // ratio and limits, then set, as the VST3's frame does.
    uint32_t askedWidth = 700, askedHeight = 800;
    ASSERT_TRUE (gui->adjust_size (instance->plugin, &askedWidth, &askedHeight));
    EXPECT_EQ (askedHeight, 800u);
    // The height is kept and the width follows: 800 * 325 / 454 is 572.69, rounded to 573.
    EXPECT_EQ (askedWidth, (uint32_t) std::lround (800.0 * 325.0 / 454.0));
    // Exactly twice the designed size, so the aspect ratio already holds and adjust_size should
    // leave both numbers alone.
    askedWidth = 650;
    askedHeight = 908;
    ASSERT_TRUE (gui->adjust_size (instance->plugin, &askedWidth, &askedHeight));
    ASSERT_TRUE (gui->set_size (instance->plugin, askedWidth, askedHeight));
    instance->runMainLoop (300);
    ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
    EXPECT_EQ (width, 650u);
    EXPECT_EQ (height, 908u);
    // get_size reports what the plug-in believes; this asks the window system whether the real
    // window followed.
    EXPECT_TRUE (host.childIsShown (shownWidth, shownHeight));
    EXPECT_EQ (shownWidth, 650u);
    EXPECT_EQ (shownHeight, 908u);

    // Back to the designed size: the editor remembers the last size for every new
    // editor (the user's settings, which the Windows tests' prefix shares with the
    // Standalone's test).
    ASSERT_TRUE (gui->set_size (instance->plugin, 325, 454));
    instance->runMainLoop (100);
    ASSERT_TRUE (gui->get_size (instance->plugin, &width, &height));
    EXPECT_EQ (width, 325u);
    EXPECT_EQ (height, 454u);

    EXPECT_TRUE (gui->hide (instance->plugin));
    // Gives the editor time to handle the hiding before the window is looked at.
    instance->runMainLoop (100);
    EXPECT_FALSE (host.childIsShown (shownWidth, shownHeight));
    gui->destroy (instance->plugin);
    instance->runMainLoop (100);
#if ! defined(_WIN32)
    // On Windows the host's own message loop runs them.
    EXPECT_FALSE (instance->timers.empty()) << "the editor's messages run from the host's timer";
#endif
    EXPECT_EQ (instance->callsOffTheirThread, 0);
}
} // namespace

int main (int argc, char** argv)
{
    // The plug-in reads and writes the user's documents and settings folders: the tests
    // get a home of their own (on Windows, the tests' own Wine prefix).
#if ! defined(_WIN32)
    char home[] = "/tmp/dalvune-clap-tests-home-XXXXXX";

    // mkdtemp writes the directory's name over the X's, which is why home is an array and not a
    // pointer to a literal.
    if (mkdtemp (home) == nullptr)
        return 1;

    // Set before any test runs, because the plug-in is loaded in this process during the suite's
    // setup and inherits its environment.
    setenv ("HOME", home, 1);
    // Where it is set, this variable takes precedence over HOME for settings and would lead back
    // to the user's own.
    unsetenv ("XDG_CONFIG_HOME");
#endif

    testing::InitGoogleTest (&argc, argv);
    std::cout << "CLAP under test: " << hosttest::clapPath() << std::endl;
    // Kept in a variable so that the folder can be removed after the suites have unloaded the
    // plug-in and before the result is returned.
    const int result = RUN_ALL_TESTS();

#if ! defined(_WIN32)
    std::filesystem::remove_all (home);
#endif
    return result;
}
