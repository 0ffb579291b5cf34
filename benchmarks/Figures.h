#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace kelpo::bench
{
/** Small helpers the benchmarks share: summaries of measured samples, and replies framed
    as the synthesizer sends them. */
namespace Figures
{
    struct Spread
    {
        double median = 0.0, p99 = 0.0, maximum = 0.0;
    };

    /** Median, 99th percentile (nearest rank) and maximum; zeros for no samples. */
    Spread spreadOf (std::vector<double> samples);

    /** The data followed by its checksum, lowest byte first. */
    std::vector<juce::uint8> withChecksum (std::vector<juce::uint8> data);

    /** Bytes that cover every value, the same for the same seed. */
    std::vector<juce::uint8> patternedBytes (size_t size, juce::uint32 seed);

    /** Keeps one line for the summary: "<what>: <figure> against <reference>". A benchmark
        that runs again (the library runs each until its timing settles) replaces its line.
        One that has failed (SkipWithError) gives no figure: its line says so. */
    void printComparison (const benchmark::State& state, const juce::String& what, const juce::String& figure,
                          const juce::String& reference);

    /** Prints the kept lines, in the order the benchmarks first gave them. */
    void printSummary();
} // namespace Figures
} // namespace kelpo::bench
