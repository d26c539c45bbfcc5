#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // The processor and the models are message-thread objects (timers, broadcasters):
    // the test thread plays the message thread, with no display needed.
    juce::ScopedJuceInitialiser_GUI juce;

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
