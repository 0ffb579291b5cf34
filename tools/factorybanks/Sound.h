#pragma once

#include "core/PatchLayout.h"

#include <array>

namespace kelpo::FactoryBankGenerator
{
// A patch's sound as the values to store: control values, and envelope times as the
// record holds them.

struct Envelope
{
    int delay = 0;
    int attack = PatchLayout::longestEnvelopeTime;
    int decay = PatchLayout::longestEnvelopeTime;
    int sustain = 0;
    int release = PatchLayout::longestEnvelopeTime;
};

struct Oscillator
{
    int level = 0;
    int pitch = PatchLayout::pitchResetBaseValue;
    int triangle = 0, sawtooth = 0, pulse = 0, sub = 0;
    int pulseWidth = 0, pulseSweep = 0, pulseSweepRate = 0;
};

struct Sound
{
    std::array<Oscillator, 3> oscillators;
    int phaseModulation = 0;
    int noise = 0;
    int mix = 0;
    int cutoff = 0, resonance = 0, filterDepth = 0, filterOutput = 0;
    Envelope filterEnvelope;
    int highPass = 0;
    Envelope amp;
    int ampDepth = 0;
    int vibrato = 0, vibratoRate = 0;
    int velocity = 0;
    int pitchSweepDepth = 0;
    Envelope pitchEnvelope;
};
} // namespace kelpo::FactoryBankGenerator
