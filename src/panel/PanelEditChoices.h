#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace kelpo
{
/** Which global LFO and which envelope the shared controls of the Edit tab edit, and the
    envelope mode flags their repeat and restart toggles send as one byte. */
struct PanelEditChoices
{
    static constexpr int numEnvelopes = 5;          // EG1..EG4, then the active module's own
    static constexpr int moduleEnvelopeIndex = 4;

    juce::uint8 lfoChoice = 0;                      // 0..3 = LFO1..LFO4; above 3 only from a foreign patch
    juce::uint8 egChoice = 255;                     // 0..3 = EG1..EG4, above 3 = the active module's envelope
    std::array<juce::uint8, numEnvelopes> egModeFlags {};   // bit 0 restart, bit 1 repeat

    bool editsGlobalLfo() const noexcept            { return lfoChoice <= 3; }
    bool editsGlobalEnvelope() const noexcept       { return egChoice <= 3; }
    int envelopeIndex() const noexcept              { return editsGlobalEnvelope() ? egChoice : moduleEnvelopeIndex; }

    bool operator== (const PanelEditChoices& other) const noexcept
    {
        return lfoChoice == other.lfoChoice && egChoice == other.egChoice && egModeFlags == other.egModeFlags;
    }
};
} // namespace kelpo
