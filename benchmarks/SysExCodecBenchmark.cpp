#include <benchmark/benchmark.h>

#include "Figures.h"
#include "support/Kelpo6Codec.h"

#include "core/Crc32.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/MIDIProcessor.h"
#include "link/ReplyDecoder.h"
#include "link/SysExCodec.h"

#include <chrono>
#include <cstring>

namespace kelpo
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int bulkSize = 3145728;       // the synthesizer's whole memory
constexpr int transferSize = 393216;    // a restore sends it as eight transfers
constexpr int memcpyRounds = 20;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Seconds one memcpy of numBytes takes, the best of a few rounds, into a buffer already
    touched (as the encoder's and the decoder's are). */
double memcpySeconds (const juce::uint8* source, size_t numBytes)
{
    std::vector<juce::uint8> destination (numBytes, 1);
    double best = 1.0e9;

    for (int round = 0; round < memcpyRounds; ++round)
    {
        const auto start = Clock::now();
        std::memcpy (destination.data(), source, numBytes);
        benchmark::DoNotOptimize (destination.data());
        benchmark::ClobberMemory();
        best = std::min (best, secondsSince (start));
    }

    return best;
}

void reportAgainstMemcpy (benchmark::State& state, const char* what, double secondsPerRun, double memcpy)
{
    const auto mib = (double) bulkSize / (1024.0 * 1024.0);
    state.counters["MiB_per_s"] = mib / secondsPerRun;
    state.counters["memcpy_MiB_per_s"] = mib / memcpy;
    state.counters["x_memcpy_time"] = secondsPerRun / memcpy;
    bench::Figures::printComparison (state, what,
                                     juce::String (secondsPerRun * 1000.0, 2) + " ms per 3 MiB",
                                     "memcpy of the same bytes " + juce::String (memcpy * 1000.0, 3) + " ms ("
                                         + juce::String (secondsPerRun / memcpy, 1) + " times as long)");
}

// A bulk restore's encoding: the 3 MiB image as the eight transfers of packets it is sent as.
void encodeBulkImage (benchmark::State& state)
{
    const auto image = bench::Figures::patternedBytes (bulkSize, 1);
    std::vector<juce::uint8> packets ((size_t) SysExCodec::encodedSize (transferSize) * (bulkSize / transferSize));
    double total = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        size_t written = 0;

        for (int k = 0; k < bulkSize / transferSize; ++k)
            written += (size_t) SysExCodec::encodeSysEx (packets.data() + written, image.data() + k * transferSize,
                                                         transferSize, bulkWrite, 0, 96 * k, 96, 6, 1);

        benchmark::DoNotOptimize (written);
        benchmark::ClobberMemory();
        const auto elapsed = secondsSince (start);
        state.SetIterationTime (elapsed);
        total += elapsed;
    }

    state.SetBytesProcessed (state.iterations() * (juce::int64) bulkSize);
    reportAgainstMemcpy (state, "Encoding a 3 MiB bulk image into packets", total / (double) state.iterations(),
                         memcpySeconds (image.data(), image.size()));
}

// A bulk backup's reply as the link takes it in: every packet through the receive assembly,
// then unpacked and its checksum checked, as the MIDI thread does.
void decodeBulkReply (benchmark::State& state)
{
    KelpoEditPluginAudioProcessor processor;
    auto& link = *processor.midiProcessor;
    link.stopMidiThread();   // this thread is the assembly's only user from here on

    const auto stream = bench::Figures::withChecksum (bench::Figures::patternedBytes (bulkSize, 2));
    std::vector<juce::MidiMessage> packets;

    for (const auto& packet : test::kelpo6::frameReply (bulkData, stream))
        packets.emplace_back (packet.data(), (int) packet.size());

    double total = 0.0;
    bool allDecoded = true;

    for (auto _ : state)
    {
        const auto start = Clock::now();

        for (const auto& packet : packets)
            link.handleMidiMessage (packet, synth);

        auto& reply = link.getCompletedReply();
        const auto length = ReplyDecoder::unpack (reply.getRawDataPointer(), reply.size());
        const auto* bytes = reply.getRawDataPointer();
        const auto checked = length == ReplyDecoder::expectedLength (bulkData)
                          && Records::readLittleEndian32 (bytes + length - 4) == crc32OfWords (bytes, length - 4);
        const auto elapsed = secondsSince (start);

        // The reply leaves the queue, as the reply handler takes it: the next round's
        // packets make a new one.
        allDecoded = allDecoded && link.replyReady && checked;
        link.completedReplyTaken();
        state.SetIterationTime (elapsed);
        total += elapsed;
    }

    if (! allDecoded)
        state.SkipWithError ("a reply did not decode to the bytes sent");

    state.SetBytesProcessed (state.iterations() * (juce::int64) bulkSize);
    reportAgainstMemcpy (state, "Decoding a 3 MiB bulk reply from its packets", total / (double) state.iterations(),
                         memcpySeconds (stream.data(), (size_t) bulkSize));
}
} // namespace
} // namespace kelpo

BENCHMARK (kelpo::encodeBulkImage)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (kelpo::decodeBulkReply)->UseManualTime()->Unit (benchmark::kMillisecond);
