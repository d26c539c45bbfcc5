// Every model on every path it has: StereoOn on and off with stereo input, and mono,
// at the two rates most sessions run at. Renders are compared bit for bit, so an
// optimisation that changes a single rounding shows here.

#include "../TestNames.h"
#include "EveryModel.h"
#include "GoldenRender.h"

#include <gtest/gtest.h>

namespace
{
using namespace ModelTools;

struct GoldenCase
{
    NamedModel model;
    Path path;
    float rate;
};

std::string goldenCaseName (const testing::TestParamInfo<GoldenCase>& info)
{
    return TestNames::testName (std::string (info.param.model.name) + " " + pathName (info.param.path) + " "
                                + std::to_string ((int) info.param.rate));
}

class GoldenPaths : public testing::TestWithParam<GoldenCase>
{};

TEST_P (GoldenPaths, RenderAsStored)
{
    const auto& c = GetParam();
    ModelControls settings { c.path == Path::stereoOn ? 1.0f : 0.0f, 0.6f, 0.4f, 0.5f, 0.5f };
    auto model = c.model.make (c.rate, settings);

    // Different left and right input, so that a path mixing the channels shows it.
    auto left = impulse (6000);
    auto right = impulse (6000, 0.0f);
    right[97] = -0.5f;

    Stereo out;

    if (c.path == Path::mono)
        out = { runMono (*model, left), {} };
    else
        out = runStereo (*model, Stereo { left, right });

    if (out.right.empty())
        out.right.assign (out.left.size(), 0.0f);

    GoldenRender::check (juce::String (c.model.name) + "-" + pathName (c.path) + "-" + juce::String ((int) c.rate), out.left, out.right);
}

std::vector<GoldenCase> allCases()
{
    std::vector<GoldenCase> cases;

    for (float rate : { 44100.0f, 48000.0f })
        for (Path path : { Path::stereoOn, Path::stereoOff, Path::mono })
            for (const auto& model : everyModel())
                cases.push_back ({ model, path, rate });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Models, GoldenPaths, testing::ValuesIn (allCases()), goldenCaseName);
} // namespace
