#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // JUCE's message manager, timers and GUI classes need this for the whole run; it also
    // shuts JUCE's singletons down before exit.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
