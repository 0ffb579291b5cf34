/*
 * Measures two Edit-tab paths: reloading every control from the edit buffer, and a knob change
 * travelling to the virtual output as an NRPN. Each benchmark times its own interval with the
 * steady clock and hands it to the library as manual time. The median, the 99th percentile and,
 * for the knob, the maximum are reported through the shared Figures summary.
 */
#include <benchmark/benchmark.h>

#include "Figures.h"
#include "LinkBench.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/HoldingWindowComponent.h"
#include "panel/MainComponent.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
using Clock = std::chrono::steady_clock;

// Nanoseconds from the steady clock; only differences of two readings are used, so its epoch does
// not matter.
juce::int64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
}

// The caller owns the editor, which is destroyed when the returned pointer goes.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (KelpoEditPluginAudioProcessor& processor)
{
    return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
}

MainComponent* editTabOf (juce::AudioProcessorEditor& editor)
{
    // Null for any other kind of editor, or when the window gives no Edit tab; the benchmark is
    // then skipped.
    auto* window = dynamic_cast<HoldingWindowComponent*> (&editor);
    return window != nullptr ? window->getEditTab() : nullptr;
}

// The whole panel set from the edit buffer, as the link's timer has it done when a patch
// arrives: the 56 controls, every record through its widget.
void panelRefreshFromTheEditBuffer (benchmark::State& state)
{
    KelpoEditPluginAudioProcessor processor;
    auto editor = openEditor (processor);
    auto* tab = editTabOf (*editor);

    if (tab == nullptr)
    {
        state.SkipWithError ("no Edit tab");
        return;
    }

    std::vector<double> samplesUs;

    for (auto _ : state)
    {
        const auto started = nowNs();
        tab->updateControlsFromPatch();
        // Nanoseconds become microseconds for the samples, then seconds for the library: 1,500,000
        // ns gives 1500 us and 0.0015 s.
        const auto elapsed = (double) (nowNs() - started) * 1.0e-3;
        state.SetIterationTime (elapsed * 1.0e-6);
        samplesUs.push_back (elapsed);
    }

    const auto spread = bench::Figures::spreadOf (samplesUs);
    state.counters["median_us"] = spread.median;
    state.counters["p99_us"] = spread.p99;
    bench::Figures::printComparison (state, "A full panel refresh from the edit buffer",
                                     "median " + juce::String (spread.median, 1) + " us, p99 " + juce::String (spread.p99, 1) + " us",
                                     "the link's 40 ms timer tick (40000 us)");
}

// A panel knob moved on the message thread until its NRPN's last byte reaches the output,
// the MIDI thread idle in its wait beforehand: it is woken, not polled.
void panelKnobToOutput (benchmark::State& state)
{
    bench::LinkBench bench;
    // The receiver writes these on the sending thread and this thread reads them, hence atomic.
    std::atomic<int> arrivals { 0 };
    std::atomic<juce::int64> lastArrivalNs { 0 };

    bench.setReceiver ([&] (const juce::uint8* bytes, int numBytes)
    {
        // Only a three-byte control change on any channel with controller 38, the last of the
        // NRPN's messages, counts as the knob's arrival.
        if (numBytes == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 38)
        {
            lastArrivalNs = nowNs();
            ++arrivals;
        }
    });

    auto editor = openEditor (bench.getProcessor());
    auto* tab = editTabOf (*editor);
    auto* knob = tab != nullptr ? tab->findControl (24)->getMainSlider() : nullptr;

    if (knob == nullptr)
    {
        state.SkipWithError ("no Edit tab");
        return;
    }

    std::vector<double> latenciesUs;
    int step = 0;

    for (auto _ : state)
    {
        // Time for the MIDI thread to finish its pass and go back to its wait.
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
        // Arrivals are counted before the move, so only a later one ends the wait.
        const auto seen = arrivals.load();
        const auto start = nowNs();
        // Alternating between 1000 and 2000 makes every step a change of value; the synchronous
        // notification runs the knob's listeners within this call.
        knob->setValue ((step++ % 2) == 0 ? 1000.0 : 2000.0, juce::sendNotificationSync);

        const auto deadline = Clock::now() + std::chrono::seconds (5);

        // Spins without sleeping, for up to 5 s of real time.
        while (arrivals.load() <= seen && Clock::now() < deadline)
        {
        }

        if (arrivals.load() <= seen)
        {
            state.SkipWithError ("the knob's NRPN never reached the output");
            break;
        }

        // Runs from just before setValue to the latest arrival's timestamp, which is taken on the
        // sending thread.
        const auto seconds = (double) (lastArrivalNs.load() - start) * 1.0e-9;
        state.SetIterationTime (seconds);
        latenciesUs.push_back (seconds * 1.0e6);
    }

    const auto spread = bench::Figures::spreadOf (latenciesUs);
    state.counters["median_us"] = spread.median;
    state.counters["p99_us"] = spread.p99;
    state.counters["max_us"] = spread.maximum;
    bench::Figures::printComparison (state, "A panel knob moved to its NRPN bytes at the output",
                                     "median " + juce::String (spread.median, 1) + " us, 99th percentile "
                                         + juce::String (spread.p99, 1) + " us, maximum " + juce::String (spread.maximum, 1) + " us",
                                     "the timer's 40 ms tick (40000 us)");
}
} // namespace
} // namespace kelpo

// With manual time, only the intervals passed to SetIterationTime count, over a fixed number of
// iterations.
BENCHMARK (kelpo::panelRefreshFromTheEditBuffer)->UseManualTime()->Iterations (500)->Unit (benchmark::kMicrosecond);
BENCHMARK (kelpo::panelKnobToOutput)->UseManualTime()->Iterations (200)->Unit (benchmark::kMicrosecond);
