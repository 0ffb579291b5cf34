#include <benchmark/benchmark.h>

#include "link/PacedMidiSender.h"

namespace
{
constexpr int bulkDumpPackets = 49153;
constexpr int packetSize = 64;

/** A clock standing at 0 that only an event ends a wait on. */
struct StillClock final : kelpo::LinkClock
{
    juce::uint32 getMillisecondCounter() override { return 0; }
    juce::uint32 getApproximateMillisecondCounter() override { return 0; }
    void waitUntil (juce::WaitableEvent& event, juce::uint32) override { event.wait(); }
};

struct NullPort final : kelpo::MidiOutputPort
{
    bool sendNow (const juce::uint8*, int) override { return true; }
};

/** A bulk dump's packets, each at its byte offset. Built once: MidiBuffer inserts
    linearly, so this alone takes longer than scheduling it. */
const juce::MidiBuffer& bulkDump()
{
    static const juce::MidiBuffer dump = []
    {
        juce::MidiBuffer buffer;
        juce::uint8 packet[packetSize] {};
        packet[0] = 0xF0;
        packet[packetSize - 1] = 0xF7;

        for (int i = 0; i < bulkDumpPackets; ++i)
        {
            packet[1] = (juce::uint8) (i & 0x7F);
            buffer.addEvent (packet, packetSize, i * packetSize);
        }

        return buffer;
    }();

    return dump;
}

// Queueing a whole dump that is not yet due (it starts an hour from now).
void scheduleBulkDump (benchmark::State& state)
{
    StillClock clock;
    NullPort port;
    kelpo::PacedMidiSender sender (port, clock);
    const auto& dump = bulkDump();

    for (auto _ : state)
    {
        sender.schedule (dump, 3600000, 33275);

        state.PauseTiming();
        sender.clear();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * bulkDumpPackets);
}

// Queueing a whole dump that is overdue and waiting until the sender has handed all of it on.
void sendOverdueBulkDump (benchmark::State& state)
{
    StillClock clock;
    NullPort port;
    kelpo::PacedMidiSender sender (port, clock);
    const auto& dump = bulkDump();

    for (auto _ : state)
    {
        sender.schedule (dump, (juce::uint32) -3600000, 33275);

        if (! sender.waitUntilSentUpTo (0, 60000))
            state.SkipWithError ("the sender did not finish");
    }

    state.SetItemsProcessed (state.iterations() * bulkDumpPackets);
}
} // namespace

BENCHMARK (scheduleBulkDump)->Unit (benchmark::kMillisecond);
BENCHMARK (sendOverdueBulkDump)->Unit (benchmark::kMillisecond);
