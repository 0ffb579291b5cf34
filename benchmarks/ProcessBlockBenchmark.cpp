#include <benchmark/benchmark.h>

#include "core/KelpoEditPluginAudioProcessor.h"

#include <array>
#include <chrono>
#include <thread>

namespace kelpo
{
namespace
{
using Clock = std::chrono::steady_clock;

// Blocks timed together: the clock is read once per batch, not once per block (a block
// takes about as long as reading the clock). 16 blocks of 16 notes fit the DAW FIFO.
constexpr int blocksPerBatch = 16;

// The cost of one audio block: clearing the output and handing the host's MIDI on. The
// instance's own MIDI thread drains the FIFO, as in a host; between batches the benchmark
// waits for it to have done so, so no block finds the FIFO full.
void processBlock (benchmark::State& state)
{
    const auto numEvents = (int) state.range (0);
    KelpoEditPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> audio (2, 512);
    std::array<juce::MidiBuffer, blocksPerBatch> blocks;

    for (auto& block : blocks)
        block.ensureSize (2048);

    double seconds = 0.0;

    for (auto _ : state)
    {
        for (auto& block : blocks)
            for (int i = 0; i < numEvents; ++i)
                block.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), i);

        while (processor.dawMidiFifo.getNumReady() > 0)
            std::this_thread::yield();

        const auto start = Clock::now();

        for (auto& block : blocks)
            processor.processBlock (audio, block);

        const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        state.SetIterationTime (elapsed);
        seconds += elapsed;
    }

    state.SetItemsProcessed (state.iterations() * blocksPerBatch);
    state.counters["ns_per_block"] = seconds * 1.0e9 / (double) (state.iterations() * blocksPerBatch);
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::processBlock)->Arg (0)->Arg (1)->Arg (16)->UseManualTime();
