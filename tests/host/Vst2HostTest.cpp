// The VST2 as a VST2 host sees it, through the small host of Vst2Plugin.h: the
// built shared library (or the copy PluginsUnderTest.h is pointed at), loaded as this
// platform loads libraries and driven through its plain C entry point.

#include "PluginsUnderTest.h"
#include "Vst2Plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using hosttest::loadError;

/** The plug-in under test. */
class Vst2Plugin : public hosttest::Vst2Plugin
{
public:
    // A failed load does not throw: the base leaves library or effect null, so each test asserts
    // on effect before it calls through it.
    Vst2Plugin() : hosttest::Vst2Plugin (hosttest::vst2Path()) {}
};

/** Said before the first test, so that a log shows which copy of the plug-in was checked. */
class ReportPluginUnderTest : public testing::Environment
{
public:
    // std::endl flushes, so the path is already in the log if the plug-in then crashes the
    // process.
    void SetUp() override { std::cout << "VST2 under test: " << hosttest::vst2Path() << std::endl; }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const reportPluginUnderTest = testing::AddGlobalTestEnvironment (new ReportPluginUnderTest);

TEST (Vst2Host, LoadsAndReportsTheProduct)
{
    Vst2Plugin plugin;
    // Checked before effect, because only a failed load gives loadError() something to explain; a
    // library without a usable entry point fails on the next line instead.
    ASSERT_NE (plugin.library, nullptr) << loadError();
    ASSERT_NE (plugin.effect, nullptr);

    EXPECT_EQ (plugin.effect->magic, kEffectMagic);
    EXPECT_EQ (plugin.text (effGetEffectName), "Dalvune TQ5190");
    EXPECT_EQ (plugin.text (effGetVendorString), "Ostrel");
    // Four characters packed with the first in the highest byte: 0x4F, 0x74, 0x71, 0x35 give
    // 0x4F747135.
    EXPECT_EQ (plugin.effect->uniqueID, ('O' << 24) | ('t' << 16) | ('q' << 8) | '5');
    EXPECT_EQ (plugin.effect->numInputs, 2);
    EXPECT_EQ (plugin.effect->numOutputs, 2);
    EXPECT_EQ (plugin.effect->numPrograms, 12);
    EXPECT_NE (plugin.effect->flags & effFlagsProgramChunks, 0) << "programs travel as opaque chunks";
    EXPECT_NE (plugin.effect->flags & effFlagsHasEditor, 0);
}

TEST (Vst2Host, ListsTheSevenParametersWithTheirTexts)
{
    Vst2Plugin plugin;
    ASSERT_NE (plugin.effect, nullptr);
    // Fatal, since the loop below uses indices 0 to 6 on the plug-in and on the three tables.
    ASSERT_EQ (plugin.effect->numParams, 7);

    // VST2 names are truncated to what the host allows; the order is the index order.
    const std::vector<std::string> ids { "onBypass", "reverbType", "stereoOn", "reverb", "tone", "wetLevel", "dryLevel" };
    const std::vector<std::string> texts { "On", "Room", "Off", "5.00", "5.00", "5.00", "5.00" };
    const float defaults[] = { 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f };

    for (int i = 0; i < 7; ++i)
    {
        const auto name = plugin.text (effGetParamName, i);
        EXPECT_FALSE (name.empty()) << i;
        // rfind with position 0 can match only at the start, which makes this a prefix test. An
        // empty name would pass it, hence the check before.
        EXPECT_EQ (ids[(size_t) i].rfind (name, 0), 0u) << name << " is not a prefix of " << ids[(size_t) i];
        EXPECT_EQ (plugin.text (effGetParamDisplay, i), texts[(size_t) i]) << i;
        EXPECT_FLOAT_EQ (plugin.effect->getParameter (plugin.effect, i), defaults[i]) << i;
    }

    // Parameters travel as 0 to 1 while the text runs to ten with two decimals, so 0.123 reads
    // "1.23".
    plugin.effect->setParameter (plugin.effect, 3, 0.123f);
    EXPECT_EQ (plugin.text (effGetParamDisplay, 3), "1.23");
}

TEST (Vst2Host, AValueBetweenTheStepsReadsBackAsWrittenAndComesBackFromTheBankChunk)
{
    Vst2Plugin plugin;
    ASSERT_NE (plugin.effect, nullptr);

    struct Write
    {
        int index;
        float value;
        const char* text;
    };

    // onBypass, reverbType and stereoOn, written from a thread of the host's own.
    const Write writes[] = { { 0, 0.21f, "On" }, { 1, 0.3f, "Plate" }, { 2, 0.68f, "On" } };

    for (const auto& w : writes)
    {
        // The join ends the write before the reads below, so this checks a write from another
        // thread, not a concurrent one.
        std::thread ([&] { plugin.effect->setParameter (plugin.effect, w.index, w.value); }).join();
        // Exact equality on purpose: 0.3 shows as "Plate" but must come back as 0.3, not as the
        // value of that step.
        EXPECT_EQ (plugin.effect->getParameter (plugin.effect, w.index), w.value) << w.index;
        EXPECT_EQ (plugin.text (effGetParamDisplay, w.index), w.text) << w.index;
    }

    void* data = nullptr;
    // The plug-in puts the address of its own buffer in data and returns the length in bytes.
    // Index 0 asks for the whole bank, 1 would ask for a single program.
    const auto size = plugin.dispatch (effGetChunk, 0, 0, &data);
    ASSERT_GT (size, 0);
    // Copied because the buffer stays the plug-in's and later calls may change it.
    const std::vector<char> chunk (static_cast<char*> (data), static_cast<char*> (data) + size);

    // None of the written values is 0, so only the chunk can bring them back.
    for (const auto& w : writes)
        plugin.effect->setParameter (plugin.effect, w.index, 0.0f);

    plugin.dispatch (effSetChunk, 0, (t_fstPtrInt) chunk.size(), const_cast<char*> (chunk.data()));

    for (const auto& w : writes)
        EXPECT_EQ (plugin.effect->getParameter (plugin.effect, w.index), w.value) << w.index << " after the chunk";
}

TEST (Vst2Host, RingsAfterAnImpulse)
{
    Vst2Plugin plugin;
    ASSERT_NE (plugin.effect, nullptr);
    // Rate and block size are set while the plug-in is still off, before effMainsChanged turns it
    // on. The rate travels in the float argument, the block size in the integer one.
    plugin.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin.dispatch (effSetBlockSize, 0, 512);
    plugin.dispatch (effMainsChanged, 0, 1);

    std::vector<float> inLeft (512), inRight (512), outLeft (512), outRight (512);
    float* inputs[] = { inLeft.data(), inRight.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    double tail = 0.0;

    // 94 blocks of 512 are 48128 samples, just over a second at 48 kHz.
    for (int b = 0; b < 94; ++b)
    {
        std::fill (inLeft.begin(), inLeft.end(), 0.0f);
        std::fill (inRight.begin(), inRight.end(), 0.0f);
        inLeft[0] = inRight[0] = b == 0 ? 1.0f : 0.0f;

        plugin.effect->processReplacing (plugin.effect, inputs, outputs, 512);

        // Skips the first 5120 samples, about 107 ms, so the energy summed over both channels is
        // what still sounds well after the impulse.
        if (b >= 10)
            for (int i = 0; i < 512; ++i)
                tail += (double) outLeft[(size_t) i] * outLeft[(size_t) i] + (double) outRight[(size_t) i] * outRight[(size_t) i];
    }

    plugin.dispatch (effMainsChanged, 0, 0);
    EXPECT_GT (tail, 1.0e-4);
}

TEST (Vst2Host, ProgramsAreNamedAfterTheirPresets)
{
    Vst2Plugin plugin;
    ASSERT_NE (plugin.effect, nullptr);

    for (int p = 0; p < 12; ++p)
    {
        char name[64] = {};
        // The program is chosen by index alone, without switching to it; 1 reports that the name
        // was written.
        EXPECT_EQ (plugin.dispatch (effGetProgramNameIndexed, p, 0, name), 1);
        EXPECT_STREQ (name, "Init");
    }
}
} // namespace
