#pragma once

#include "link/LinkClock.h"

namespace kelpo
{
/** The product's clock: JUCE's millisecond counters, and waits on the event for the time
    that is left. */
class SystemLinkClock final : public LinkClock
{
public:
    juce::uint32 getMillisecondCounter() override;
    juce::uint32 getApproximateMillisecondCounter() override;

    /** Returns at once when dueTime has been reached; wait timeouts that end a little
        early are waited out again, so a return without a signal means dueTime is reached. */
    void waitUntil (juce::WaitableEvent& event, juce::uint32 dueTime) override;
};
} // namespace kelpo
