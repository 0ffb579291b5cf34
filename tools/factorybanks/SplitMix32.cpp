/*
 * The constructor mixes the seed with a fixed constant into the start state; each next adds a
 * fixed step and mixes it, and between folds the result into a range.
 */
#include "SplitMix32.h"

namespace kelpo::FactoryBankGenerator
{
SplitMix32::SplitMix32 (juce::uint32 seed) noexcept : state (mix (seed ^ 0x4B656C70u)) {}

int SplitMix32::between (int low, int high) noexcept
{
    jassert (low <= high);
    // Span is taken as uint32, so low -300 and high 300 give 601 without signed overflow.
    const auto span = (juce::uint32) (high - low) + 1u;
    return low + (int) (next() % span);
}

juce::uint32 SplitMix32::mix (juce::uint32 z) noexcept
{
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

juce::uint32 SplitMix32::next() noexcept
{
    state += 0x9E3779B9u;
    return mix (state);
}
} // namespace kelpo::FactoryBankGenerator
