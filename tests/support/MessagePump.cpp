/*
 * Drives the message queue by hand: pending messages are dispatched one at a time, with the
 * condition checked between each, until it holds or the deadline passes.
 */
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo::test
{
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        // With nothing pending, the thread yields instead of spinning, so other threads get time
        // to post the message being waited for.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
    }

    return true;
}
} // namespace kelpo::test
