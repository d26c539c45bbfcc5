#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Presets are saved under the user's documents folder: the tests get a home of
    // their own, so they never touch the real one. Windows asks the shell for that
    // folder, not HOME: the Windows tests run in a Wine prefix of their own instead.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("dalvune-tests-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    home.createDirectory();
#if ! JUCE_WINDOWS
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
#endif

    // The processor and the models are message-thread objects (timers, broadcasters):
    // the test thread plays the message thread, with no display needed.
    juce::ScopedJuceInitialiser_GUI juce;

    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
