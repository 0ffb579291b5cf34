#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The link's clock: JUCE's 32-bit millisecond counters in the product, a clock that tests
    advance by hand. Like the port system, it is a process-wide default that tests replace
    before building a processor.
*/
class LinkClock
{
public:
    virtual ~LinkClock() = default;

    virtual juce::uint32 getMillisecondCounter() = 0;
    virtual juce::uint32 getApproximateMillisecondCounter() = 0;

    /** Blocks until `event` is signalled or the clock reaches dueTime, whichever is first. */
    virtual void waitUntil (juce::WaitableEvent& event, juce::uint32 dueTime) = 0;

    /** True once `time` has been reached, across the counter's wrap. */
    static bool hasReached (juce::uint32 now, juce::uint32 time) noexcept { return (juce::int32) (now - time) >= 0; }

    static LinkClock& getDefault();
    static void setDefault (LinkClock* clock) noexcept;
};
} // namespace kelpo
