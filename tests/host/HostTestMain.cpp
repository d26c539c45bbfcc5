#include "PluginsUnderTest.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace
{
/** Said before the first test (and not when the tests are only listed), so that a log
    shows which copy of the plug-in was checked. */
class ReportPluginsUnderTest : public testing::Environment
{
public:
    void SetUp() override
    {
        std::cout << "VST3 under test: " << hosttest::vst3Path() << std::endl;
#ifdef DALVUNE_LV2_DIR
        std::cout << "LV2 folder under test: " << hosttest::lv2Dir() << std::endl;
#endif
    }
};
} // namespace

int main (int argc, char** argv)
{
    // The plug-in writes into the user's documents folder (its presets) and JUCE's
    // LV2 host scans ~/.lv2: the tests get a home of their own, so they neither touch
    // the real one nor pick up a copy of the plug-in installed there.
    // (On Windows the documents folder does not follow an environment variable: the
    // tests run in a Wine prefix of their own instead.)
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("dalvune-host-tests-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
#if ! JUCE_WINDOWS
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    testing::AddGlobalTestEnvironment (new ReportPluginsUnderTest);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
