// Every model on every path it has: StereoOn on and off with stereo input, and mono,
// at the two rates most sessions run at. Renders are compared bit for bit, so an
// optimisation that changes a single rounding shows here.

#include "../TestNames.h"
#include "GoldenRender.h"
#include "ModelTools.h"
#include "dsp/ConcertHallReverb.h"
#include "dsp/PlateReverb3.h"
#include "dsp/RoomReverb.h"
#include "dsp/ShimmerReverb.h"
#include "dsp/SpringReverb.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace ModelTools;

enum class Path
{
    stereoOn,
    stereoOff,
    mono
};

struct GoldenCase
{
    const char* model;
    std::function<std::unique_ptr<ModuleModel> (float rate, Settings)> make;
    Path path;
    float rate;
};

template <typename Model>
std::function<std::unique_ptr<ModuleModel> (float, Settings)> maker()
{
    return [] (float rate, Settings s) -> std::unique_ptr<ModuleModel> { return prepared<Model> (rate, s); };
}

const char* pathName (Path path)
{
    switch (path)
    {
        case Path::stereoOn: return "stereo_on";
        case Path::stereoOff: return "stereo_off";
        case Path::mono: return "mono";
    }

    return "";
}

std::string goldenCaseName (const testing::TestParamInfo<GoldenCase>& info)
{
    return TestNames::testName (std::string (info.param.model) + " " + pathName (info.param.path) + " "
                                + std::to_string ((int) info.param.rate));
}

class GoldenPaths : public testing::TestWithParam<GoldenCase>
{};

TEST_P (GoldenPaths, RenderAsStored)
{
    const auto& c = GetParam();
    Settings settings { c.path == Path::stereoOn ? 1.0f : 0.0f, 0.6f, 0.4f, 0.5f, 0.5f };
    auto model = c.make (c.rate, settings);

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

    GoldenRender::check (juce::String (c.model) + "-" + pathName (c.path) + "-" + juce::String ((int) c.rate), out.left, out.right);
}

std::vector<GoldenCase> allCases()
{
    std::vector<GoldenCase> cases;

    for (float rate : { 44100.0f, 48000.0f })
    {
        for (Path path : { Path::stereoOn, Path::stereoOff, Path::mono })
        {
            cases.push_back ({ "room", maker<RoomReverb>(), path, rate });
            cases.push_back ({ "hall", maker<ConcertHallReverb>(), path, rate });
            cases.push_back ({ "plate", maker<PlateReverb3>(), path, rate });
            cases.push_back ({ "spring", maker<SpringReverb>(), path, rate });
            cases.push_back ({ "shimmer", maker<ShimmerReverb>(), path, rate });
        }
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Models, GoldenPaths, testing::ValuesIn (allCases()), goldenCaseName);
} // namespace
