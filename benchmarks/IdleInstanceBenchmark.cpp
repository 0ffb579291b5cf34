#include <benchmark/benchmark.h>

#include "Figures.h"

#include "core/KelpoEditPluginAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <ctime>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo
{
namespace
{
constexpr int warmUpMs = 1500;        // construction and the first rescan are not idle
constexpr int windowMs = 10000;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Keeps the message loop from waiting for ever when nothing else posts to it. */
struct Heartbeat final : juce::Timer
{
    Heartbeat() { startTimer (250); }
    ~Heartbeat() override { stopTimer(); }
    void timerCallback() override {}
};

/** Runs the message thread for the given time, sleeping while it has nothing to do. */
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while ((juce::int32) (end - juce::Time::getMillisecondCounter()) > 0)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Percent of one core the whole process used while the message loop ran for the window. */
double percentOfACore()
{
    const auto cpuBefore = processCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (windowMs);
    const auto cpu = processCpuSeconds() - cpuBefore;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return 100.0 * cpu / wall;
}

double emptyProcessPercent = -1.0;

// The process with no instance: what the figure below is measured against.
void idleProcessWithoutInstance (benchmark::State& state)
{
    Heartbeat heartbeat;

    for (auto _ : state)
    {
        runMessageLoop (warmUpMs);
        emptyProcessPercent = percentOfACore();
        state.SetIterationTime (windowMs / 1000.0);
    }

    state.counters["core_percent"] = emptyProcessPercent;
}

// One instance without an editor, its link idle with no MIDI devices: its timer and MIDI
// thread run as in a host that shows nothing.
void idleInstanceWithoutEditor (benchmark::State& state)
{
    Heartbeat heartbeat;
    double percent = 0.0;

    for (auto _ : state)
    {
        auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();
        runMessageLoop (warmUpMs);
        percent = percentOfACore();
        state.SetIterationTime (windowMs / 1000.0);
        processor.reset();
    }

    state.counters["core_percent"] = percent;
    state.counters["empty_process_core_percent"] = emptyProcessPercent;
    bench::Figures::printComparison ("An idle instance without an editor",
                                     juce::String (percent, 3) + " % of a core",
                                     "the same process without an instance, "
                                         + juce::String (emptyProcessPercent, 3) + " % of a core");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::idleProcessWithoutInstance)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (kelpo::idleInstanceWithoutEditor)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
