#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // This thread is the host's message thread for the whole run: hosts create, restore
    // and save VST3 and LV2 instances on it. JUCE's singletons go before exit.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
