/*
 * Helpers shared by the fuzz targets: stop a run on a failed check, drain the message queue after
 * each input, and keep JUCE initialised until the process ends.
 */
#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo::fuzz
{
void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void dispatchPendingMessages()
{
    // The cap of 1000 stops a message that posts another from keeping the loop going forever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

void keepJuceInitialised()
{
    // The static creates it once across calls, and it is never deleted.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
}
} // namespace kelpo::fuzz
