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

    for (int i = 0; i < 4; ++i)
        data.push_back ((juce::uint8) (crc >> (8 * i)));

    return data;
}

std::vector<std::vector<juce::uint8>> frameReply (int command, const std::vector<juce::uint8>& stream)
{
    const auto count = std::max ((size_t) 1, (stream.size() + 63) / 64);
    std::vector<std::vector<juce::uint8>> packets;
    packets.reserve (count);

    for (size_t p = 0; p < count; ++p)
    {
        const juce::uint8 marker = p + 1 == count ? 'I' : (p == 0 ? 'G' : 'H');
        std::vector<juce::uint8> packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, marker, 0, 0, 0 };
        const auto end = std::min (stream.size(), p * 64 + 64);

        for (auto group = p * 64; group < end; group += 7)
        {
            const auto groupEnd = std::min (group + 7, end);
            juce::uint8 msb = 0;

            for (auto j = group; j < groupEnd; ++j)
                msb |= (juce::uint8) ((stream[j] >> 7) << (6 - (j - group)));

            packet.push_back (msb);

            for (auto j = group; j < groupEnd; ++j)
                packet.push_back ((juce::uint8) (stream[j] & 0x7F));
        }

        packet.push_back (0xF7);
        packets.push_back (std::move (packet));
    }

    return packets;
}

std::vector<juce::uint8> patternedBytes (size_t size, juce::uint32 seed)
{
    std::vector<juce::uint8> bytes (size);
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
    static juce::StringArray keys;
    return keys;
}

juce::StringPairArray& summaryLines()
{
    static juce::StringPairArray lines;
    return lines;
}
} // namespace

void printComparison (const juce::String& what, const juce::String& figure, const juce::String& reference)
{
    summaryKeys().addIfNotAlreadyThere (what);
    summaryLines().set (what, figure + " against " + reference);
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
