#include <benchmark/benchmark.h>

#include "core/KelpoEditPluginAudioProcessor.h"

namespace
{
// The cost of one audio block: clearing the output and handing the host's MIDI on.
void processBlock (benchmark::State& state)
{
    const auto numEvents = (int) state.range (0);
    kelpo::KelpoEditPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer events;
    juce::uint8 drain[1024];

    for (auto _ : state)
    {
        state.PauseTiming();
        events.clear();

        for (int i = 0; i < numEvents; ++i)
            events.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), i);

        state.ResumeTiming();
        processor.processBlock (audio, events);

        state.PauseTiming();
        processor.dawMidiFifo.read (drain, 1);  // keep the FIFO from filling up
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (processBlock)->Arg (0)->Arg (1)->Arg (16);
