#pragma once

#include "Recipe.h"

#include <array>
#include <optional>

namespace kelpo::FactoryBankGenerator
{
/** One sound of a category: its oscillators and what it adds to the category's ranges,
    with the names (and tweaks) of its uses, taken in order through the four banks. */
struct Style
{
    Style (std::array<Use, 4> usesInOrder, Voice firstOscillator, Voice secondOscillator, Voice thirdOscillator)
        : uses (usesInOrder), osc1 (firstOscillator), osc2 (secondOscillator), osc3 (thirdOscillator)
    {
    }

    std::array<Use, 4> uses;
    Voice osc1, osc2, osc3;
    int noisePercent = 0;
    int cutoffShift = 0;       // control values, 333 an octave
    int resonanceBoost = 0;    // control values
    int phaseModulationPercent = 0;   // OSC2 phase-modulated by OSC1
    int highPass = 0;          // HPF frequency control value, 0: open
    int vibratoCents = 0;      // on top of the category's
    PitchSweep sweep = PitchSweep::none;
    int sweepDepth = 0;        // master pitch EG depth control value
    Range sweepMs { 0, 0 };    // how long the drop falls or the rise climbs
    std::optional<EnvelopeRecipe> amp, filter;   // in place of the category's

    Style withNoise (int percent) const             { auto s = *this; s.noisePercent = percent; return s; }
    Style withCutoff (int shift) const              { auto s = *this; s.cutoffShift = shift; return s; }
    Style withResonance (int boost) const           { auto s = *this; s.resonanceBoost = boost; return s; }
    Style withPhaseModulation (int percent) const   { auto s = *this; s.phaseModulationPercent = percent; return s; }
    Style withHighPass (int frequency) const        { auto s = *this; s.highPass = frequency; return s; }
    Style withVibrato (int cents) const             { auto s = *this; s.vibratoCents = cents; return s; }
    Style withAmp (EnvelopeRecipe envelope) const    { auto s = *this; s.amp = envelope; return s; }
    Style withFilter (EnvelopeRecipe envelope) const { auto s = *this; s.filter = envelope; return s; }

    Style withPitchDrop (int depth, Range ms) const
    {
        auto s = *this;
        s.sweep = PitchSweep::drop;
        s.sweepDepth = depth;
        s.sweepMs = ms;
        return s;
    }

    Style withPitchRise (int depth, Range ms) const
    {
        auto s = *this;
        s.sweep = PitchSweep::rise;
        s.sweepDepth = depth;
        s.sweepMs = ms;
        return s;
    }
};
} // namespace kelpo::FactoryBankGenerator
