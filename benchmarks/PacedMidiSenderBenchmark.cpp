#include <benchmark/benchmark.h>

#include "Figures.h"

#include "link/LinkClock.h"
#include "link/PacedMidiSender.h"

#include <atomic>
#include <vector>

namespace kelpo
{
namespace
{
constexpr int bulkDumpPackets = 49153;
constexpr int packetSize = 64;

struct NullPort final : MidiOutputPort
{
    bool sendNow (const juce::uint8*, int) override { return true; }
};

/** Notes the time at which each message reaches it, on the sender's thread. */
struct TimingPort final : MidiOutputPort
{
    explicit TimingPort (size_t expected) { arrivals.reserve (expected); }

    bool sendNow (const juce::uint8*, int) override
    {
        arrivals.push_back (juce::Time::getMillisecondCounterHiRes());
        count.store ((int) arrivals.size());
        return true;
    }

    std::vector<double> arrivals;
    std::atomic<int> count { 0 };
};

juce::MidiBuffer packetsAtTheirOffsets (int numPackets)
{
    juce::MidiBuffer buffer;
    juce::uint8 packet[packetSize] {};
    packet[0] = 0xF0;
    packet[packetSize - 1] = 0xF7;

    for (int i = 0; i < numPackets; ++i)
    {
        packet[1] = (juce::uint8) (i & 0x7F);
        buffer.addEvent (packet, packetSize, i * packetSize);
    }

    return buffer;
}

/** A bulk dump's packets, each at its byte offset. Built once: MidiBuffer inserts
    linearly, so this alone takes longer than scheduling it. */
const juce::MidiBuffer& bulkDump()
{
    static const juce::MidiBuffer dump = packetsAtTheirOffsets (bulkDumpPackets);
    return dump;
}

// Queueing a whole dump that is not yet due (it starts an hour from now).
void scheduleBulkDump (benchmark::State& state)
{
    NullPort port;
    PacedMidiSender sender (port, LinkClock::getDefault());
    const auto& dump = bulkDump();

    for (auto _ : state)
    {
        sender.schedule (dump, juce::Time::getMillisecondCounter() + 3600000, 33275);

        state.PauseTiming();   // clearing takes as long as queueing; the pause costs far less
        sender.clear();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * bulkDumpPackets);
}

// Queueing a whole dump that is overdue and waiting until the sender has handed all of it on.
void sendOverdueBulkDump (benchmark::State& state)
{
    NullPort port;
    PacedMidiSender sender (port, LinkClock::getDefault());
    const auto& dump = bulkDump();

    for (auto _ : state)
    {
        const auto now = juce::Time::getMillisecondCounter();
        sender.schedule (dump, now - 3600000, 33275);

        if (! sender.waitUntilSentUpTo (now, 60000))
            state.SkipWithError ("the sender did not finish");
    }

    state.SetItemsProcessed (state.iterations() * bulkDumpPackets);
}

// How late each message of a paced transfer reaches the port at the fastest send rate:
// its arrival on the real clock against its due time.
void pacedDeliveryLateness (benchmark::State& state)
{
    constexpr double rate = 110000.0;
    constexpr int numPackets = 2000;   // 1.2 s at this rate
    const auto transfer = packetsAtTheirOffsets (numPackets);
    std::vector<double> lateness;

    for (auto _ : state)
    {
        TimingPort port ((size_t) numPackets);
        PacedMidiSender sender (port, LinkClock::getDefault());
        const auto start = juce::Time::getMillisecondCounter() + 20;
        sender.schedule (transfer, start, rate);

        if (! sender.waitUntilSentUpTo (start + (juce::uint32) (numPackets * packetSize * 1000.0 / rate) + 1, 60000))
            state.SkipWithError ("the sender did not finish");

        for (int i = 0; i < (int) port.arrivals.size(); ++i)
        {
            const auto due = (double) start + std::floor (1000.0 * i * packetSize / rate);
            lateness.push_back (port.arrivals[(size_t) i] - due);
        }
    }

    const auto spread = bench::Figures::spreadOf (lateness);
    state.counters["late_median_ms"] = spread.median;
    state.counters["late_p99_ms"] = spread.p99;
    state.counters["late_max_ms"] = spread.maximum;
    bench::Figures::printComparison (state, "Paced delivery at 110000 B/s, lateness on the real clock",
                                     "median " + juce::String (spread.median, 3) + " ms, 99th percentile "
                                         + juce::String (spread.p99, 3) + " ms, maximum " + juce::String (spread.maximum, 3) + " ms",
                                     "the due times (1 ms steps of the millisecond counter)");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::scheduleBulkDump)->Unit (benchmark::kMillisecond);
BENCHMARK (kelpo::sendOverdueBulkDump)->Unit (benchmark::kMillisecond);
BENCHMARK (kelpo::pacedDeliveryLateness)->Iterations (3)->Unit (benchmark::kMillisecond);
