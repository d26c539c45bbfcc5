// The models' sample loops are compiled for the baseline (SSE2 on x86-64, NEON on
// 64-bit ARM) and, on x86-64, for AVX and AVX-512, chosen at run time where the
// processor and the system offer them. All round every operation alike (no fused
// multiply-add), so every path this machine can run must give exactly the
// baseline's bits, on every model, path, rate band and run length. Built for Windows
// too and run under Wine, where a vector register spilled to a stack that MinGW does
// not align for it would crash.

#include "../TestNames.h"
#include "EveryModel.h"
#include "dsp/Simd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

namespace
{
using namespace ModelTools;

/** A model's output on one path and vector path: a noise burst, clicks and silence
    in blocks of changing length, with the tone and the reverb moved half-way. */
Stereo render (const NamedModel& c, Path path, float rate, Simd::Path simd)
{
    auto model = c.make (rate, ModelControls { path == Path::stereoOn ? 1.0f : 0.0f, 0.7f, 0.3f, 0.6f, 0.4f });
    model->setSimdPath (simd);
    EXPECT_EQ (model->getSimdPath(), simd);

    const int length = 24000;
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    Stereo signal { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };

    for (int i = 0; i < length; ++i)
    {
        const bool burst = i < 3000;
        signal.left[(size_t) i] = burst ? noise (generator) : (i % 4001 == 0 ? 0.7f : 0.0f);
        signal.right[(size_t) i] = burst ? noise (generator) : (i % 3001 == 0 ? -0.6f : 0.0f);
    }

    juce::ScopedNoDenormals noDenormals;
    const int blocks[] = { 512, 1, 77, 300, 4096, 13 };

    for (int start = 0, b = 0; start < length; ++b)
    {
        const int n = std::min (blocks[b % 6], length - start);

        if (b == 8)
        {
            model->setControl (ModelControls::Control::tone, 0.9f);
            model->controlChanged (ModelControls::Control::tone);
            model->setControl (ModelControls::Control::reverb, 0.4f);
            model->controlChanged (ModelControls::Control::reverb);
        }

        if (path == Path::mono)
            model->processMono (signal.left.data() + start, n);
        else
            model->processStereo (signal.left.data() + start, signal.right.data() + start, n);

        start += n;
    }

    return signal;
}

class SimdPaths : public testing::TestWithParam<NamedModel>
{};

TEST_P (SimdPaths, EveryPathThisMachineRunsGivesTheBaselinesBits)
{
    std::vector<Simd::Path> wider;

    for (auto simd : Simd::everyPath)
        if (simd != Simd::Path::baseline && Simd::canRun (simd))
            wider.push_back (simd);

    if (wider.empty())
        GTEST_SKIP() << "this machine runs the " << Simd::nameOf (Simd::Path::baseline) << " baseline only";

    const auto& c = GetParam();

    // Every rate band of the models' tables and reduced rates.
    for (float rate : { 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        for (Path path : { Path::stereoOn, Path::stereoOff, Path::mono })
        {
            const auto baseline = render (c, path, rate, Simd::Path::baseline);
            const auto bytes = baseline.left.size() * sizeof (float);

            for (auto simd : wider)
            {
                const auto other = render (c, path, rate, simd);

                EXPECT_EQ (std::memcmp (baseline.left.data(), other.left.data(), bytes), 0)
                    << Simd::nameOf (simd) << ", " << rate << " Hz, " << pathName (path);
                EXPECT_EQ (std::memcmp (baseline.right.data(), other.right.data(), bytes), 0)
                    << Simd::nameOf (simd) << ", " << rate << " Hz, " << pathName (path);
            }
        }
    }

    for (auto simd : Simd::everyPath)
        if (! Simd::canRun (simd))
            std::cout << "[ NOTE     ] not compared here: " << Simd::nameOf (simd) << ", which this machine lacks\n";
}

std::string modelName (const testing::TestParamInfo<NamedModel>& info)
{
    return TestNames::testName (info.param.name);
}

INSTANTIATE_TEST_SUITE_P (Models, SimdPaths, testing::ValuesIn (everyModel()), modelName);

TEST (Simd, TheEnvironmentNarrowsThePath)
{
    // The CTest entry that runs the DSP tests on the baseline sets DALVUNE_SIMD=sse2,
    // DALVUNE_SIMD=avx keeps a machine with AVX-512 on AVX; every other run takes
    // the best path this machine offers.
    const char* forced = std::getenv ("DALVUNE_SIMD");
    const auto asked = [forced] (const char* name) { return forced != nullptr && std::strcmp (forced, name) == 0; };

    auto expected = Simd::Path::baseline;

    if (! asked ("sse2"))
    {
        if (Simd::canRun (Simd::Path::avx512) && ! asked ("avx"))
            expected = Simd::Path::avx512;
        else if (Simd::canRun (Simd::Path::avx))
            expected = Simd::Path::avx;
    }

    EXPECT_EQ (Simd::bestPath(), expected);
    EXPECT_EQ (prepared<PlateReverb3> (48000.0f)->getSimdPath(), expected);
    EXPECT_TRUE (Simd::canRun (Simd::Path::baseline));

    // A machine with AVX-512 has AVX.
    if (Simd::canRun (Simd::Path::avx512))
    {
        EXPECT_TRUE (Simd::canRun (Simd::Path::avx));
    }
}

TEST (Simd, EachPathIsNamedForTheInstructionsItRunsOn)
{
    // What a benchmark or a skipped comparison prints: the baseline's vector code is
    // SSE2 on x86-64 and NEON on 64-bit ARM, never the other's name.
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_STREQ (Simd::nameOf (Simd::Path::baseline), "SSE2");
#elif defined(__aarch64__)
    EXPECT_STREQ (Simd::nameOf (Simd::Path::baseline), "NEON");
    EXPECT_FALSE (Simd::canRun (Simd::Path::avx));
    EXPECT_FALSE (Simd::canRun (Simd::Path::avx512));
#else
    EXPECT_STREQ (Simd::nameOf (Simd::Path::baseline), "generic");
#endif
    EXPECT_STREQ (Simd::nameOf (Simd::Path::avx), "AVX");
    EXPECT_STREQ (Simd::nameOf (Simd::Path::avx512), "AVX-512");
}
} // namespace
