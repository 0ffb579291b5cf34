#pragma once

#include <juce_core/juce_core.h>

namespace kelpo::FactoryBankGenerator
{
/** splitmix32, seeded through its own mixer so that neighbouring seeds give unrelated
    streams. Integer arithmetic only, so the stream is the same on every machine.
*/
class SplitMix32
{
public:
    explicit SplitMix32 (juce::uint32 seed) noexcept;

    /** A value in low..high, both included. */
    int between (int low, int high) noexcept;

private:
    static juce::uint32 mix (juce::uint32 z) noexcept;
    juce::uint32 next() noexcept;

    juce::uint32 state;
};
} // namespace kelpo::FactoryBankGenerator
