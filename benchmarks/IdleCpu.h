#pragma once

#include <juce_events/juce_events.h>

namespace kelpo::bench
{
/** How much CPU the whole process uses while the message thread idles: what an instance
    costs a host that shows nothing, or only the editor.
*/
class IdleCpu
{
public:
    static constexpr int warmUpMs = 1500;   // construction, the first rescan and ticks are not idle
    static constexpr int windowMs = 10000;

    /** Runs the message thread for the given time, sleeping while it has nothing to do. */
    static void runMessageLoop (int milliseconds);

    /** Seconds of process CPU time per second of wall time, over one window of the loop. */
    static double cpuSecondsPerSecond();

    /** Keeps the message loop from waiting for ever when nothing else posts to it. */
    struct Heartbeat final : juce::Timer
    {
        Heartbeat() { startTimer (250); }
        ~Heartbeat() override { stopTimer(); }
        void timerCallback() override {}
    };
};
} // namespace kelpo::bench
