/*
 * Measures process CPU time against wall time while the message loop runs for a fixed window.
 */
#include "IdleCpu.h"

#include <ctime>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo::bench
{
namespace
{
double processCpuSeconds()
{
    timespec t {};
    // Counts the CPU time of every thread in the process, not only this one.
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

void IdleCpu::runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // The signed difference stays correct when the 32-bit millisecond counter wraps between end
    // and now.
    while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double IdleCpu::cpuSecondsPerSecond()
{
    const auto cpuBefore = processCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (windowMs);
    const auto cpu = processCpuSeconds() - cpuBefore;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return cpu / wall;
}
} // namespace kelpo::bench
