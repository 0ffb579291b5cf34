#include <benchmark/benchmark.h>

#include "Figures.h"
#include "support/Kelpo6Codec.h"
#include "LinkBench.h"

#include "core/KelpoPluginParameter.h"
#include "link/SysExCodec.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo
{
namespace
{
using Clock = std::chrono::steady_clock;

juce::int64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
}

/** The arrivals of NRPN value LSBs (controller 38, the last of the four) at the output. */
struct LsbWatch
{
    explicit LsbWatch (bench::LinkBench& bench)
    {
        bench.setReceiver ([this] (const juce::uint8* bytes, int numBytes)
        {
            if (numBytes == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 38)
            {
                lastArrivalNs = nowNs();
                ++arrivals;
            }
        });
    }

    /** Spins until the next arrival after `seen` (real time, generous deadline). */
    bool waitPast (int seen) const
    {
        const auto deadline = Clock::now() + std::chrono::seconds (5);

        while (arrivals.load() <= seen)
            if (Clock::now() > deadline)
                return false;

        return true;
    }

    std::atomic<int> arrivals { 0 };
    std::atomic<juce::int64> lastArrivalNs { 0 };
};

/** Gives the MIDI thread time to finish its pass and go back to its wait. */
void letTheMidiThreadIdle()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (3));
}

void reportLatency (benchmark::State& state, const char* what, const std::vector<double>& microseconds)
{
    const auto spread = bench::Figures::spreadOf (microseconds);
    state.counters["median_us"] = spread.median;
    state.counters["p99_us"] = spread.p99;
    state.counters["max_us"] = spread.maximum;
    bench::Figures::printComparison (state, what,
                                     "median " + juce::String (spread.median, 1) + " us, 99th percentile "
                                         + juce::String (spread.p99, 1) + " us, maximum " + juce::String (spread.maximum, 1) + " us",
                                     "the timer's 40 ms tick (40000 us)");
}

// A host automation change until its NRPN's last byte reaches the output, the MIDI thread
// idle in its wait beforehand.
void hostParameterToOutput (benchmark::State& state)
{
    bench::LinkBench bench;
    LsbWatch watch (bench);
    auto* parameter = bench.getProcessor().getParameters()[0];
    std::vector<double> latencies;
    int step = 0;

    for (auto _ : state)
    {
        letTheMidiThreadIdle();
        const auto seen = watch.arrivals.load();
        const auto start = nowNs();
        parameter->setValue ((step++ % 2) == 0 ? 0.25f : 0.75f);

        if (! watch.waitPast (seen))
        {
            state.SkipWithError ("the change never reached the output");
            break;
        }

        const auto seconds = (double) (watch.lastArrivalNs.load() - start) * 1.0e-9;
        state.SetIterationTime (seconds);
        latencies.push_back (seconds * 1.0e6);
    }

    reportLatency (state, "Host parameter change to bytes at the output", latencies);
}

// A panel edit (the editor's NRPN path) until its last byte reaches the output.
void editorNrpnToOutput (benchmark::State& state)
{
    bench::LinkBench bench;
    LsbWatch watch (bench);
    std::vector<double> latencies;
    int step = 0;

    for (auto _ : state)
    {
        letTheMidiThreadIdle();
        const auto seen = watch.arrivals.load();
        const juce::uint8 nrpn[4] { 2, 1, 72, (juce::uint8) (step++ % 2 == 0 ? 10 : 20) };
        const auto start = nowNs();
        bench.link().sendParameterChange (queueEditorNrpn, nrpn);

        if (! watch.waitPast (seen))
        {
            state.SkipWithError ("the edit never reached the output");
            break;
        }

        const auto seconds = (double) (watch.lastArrivalNs.load() - start) * 1.0e-9;
        state.SetIterationTime (seconds);
        latencies.push_back (seconds * 1.0e6);
    }

    reportLatency (state, "Editor NRPN to bytes at the output", latencies);
}

