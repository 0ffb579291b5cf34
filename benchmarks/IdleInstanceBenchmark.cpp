#include <benchmark/benchmark.h>

#include "Figures.h"
#include "IdleCpu.h"

#include "core/KelpoEditPluginAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace kelpo
{
namespace
{
using bench::IdleCpu;

double percentOfACore()
{
    return 100.0 * IdleCpu::cpuSecondsPerSecond();
}

double emptyProcessPercent = -1.0;

// The process with no instance: what the figure below is measured against.
void idleProcessWithoutInstance (benchmark::State& state)
{
    IdleCpu::Heartbeat heartbeat;

    for (auto _ : state)
    {
        IdleCpu::runMessageLoop (IdleCpu::warmUpMs);
        emptyProcessPercent = percentOfACore();
        state.SetIterationTime (IdleCpu::windowMs / 1000.0);
    }

    state.counters["core_percent"] = emptyProcessPercent;
}

// One instance without an editor, its link idle with no MIDI devices: its timer and MIDI
// thread run as in a host that shows nothing.
void idleInstanceWithoutEditor (benchmark::State& state)
{
    IdleCpu::Heartbeat heartbeat;
    double percent = 0.0;

    for (auto _ : state)
    {
        auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();
        IdleCpu::runMessageLoop (IdleCpu::warmUpMs);
        percent = percentOfACore();
        state.SetIterationTime (IdleCpu::windowMs / 1000.0);
        processor.reset();
    }

    state.counters["core_percent"] = percent;
    state.counters["empty_process_core_percent"] = emptyProcessPercent;
    bench::Figures::printComparison (state, "An idle instance without an editor",
                                     juce::String (percent, 3) + " % of a core",
                                     "the same process without an instance, "
                                         + juce::String (emptyProcessPercent, 3) + " % of a core");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::idleProcessWithoutInstance)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (kelpo::idleInstanceWithoutEditor)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
