/*
 * Implements the shared figures: percentile summaries of samples, checksummed and patterned test
 * bytes, and a summary held in two function-local statics that printComparison fills and
 * printSummary prints.
 */
#include "Figures.h"

#include "core/Crc32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelpo::bench::Figures
{
Spread spreadOf (std::vector<double> samples)
{
    Spread spread;

    if (samples.empty())
        return spread;

    std::sort (samples.begin(), samples.end());
    // Nearest rank: for 10 sorted samples the median is ceil(5)-1 = index 4, and the 99th
    // percentile is ceil(9.9)-1 = index 9, the maximum.
    const auto rank = [&] (double fraction)
    {
        const auto index = (size_t) std::ceil (fraction * (double) samples.size()) - 1;
        return samples[std::min (index, samples.size() - 1)];
    };

    spread.median = rank (0.5);
    spread.p99 = rank (0.99);
    spread.maximum = samples.back();
    return spread;
}

std::vector<juce::uint8> withChecksum (std::vector<juce::uint8> data)
{
    const auto crc = crc32OfWords (data.data(), (int) data.size());

    // Shift 0 takes the lowest byte and shift 24 the highest.
    for (int i = 0; i < 4; ++i)
        data.push_back ((juce::uint8) (crc >> (8 * i)));

    return data;
}

std::vector<juce::uint8> patternedBytes (size_t size, juce::uint32 seed)
{
    std::vector<juce::uint8> bytes (size);
    // The seed is scrambled once; each byte is then the top byte of a linear congruential step.
    auto x = seed * 2654435761u + 1u;

    for (auto& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = (juce::uint8) (x >> 24);
    }

    return bytes;
}

namespace
{
juce::StringArray& summaryKeys()
{
    // Function-local statics exist from first use, so benchmarks in any file can add to them.
    static juce::StringArray keys;
    return keys;
}

juce::StringPairArray& summaryLines()
{
    static juce::StringPairArray lines;
    return lines;
}
} // namespace

void printComparison (const benchmark::State& state, const juce::String& what, const juce::String& figure,
                      const juce::String& reference)
{
    summaryKeys().addIfNotAlreadyThere (what);
    // A failed run's line overwrites any earlier figure for the same benchmark.
    summaryLines().set (what, state.error_occurred() ? juce::String ("FAILED, no figure")
                                                     : figure + " against " + reference);
}

void printSummary()
{
    if (summaryKeys().isEmpty())
        return;

    std::printf ("\nEach figure against its reference:\n");

    for (const auto& key : summaryKeys())
        std::printf ("  %s: %s\n", key.toRawUTF8(), summaryLines()[key].toRawUTF8());

    std::fflush (stdout);
}
} // namespace kelpo::bench::Figures