// A bulk restore at the fastest send rate: when its last packet reaches the output against
// the due time its schedule gives that packet.
void bulkRestoreWireTime (benchmark::State& state)
{
    constexpr int imageSize = 3145728;
    constexpr int transferSize = 393216;
    constexpr int transfers = imageSize / transferSize;
    constexpr juce::uint32 gap = 10000;   // byte times between two transfers

    bench::LinkBench bench (1);
    const auto rate = (double) bench.link().sendRate.load();
    const auto perTransfer = (double) SysExCodec::encodedSize (transferSize);
    const auto lastPacketSize = 15.0;   // the checksum's 4 bytes in the last packet of a transfer
    const auto lastOffset = transfers * perTransfer + (transfers - 1) * gap - lastPacketSize;
    // sendSysExData places each packet at its offset and also starts it at its offset.
    const auto scheduledMs = (double) MIDITransceiver::pacingLeadMs + 2.0 * 1000.0 * lastOffset / rate;
    const auto expectedPackets = transfers * (transferSize / SysExCodec::streamBytesPerPacket + 1);

    std::atomic<int> packets { 0 };
    std::atomic<juce::int64> lastNs { 0 };
    bench.setReceiver ([&] (const juce::uint8* bytes, int numBytes)
    {
        if (numBytes > 8 && bytes[0] == 0xF0 && bytes[7] == bulkWrite)
        {
            lastNs = nowNs();
            ++packets;
        }
    });

    const auto image = bench::Figures::patternedBytes (imageSize, 3);
    double lateMs = 0.0, wireMs = 0.0;

    for (auto _ : state)
    {
        packets = 0;
        const auto start = nowNs();

        if (! bench.link().postJob (sendBulk, image.data(), imageSize))
        {
            state.SkipWithError ("the restore was refused");
            break;
        }

        const auto deadline = Clock::now() + std::chrono::milliseconds ((juce::int64) scheduledMs + 60000);

        while (packets.load() < expectedPackets && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        if (packets.load() < expectedPackets)
        {
            state.SkipWithError ("the restore did not arrive in full");
            break;
        }

        wireMs = (double) (lastNs.load() - start) * 1.0e-6;
        lateMs = wireMs - scheduledMs;
        state.SetIterationTime (wireMs / 1000.0);
    }

    state.counters["wire_s"] = wireMs / 1000.0;
    state.counters["scheduled_s"] = scheduledMs / 1000.0;
    state.counters["late_ms"] = lateMs;
    state.counters["at_nominal_rate_s"] = lastOffset / rate;
    bench::Figures::printComparison (state, "Bulk restore at " + juce::String ((int) rate) + " B/s, last packet at the output",
                                     juce::String (wireMs / 1000.0, 3) + " s after the job was posted",
                                     "its scheduled due time " + juce::String (scheduledMs / 1000.0, 3) + " s (late by "
                                         + juce::String (lateMs, 1) + " ms; the bytes alone take "
                                         + juce::String (lastOffset / rate, 3) + " s at the nominal rate)");
}

/** An open editor on the librarian tab as the timer sees it: counts the bank records it is
    handed that equal the ones sent. */
struct BankCountingView final : LinkEditorView
{
    void updateControlsFromPatch() override {}
    void updatePatchList() override {}
    void showPortMessage (const juce::String&, int) override {}
    void showJobPending (bool) override {}
    void lightActivityLamp (Lamp) override {}
    void tickIndicators() override {}
    void updateValueDisplay() override {}

    void deliverReply (int kind, const juce::uint8* data, int numBytes) override
    {
        if (kind != patchBank)
            return;

        ++replies;
        lastDeliveryNs = nowNs();

        for (const auto& bank : banks)
            if ((int) bank.size() == numBytes)
                for (int r = 0; r < recordsPerBank; ++r)
                    if (std::memcmp (data + r * recordSize, bank.data() + r * recordSize, recordSize) == 0)
                        ++records;
    }

    static constexpr int recordSize = 4096;
    static constexpr int recordsPerBank = 50;
    std::vector<std::vector<juce::uint8>> banks;   // each with its checksum
    int replies = 0, records = 0;
    juce::int64 lastDeliveryNs = 0;
};

// Four 50-patch bank replies injected back to back into the input, until the timer has
// handed the decoded records to the open librarian tab. Argument 0: at full speed, as a
// synthesizer on a fast interface sends them. Argument 1, the reference: the sender held
// back whenever the link's input FIFO is half full, so that nothing can be lost there.
void fourBankRepliesToRecords (benchmark::State& state)
{
    constexpr int numBanks = 4;
    constexpr int packetsPerChunk = 64;   // about 5.5 KiB
    const auto heldBack = state.range (0) != 0;
    bench::LinkBench bench;
    BankCountingView view;
    std::vector<std::vector<juce::uint8>> packets;

    for (int b = 0; b < numBanks; ++b)
    {
        view.banks.push_back (bench::Figures::withChecksum (bench::Figures::patternedBytes (204800, 10 + (juce::uint32) b)));

        for (auto& packet : test::kelpo6::frameReply (patchBankData, view.banks.back()))
            packets.push_back (std::move (packet));
    }

    bench.link().setEditorView (&view);
    bench.link().setEditorState (true, 2);
    int records = 0, replies = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        view.replies = view.records = 0;
        const auto start = nowNs();

        for (size_t i = 0; i < packets.size(); ++i)
        {
            bench.ports.inject (bench.input, packets[i].data(), (int) packets[i].size());

            if (heldBack && i % packetsPerChunk == packetsPerChunk - 1)
            {
                bench.ports.waitUntilDelivered (10000);

                while (bench.link().synthInputFifo.getNumReady() > bench.link().synthInputFifo.getSize() / 2)
                    std::this_thread::yield();
            }
        }

        // Until everything is through or nothing more comes: the input may lose bytes.
        auto lastChange = Clock::now();
        int lastRecords = -1;

        while (view.replies < numBanks && Clock::now() - lastChange < std::chrono::seconds (2))
        {
            test::pumpMessagesUntil ([] { return false; }, 20);

            if (view.records != lastRecords || bench.link().synthInputFifo.getNumReady() > 0)
            {
                lastRecords = view.records;
                lastChange = Clock::now();
            }
        }

        bench.ports.waitUntilDelivered (10000);
        records = view.records;
        replies = view.replies;
        seconds = view.replies > 0 ? (double) (view.lastDeliveryNs - start) * 1.0e-9 : 0.0;
        state.SetIterationTime (juce::jmax (seconds, 1.0e-9));
    }

    bench.link().setEditorView (nullptr);
    bench.link().setEditorState (false, -1);

    const auto expected = numBanks * BankCountingView::recordsPerBank;
    state.counters["records_decoded"] = records;
    state.counters["records_expected"] = expected;
    state.counters["replies_decoded"] = replies;
    state.counters["last_reply_s"] = seconds;
    bench::Figures::printComparison (state, heldBack ? "Four 50-patch bank replies, the sender held back to what the input FIFO takes"
                                              : "Four 50-patch bank replies back to back at full speed",
                                     juce::String (records) + " records decoded (" + juce::String (replies) + " of "
                                         + juce::String (numBanks) + " replies, the last handed over after "
                                         + juce::String (seconds * 1000.0, 1) + " ms)",
                                     juce::String (expected) + " records sent");
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::hostParameterToOutput)->UseManualTime()->Iterations (500)->Unit (benchmark::kMicrosecond);
BENCHMARK (kelpo::editorNrpnToOutput)->UseManualTime()->Iterations (500)->Unit (benchmark::kMicrosecond);
BENCHMARK (kelpo::fourBankRepliesToRecords)->Arg (0)->Arg (1)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (kelpo::bulkRestoreWireTime)->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
