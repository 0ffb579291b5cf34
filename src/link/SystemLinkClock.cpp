#include "link/SystemLinkClock.h"

namespace kelpo
{
juce::uint32 SystemLinkClock::getMillisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

juce::uint32 SystemLinkClock::getApproximateMillisecondCounter()
{
    return juce::Time::getApproximateMillisecondCounter();
}

void SystemLinkClock::waitUntil (juce::WaitableEvent& event, juce::uint32 dueTime)
{
    for (;;)
    {
        const auto now = getMillisecondCounter();

        if (hasReached (now, dueTime))
            return;

        // Not reached means the signed difference is positive, so this is at least 1.
        if (event.wait ((int) (juce::int32) (dueTime - now)))
            return;
    }
}

} // namespace kelpo
