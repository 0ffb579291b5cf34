#include <benchmark/benchmark.h>

#include "Figures.h"
#include "IdleCpu.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/HoldingWindowComponent.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace kelpo
{
namespace
{
using bench::IdleCpu;

double cpuMsPerSecond()
{
    return 1000.0 * IdleCpu::cpuSecondsPerSecond();
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (KelpoEditPluginAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

// From the host asking for the editor to the editor's first whole paint at 1024 x 768 (the
// default size), painted into an image so that it runs without a display.
void editorOpenToFirstPaint (benchmark::State& state)
{
    KelpoEditPluginAudioProcessor processor;
    std::vector<double> samplesMs;

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto editor = openEditor (processor);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));

        if (image.getWidth() != 1024 || image.getHeight() != 768)
        {
            state.SkipWithError ("the editor did not open at 1024 x 768");
            break;
        }

        state.SetIterationTime (elapsed / 1000.0);
        samplesMs.push_back (elapsed);
        editor.reset();
    }

    const auto spread = bench::Figures::spreadOf (samplesMs);
    state.counters["median_ms"] = spread.median;
    state.counters["p99_ms"] = spread.p99;
    state.counters["max_ms"] = spread.maximum;
    bench::Figures::printComparison (state, "Editor open to its first paint at 1024 x 768",
                                     "median " + juce::String (spread.median, 2) + " ms, p99 "
                                         + juce::String (spread.p99, 2) + " ms, max " + juce::String (spread.maximum, 2) + " ms",
                                     "the link's 40 ms timer tick");
}

// The CPU the process spends per second with one idle instance (no MIDI devices), first
// without an editor, then with one open: the difference is what the 40 ms timer's work on
// the window costs. The editor is not on a desktop, so what is measured is the timer's
// work on the components, not the drawing of a screen.
void timerCostWithTheEditorOpen (benchmark::State& state)
{
    IdleCpu::Heartbeat heartbeat;
    double without = 0.0, with = 0.0;

    for (auto _ : state)
    {
        auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();
        IdleCpu::runMessageLoop (IdleCpu::warmUpMs);
        without = cpuMsPerSecond();

        auto editor = openEditor (*processor);
        IdleCpu::runMessageLoop (IdleCpu::warmUpMs);
        with = cpuMsPerSecond();

        state.SetIterationTime (2.0 * IdleCpu::windowMs / 1000.0);
        editor.reset();
        processor.reset();
    }

    state.counters["with_editor_cpu_ms_per_s"] = with;
    state.counters["without_editor_cpu_ms_per_s"] = without;
    bench::Figures::printComparison (state, "CPU per second of an idle instance with its editor open",
                                     juce::String (with, 3) + " ms (" + juce::String (with - without, 3) + " ms more)",
                                     "the same instance without an editor, " + juce::String (without, 3) + " ms");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::editorOpenToFirstPaint)->UseManualTime()->Iterations (50)->Unit (benchmark::kMillisecond);
BENCHMARK (kelpo::timerCostWithTheEditorOpen)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
