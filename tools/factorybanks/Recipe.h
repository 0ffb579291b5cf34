#pragma once

namespace kelpo::FactoryBankGenerator
{
// The plain rows the sound table is written in. Times are milliseconds, rates
// millihertz, depths cents and levels percent, as the value display shows them;
// ControlValues turns them into control values.

struct Range
{
    int low, high;
};

struct EnvelopeRecipe
{
    Range attackMs, decayMs, sustainPercent, releaseMs;
};

enum Wave { triangle = 1, sawtooth = 2, pulse = 4, sub = 8 };   // sub: OSC2 only

struct Voice
{
    int waves = 0;       // 0: the oscillator is silent
    int semitones = 0;   // from the played note
};

/** What sets one use of a style apart from its other uses, each an audible step.
    Flags: a use may combine them, and no two uses of a style have the same set. */
enum Tweak
{
    plain     = 0,
    brighter  = 1 << 0,   // cutoff an octave up
    darker    = 1 << 1,   // cutoff an octave down
    slower    = 1 << 2,   // amp and filter attacks three times as long
    snappier  = 1 << 3,   // decays and releases 2.5 times as short, sustain at 60 %
    longer    = 1 << 4,   // decays and releases 2.5 times as long
    wider     = 1 << 5,   // OSC2 and OSC3 10 cents further apart from OSC1
    vibrato   = 1 << 6,   // 20 cents more vibrato
    resonant  = 1 << 7    // a quarter more resonance
};

struct Use
{
    const char* name;
    int tweaks;
};

enum class PitchSweep { none, drop, rise };
} // namespace kelpo::FactoryBankGenerator
