#include "FactoryBankGenerator.h"

#include "core/PatchLayout.h"
#include "core/Records.h"

#include <array>
#include <vector>

namespace kelpo::FactoryBankGenerator
{
namespace
{
// Everything below is integer arithmetic, and every draw from the random generator is
// its own statement: the order in which a compiler evaluates function arguments or the
// operands of + is not fixed, and the bytes must not depend on it.

constexpr int patchSize = Records::patch.size;
constexpr int fullLevel = 4095;
constexpr int unitsPerSemitone = 300;
constexpr int unitsPerCent = 3;

namespace Module
{
    constexpr int masterPitch = 1;
    constexpr int osc2PhaseModulation = 8;
    constexpr int noise = 22, mix = 23;
    constexpr int lpf1Frequency = 24, lpf1Resonance = 25, lpf1Output = 26;
    constexpr int hpfFrequency = 27, hpfOutput = 28;
    constexpr int lpf2Frequency = 31, lpf2Output = 33;
    constexpr int output = 35;
} // namespace Module

// Module numbers of one oscillator's parts; 0 where the oscillator has no such part.
struct OscillatorModules
{
    int level, pitch, triangle, sawtooth, pulse, pulseWidth, sub;
};

constexpr std::array<OscillatorModules, 3> oscillatorModules { {
    { 2,  3,  4,  5,  7,  6,  0 },    // OSC1: the pulse is its PWM wave
    { 9,  10, 11, 12, 13, 0,  14 },   // OSC2: the pulse is its square wave, and it has the sub
    { 16, 17, 18, 19, 21, 20, 0 },    // OSC3
} };

// NRPN parameter numbers of the fields written here.
namespace ModuleParameter
{
    constexpr int baseValue = 1, egDepth = 5;
    constexpr int egDelay = 10, egAttack = 11, egDecay = 12, egSustain = 13, egRelease = 14;
    constexpr int lfoFrequency = 25, lfoAmount = 26;
    constexpr int velocityAmount = 50;   // the velocity route; its destination stays 0, the base value
} // namespace ModuleParameter

namespace GlobalParameter
{
    // The first of four: LFO x and EG x are the parameter number + x.
    constexpr int lfoFrequency = 4;
    constexpr int egDelay = 12, egAttack = 20, egDecay = 28, egSustain = 36, egRelease = 44;
} // namespace GlobalParameter

//==============================================================================
struct Range
{
    int low, high;
};

/** splitmix32, seeded through its own mixer so that neighbouring seeds give unrelated streams. */
class Random
{
public:
    explicit Random (juce::uint32 seed) noexcept : state (mix (seed ^ 0x4B656C70u)) {}

    int between (Range range) noexcept
    {
        const auto span = (juce::uint32) (range.high - range.low) + 1u;
        return range.low + (int) (next() % span);
    }

private:
    static juce::uint32 mix (juce::uint32 z) noexcept
    {
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }

    juce::uint32 next() noexcept
    {
        state += 0x9E3779B9u;
        return mix (state);
    }

    juce::uint32 state;
};

//==============================================================================
// The sound table. Envelope speeds are the synthesizer's 0..4095 control values:
// 4095 gives the shortest time, 0 the longest.

enum Wave { triangle = 1, sawtooth = 2, pulse = 4, sub = 8 };   // sub: OSC2 only

struct Voice
{
    int waves = 0;       // 0: the oscillator is silent
    int semitones = 0;   // from the played note
};

enum class PitchSweep { none, drop, rise };

struct Style
{
    std::array<const char*, 4> names;   // one for each use of the style, in order
    Voice osc1, osc2, osc3;
    int noise = 0;
    int cutoffShift = 0;
    int resonanceBoost = 0;
    int phaseModulation = 0;   // OSC2 phase-modulated by OSC1
    int highPass = 0;
    int vibratoBoost = 0;
    PitchSweep sweep = PitchSweep::none;
    int sweepDepth = 0;

    Style withNoise (int level) const            { auto s = *this; s.noise = level; return s; }
    Style withCutoff (int shift) const           { auto s = *this; s.cutoffShift = shift; return s; }
    Style withResonance (int boost) const        { auto s = *this; s.resonanceBoost = boost; return s; }
    Style withPhaseModulation (int depth) const  { auto s = *this; s.phaseModulation = depth; return s; }
    Style withHighPass (int frequency) const     { auto s = *this; s.highPass = frequency; return s; }
    Style withVibrato (int boost) const          { auto s = *this; s.vibratoBoost = boost; return s; }
    Style withPitchDrop (int depth) const        { auto s = *this; s.sweep = PitchSweep::drop; s.sweepDepth = depth; return s; }
    Style withPitchRise (int depth) const        { auto s = *this; s.sweep = PitchSweep::rise; s.sweepDepth = depth; return s; }
};

struct EnvelopeShape
{
    Range attack, decay, sustain, release;
};

struct CategorySound
{
    Category category;
    const char* name;
    EnvelopeShape amp;
    EnvelopeShape filter;      // LPF1's own envelope
    Range cutoff, resonance, filterDepth;
    Range detuneCents;         // OSC2 up, OSC3 down
    Range vibrato;             // master pitch LFO amount
    Range pulseSweep;          // LFO amount on the width of the pulse waves
    Range velocity;            // velocity to the output level
    std::vector<Style> styles;
};

const std::vector<CategorySound>& categorySounds()
{
    static const std::vector<CategorySound> sounds {
        { Category::bass, "bass",
          { { 3900, 4095 }, { 2300, 2900 }, { 2400, 3600 }, { 3000, 3400 } },
          { { 3900, 4095 }, { 2400, 3000 }, { 400, 1400 },  { 3000, 3400 } },
          { 700, 1500 }, { 300, 1400 }, { 1200, 2400 },
          { 2, 6 }, { 0, 0 }, { 300, 900 }, { 600, 1400 },
          { Style { { "Deep Sub Bass", "Sub Floor", "Low Sine Bass", "Sub Rumble" }, { triangle, -12 }, { triangle | sub, -12 }, {} }.withCutoff (-200),
            Style { { "Fat Saw Bass", "Saw Bass", "Thick Saw Bass", "Dirty Saw Bass" }, { sawtooth, 0 }, { sawtooth | sub, 0 }, {} },
            Style { { "Acid Bass", "Acid Squelch", "Rubber Acid", "Acid Line Bass" }, { sawtooth, 0 }, {}, {} }.withCutoff (-300).withResonance (1600),
            Style { { "Pulse Bass", "Hollow Bass", "PWM Bass", "Square Bass" }, { pulse, 0 }, { sub, 0 }, {} },
            Style { { "Punch Bass", "Funk Bass", "Slap Synth Bass", "Bounce Bass" }, { sawtooth | pulse, 0 }, { pulse, -12 }, {} }.withCutoff (300),
            Style { { "FM Bass", "Wood Bass", "Knock Bass", "Glass Bass" }, { triangle, 12 }, { triangle, 0 }, {} }.withPhaseModulation (1800) } },

        { Category::lead, "lead",
          { { 3600, 4095 }, { 2200, 2700 }, { 3000, 4000 }, { 2700, 3100 } },
          { { 3400, 4000 }, { 2200, 2800 }, { 1600, 2800 }, { 2700, 3100 } },
          { 1600, 2600 }, { 400, 1600 }, { 800, 1800 },
          { 4, 12 }, { 30, 90 }, { 200, 700 }, { 300, 900 },
          { Style { { "Saw Lead", "Bright Saw Lead", "Solo Saw", "Hard Saw Lead" }, { sawtooth, 0 }, { sawtooth, 0 }, {} }.withCutoff (400),
            Style { { "Square Lead", "Hollow Lead", "Chip Lead", "Reed Lead" }, { pulse, 0 }, { pulse, 0 }, {} },
            Style { { "Scream Lead", "Buzz Lead", "Edge Lead", "Razor Lead" }, { sawtooth, 12 }, { sawtooth, 0 }, {} }.withPhaseModulation (2200).withResonance (600),
            Style { { "Soft Lead", "Flute Lead", "Whistle Lead", "Ocarina Lead" }, { triangle, 0 }, {}, {} }.withNoise (500).withCutoff (-400),
            Style { { "Fifth Lead", "Power Lead", "Fifths Solo", "Quint Lead" }, { sawtooth, 0 }, { sawtooth, 7 }, {} },
            Style { { "Octave Lead", "Mono Lead", "Fat Mono Lead", "Wide Lead" }, { sawtooth, 0 }, { pulse | sub, 0 }, { sawtooth, 12 } } } },

        { Category::pad, "pad",
          { { 1800, 2300 }, { 1600, 2200 }, { 3000, 3800 }, { 1700, 2200 } },
          { { 1500, 2100 }, { 1400, 2000 }, { 1800, 3000 }, { 1700, 2200 } },
          { 1000, 2000 }, { 200, 1000 }, { 600, 1400 },
          { 8, 20 }, { 0, 20 }, { 900, 1800 }, { 0, 400 },
          { Style { { "Warm Pad", "Velvet Pad", "Analog Pad", "Soft Warm Pad" }, { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 0 } }.withCutoff (-200),
            Style { { "Glass Pad", "Crystal Pad", "Ice Pad", "Frost Pad" }, { triangle, 12 }, { triangle, 0 }, { triangle, 24 } }
                .withPhaseModulation (900).withHighPass (800).withCutoff (800),
            Style { { "Choir Pad", "Vox Pad", "Air Choir", "Ooh Pad" }, { triangle | pulse, 0 }, { triangle, 0 }, {} }.withNoise (300),
            Style { { "PWM Pad", "Pulse Pad", "Wide PWM Pad", "Moving Pad" }, { pulse, 0 }, {}, { pulse, 0 } },
            Style { { "Dark Pad", "Night Pad", "Deep Space Pad", "Shadow Pad" }, { sawtooth, -12 }, { triangle | sub, 0 }, {} }.withCutoff (-500),
            Style { { "Sweep Pad", "Slow Sweep Pad", "Filter Sweep Pad", "Rising Pad" }, { sawtooth, 0 }, { sawtooth, 0 }, {} }
                .withCutoff (-400).withResonance (1000),
            Style { { "Fifth Pad", "Open Fifths Pad", "Hollow Pad", "Airy Pad" }, { triangle | sawtooth, 0 }, { sawtooth, 7 }, { triangle, 12 } } } },

        { Category::keys, "keys",
          { { 3900, 4095 }, { 1900, 2400 }, { 800, 1800 }, { 2600, 3000 } },
          { { 3900, 4095 }, { 2000, 2500 }, { 600, 1600 }, { 2600, 3000 } },
          { 1400, 2400 }, { 100, 700 }, { 800, 1600 },
          { 2, 6 }, { 0, 0 }, { 200, 600 }, { 1400, 2400 },
          { Style { { "Electric Piano", "Tine Piano", "Soft E-Piano", "Suitcase Keys" }, { triangle, 12 }, { triangle, 0 }, {} }.withPhaseModulation (1200),
            Style { { "Synth Piano", "Poly Keys", "Bright Keys", "Stage Keys" }, { sawtooth, 0 }, { pulse, 0 }, {} }.withCutoff (200),
            Style { { "Funky Clav", "Clav", "Pulse Clav", "Wah Clav" }, { pulse, 0 }, {}, { sawtooth, 12 } }.withResonance (800).withHighPass (500),
            Style { { "Vibes", "Mallet Keys", "Soft Mallets", "Wood Keys" }, { triangle, 24 }, { triangle, 0 }, {} }.withPhaseModulation (600).withVibrato (40) } },

        { Category::pluck, "pluck",
          { { 4000, 4095 }, { 2500, 3000 }, { 0, 0 },   { 2600, 3000 } },
          { { 4000, 4095 }, { 2700, 3200 }, { 0, 400 }, { 2700, 3100 } },
          { 900, 1800 }, { 500, 1600 }, { 1600, 2600 },
          { 3, 10 }, { 0, 0 }, { 0, 0 }, { 1000, 2000 },
          { Style { { "Synth Pluck", "Tight Pluck", "Snap Pluck", "Pluck" }, { sawtooth, 0 }, { sawtooth, 0 }, {} },
            Style { { "Harp Pluck", "Soft Harp", "Lyre", "Concert Harp" }, { triangle, 0 }, { triangle, 12 }, {} }.withCutoff (300),
            Style { { "Guitar Pluck", "Nylon Pluck", "Picked Synth", "Muted Guitar" }, { sawtooth | pulse, 0 }, { triangle, -12 }, {} },
            Style { { "Koto", "Zither", "Dulcimer", "Sitar Pluck" }, { sawtooth, 0 }, { triangle, 12 }, {} }.withPhaseModulation (1400).withResonance (600),
            Style { { "Arp Pluck", "Sequence Pluck", "Bubble Pluck", "Blip Pluck" }, { pulse, 0 }, {}, {} }.withResonance (1200) } },

        { Category::brass, "brass",
          { { 3000, 3400 }, { 2300, 2700 }, { 2800, 3600 }, { 2700, 3100 } },
          { { 2900, 3300 }, { 2300, 2700 }, { 1400, 2400 }, { 2700, 3100 } },
          { 1100, 1900 }, { 200, 900 }, { 1400, 2400 },
          { 4, 10 }, { 10, 40 }, { 0, 0 }, { 800, 1600 },
          { Style { { "Brass Stab", "Short Stab", "Hit Brass", "Stab Section" }, { sawtooth, 0 }, { sawtooth, 0 }, {} }.withCutoff (200),
            Style { { "Synth Brass", "Warm Brass", "Soft Brass", "Analog Brass" }, { sawtooth, 0 }, { sawtooth, 0 }, { pulse, -12 } }.withCutoff (-200),
            Style { { "Horn Section", "Big Horns", "Fanfare", "Brass Section" }, { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 12 } },
            Style { { "Trumpet Lead", "Solo Trumpet", "Bright Brass", "Muted Trumpet" }, { sawtooth | pulse, 0 }, {}, {} }.withCutoff (400),
            Style { { "Low Brass", "Trombone", "Baritone Brass", "Dark Brass" }, { sawtooth, -12 }, { sawtooth | sub, 0 }, {} }.withCutoff (-400) } },

        { Category::strings, "strings",
          { { 2500, 2900 }, { 2000, 2400 }, { 3400, 4000 }, { 2300, 2700 } },
          { { 2500, 2900 }, { 2000, 2400 }, { 2400, 3400 }, { 2300, 2700 } },
          { 1500, 2500 }, { 100, 600 }, { 300, 900 },
          { 6, 16 }, { 20, 60 }, { 600, 1400 }, { 200, 700 },
          { Style { { "String Ensemble", "Full Strings", "Orchestra", "Chamber Strings" }, { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 0 } },
            Style { { "Slow Strings", "Soft Strings", "Lush Strings", "Silk Strings" }, { sawtooth, 0 }, { sawtooth, 0 }, {} }.withCutoff (-300),
            Style { { "Cello Section", "Low Strings", "Cellos", "Viola Section" }, { sawtooth, -12 }, { sawtooth, 0 }, {} },
            Style { { "Bright Strings", "High Strings", "Violins", "Shimmer Strings" }, { sawtooth, 0 }, { sawtooth, 12 }, {} }.withHighPass (600).withCutoff (500),
            Style { { "Synth Strings", "Vintage Strings", "Poly Strings", "Machine Strings" }, { pulse, 0 }, { sawtooth, 0 }, {} } } },

        { Category::organ, "organ",
          { { 4000, 4095 }, { 2000, 2400 }, { 4095, 4095 }, { 3300, 3700 } },
          { { 4000, 4095 }, { 2000, 2400 }, { 4095, 4095 }, { 3300, 3700 } },
          { 2600, 3600 }, { 0, 300 }, { 0, 0 },
          { 0, 2 }, { 0, 30 }, { 0, 0 }, { 0, 0 },
          // Drawbar-like stacks: the octave and the twelfth above.
          { Style { { "Drawbar Organ", "Full Drawbars", "Jazz Organ", "Gospel Organ" }, { triangle, 0 }, { triangle, 12 }, { triangle, 19 } },
            Style { { "Church Organ", "Pipe Organ", "Cathedral Organ", "Chapel Organ" }, { triangle | sawtooth, -12 }, { triangle | sub, 0 }, { triangle, 12 } },
            Style { { "Reed Organ", "Harmonium", "Pump Organ", "Accordion" }, { pulse, 0 }, { sawtooth, 12 }, {} }.withVibrato (30),
            Style { { "Rock Organ", "Perc Organ", "Click Organ", "Overdrive Organ" }, { triangle | sawtooth, 0 }, { pulse, 12 }, { triangle, 24 } }.withCutoff (300),
            Style { { "Combo Organ", "Sixties Combo", "Square Organ", "Pulse Organ" }, { pulse, 0 }, { pulse, 12 }, {} } } },

        { Category::bell, "bell",
          { { 4000, 4095 }, { 1400, 1900 }, { 0, 0 },    { 1600, 2000 } },
          { { 4000, 4095 }, { 1600, 2100 }, { 600, 1600 }, { 1600, 2000 } },
          { 2400, 3400 }, { 0, 500 }, { 400, 1000 },
          { 1, 4 }, { 0, 0 }, { 0, 0 }, { 800, 1600 },
          // The modulator a twelfth, two octaves or an inharmonic interval above: bell partials.
          { Style { { "Tubular Bell", "Church Bell", "Big Bell", "Gong Bell" }, { triangle, 19 }, { triangle, 0 }, { triangle, -12 } }.withPhaseModulation (2400),
            Style { { "Glass Bell", "Music Box", "Celesta", "Chime" }, { triangle, 24 }, { triangle, 12 }, {} }.withPhaseModulation (1400).withHighPass (700),
            Style { { "FM Bell", "Metal Bell", "Bright Bell", "Toy Bell" }, { triangle, 27 }, { triangle, 0 }, {} }.withPhaseModulation (3000) } },

        { Category::drum, "drum",
          { { 4095, 4095 }, { 2900, 3500 }, { 0, 0 }, { 3000, 3500 } },
          { { 4095, 4095 }, { 2900, 3400 }, { 0, 0 }, { 3000, 3500 } },
          { 1800, 3000 }, { 0, 800 }, { 600, 1600 },
          { 0, 0 }, { 0, 0 }, { 0, 0 }, { 1600, 2600 },
          { Style { { "Analog Kick", "Deep Kick", "Punch Kick", "Boom Kick" }, { triangle, -24 }, {}, {} }.withPitchDrop (2600).withCutoff (-800),
            Style { { "Synth Snare", "Noise Snare", "Tight Snare", "Crack Snare" }, { triangle, 0 }, {}, {} }.withNoise (3400).withPitchDrop (900),
            Style { { "Closed Hat", "Tick Hat", "Noise Hat", "Metal Hat" }, {}, {}, {} }.withNoise (3800).withHighPass (3200).withCutoff (1000),
            Style { { "Synth Tom", "Electro Tom", "Disco Tom", "Deep Tom" }, { triangle, -12 }, {}, {} }.withPitchDrop (1600),
            Style { { "Hand Clap", "Snap Clap", "Synth Clap", "Tight Clap" }, {}, {}, {} }.withNoise (3600).withHighPass (1400),
            Style { { "Zap Perc", "Blip Perc", "Rim Shot", "Laser Zap" }, { pulse, 12 }, {}, {} }.withPitchDrop (3400).withResonance (1000) } },

        { Category::effect, "effect",
          { { 1500, 2500 }, { 1500, 2000 }, { 2500, 4095 }, { 1500, 2000 } },
          { { 1300, 1900 }, { 1400, 1900 }, { 1000, 3000 }, { 1500, 2000 } },
          { 700, 1900 }, { 1400, 2800 }, { 1200, 2400 },
          { 10, 30 }, { 0, 60 }, { 1200, 2400 }, { 0, 300 },
          { Style { { "Noise Sweep", "Wind", "Surf", "Storm" }, {}, {}, {} }.withNoise (3600).withResonance (600),
            Style { { "Riser", "Up Lifter", "Tension Riser", "Sky Riser" }, { sawtooth, 0 }, { sawtooth, 7 }, {} }.withNoise (1200).withPitchRise (2400),
            Style { { "Alien Talk", "Robot Voice", "Sci-Fi Beeps", "Space Wobble" }, { pulse, 12 }, { triangle, 0 }, {} }.withPhaseModulation (2600).withVibrato (900),
            Style { { "Space Drone", "Dark Drone", "Deep Drone", "Metal Drone" }, { sawtooth, -12 }, { sawtooth, 7 }, { triangle, 19 } }.withPhaseModulation (800) } },
    };

    return sounds;
}

const CategorySound& categorySound (Category category)
{
    for (const auto& sound : categorySounds())
        if (sound.category == category)
            return sound;

    jassertfalse;
    return categorySounds().front();
}

//==============================================================================
struct BankSection
{
    Category category;
    int numPatches;
};

// Bank 0 is the general bank a new instance shows as its programs: a few of everything.
const std::array<std::vector<BankSection>, numBanks>& bankSections()
{
    static const std::array<std::vector<BankSection>, numBanks> sections { {
        { { Category::bass, 6 }, { Category::lead, 6 }, { Category::pad, 6 }, { Category::keys, 5 },
          { Category::pluck, 5 }, { Category::brass, 4 }, { Category::strings, 4 }, { Category::organ, 4 },
          { Category::bell, 3 }, { Category::drum, 4 }, { Category::effect, 3 } },
        { { Category::bass, 18 }, { Category::lead, 18 }, { Category::brass, 14 } },
        { { Category::pad, 20 }, { Category::strings, 15 }, { Category::organ, 15 } },
        { { Category::keys, 10 }, { Category::pluck, 12 }, { Category::bell, 8 }, { Category::drum, 12 }, { Category::effect, 8 } },
    } };

    return sections;
}

struct PlannedPatch
{
    Category category;
    const Style* style;
    const char* name;
    juce::uint32 seed;
};

// A category's patches take its styles in turn, through all four banks, and each use of
// a style takes the style's next name.
std::vector<PlannedPatch> planPatches()
{
    std::vector<PlannedPatch> plan;
    std::array<int, numCategories> usesOfCategory {};

    for (const auto& sections : bankSections())
    {
        for (const auto& section : sections)
        {
            const auto& styles = categorySound (section.category).styles;
            auto& uses = usesOfCategory[(size_t) section.category];

            for (int i = 0; i < section.numPatches; ++i, ++uses)
            {
                const auto& style = styles[(size_t) uses % styles.size()];
                const auto nameIndex = (size_t) uses / styles.size();
                jassert (nameIndex < style.names.size());

                plan.push_back ({ section.category, &style, style.names[nameIndex % style.names.size()],
                                  (juce::uint32) plan.size() });
            }
        }
    }

    jassert ((int) plan.size() == numBanks * patchesPerBank);
    return plan;
}

const std::vector<PlannedPatch>& patchPlan()
{
    static const auto plan = planPatches();
    return plan;
}

//==============================================================================
// A patch's sound, as the values to store.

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

int timeFromSpeed (int speed) noexcept
{
    return PatchLayout::envelopeTimeFromValue (speed);
}

int limitLevel (int value) noexcept
{
    return juce::jlimit (0, fullLevel, value);
}

Envelope designEnvelope (const EnvelopeShape& shape, Random& random)
{
    Envelope envelope;
    envelope.attack = timeFromSpeed (random.between (shape.attack));
    envelope.decay = timeFromSpeed (random.between (shape.decay));
    envelope.sustain = random.between (shape.sustain);
    envelope.release = timeFromSpeed (random.between (shape.release));
    return envelope;
}

Oscillator designOscillator (const Voice& voice, bool isFirst, int detune, const CategorySound& category, Random& random)
{
    Oscillator oscillator;

    if (voice.waves == 0)
        return oscillator;

    constexpr Range waveLevel { 2800, fullLevel };

    oscillator.level = random.between (isFirst ? Range { 3400, fullLevel } : Range { 2600, 3600 });
    oscillator.pitch = PatchLayout::pitchResetBaseValue + voice.semitones * unitsPerSemitone + detune;

    if ((voice.waves & triangle) != 0)
        oscillator.triangle = random.between (waveLevel);

    if ((voice.waves & sawtooth) != 0)
        oscillator.sawtooth = random.between (waveLevel);

    if ((voice.waves & pulse) != 0)
    {
        oscillator.pulse = random.between (waveLevel);
        oscillator.pulseWidth = random.between ({ 1400, 2700 });
        oscillator.pulseSweep = random.between (category.pulseSweep);
        oscillator.pulseSweepRate = random.between ({ 900, 1700 });
    }

    if ((voice.waves & sub) != 0)
        oscillator.sub = random.between ({ 2400, 3600 });

    return oscillator;
}

Envelope designPitchEnvelope (PitchSweep sweep, const Envelope& amp, Random& random)
{
    Envelope envelope;

    if (sweep == PitchSweep::drop)
    {
        // From the swept pitch straight down to the note: the body of a drum.
        envelope.attack = timeFromSpeed (fullLevel);
        envelope.decay = timeFromSpeed (random.between ({ 3000, 3500 }));
        envelope.sustain = 0;
        envelope.release = envelope.decay;
    }
    else if (sweep == PitchSweep::rise)
    {
        // A slow climb that holds at the top.
        envelope.attack = timeFromSpeed (random.between ({ 1500, 1800 }));
        envelope.decay = envelope.attack;
        envelope.sustain = fullLevel;
        envelope.release = amp.release;
    }

    return envelope;
}

Sound designSound (const CategorySound& category, const Style& style, Random& random)
{
    Sound sound;

    const auto detune = random.between (category.detuneCents) * unitsPerCent;
    sound.oscillators[0] = designOscillator (style.osc1, true, 0, category, random);
    sound.oscillators[1] = designOscillator (style.osc2, false, detune, category, random);
    sound.oscillators[2] = designOscillator (style.osc3, false, -detune, category, random);

    if (style.phaseModulation > 0)
        sound.phaseModulation = limitLevel (style.phaseModulation + random.between ({ -300, 300 }));

    if (style.noise > 0)
        sound.noise = limitLevel (style.noise + random.between ({ -200, 200 }));

    sound.mix = random.between ({ 2800, 3600 });

    sound.cutoff = limitLevel (random.between (category.cutoff) + style.cutoffShift);
    sound.resonance = limitLevel (random.between (category.resonance) + style.resonanceBoost);
    sound.filterDepth = random.between (category.filterDepth);
    sound.filterEnvelope = designEnvelope (category.filter, random);
    sound.filterOutput = random.between ({ 3600, fullLevel });

    if (style.highPass > 0)
        sound.highPass = limitLevel (style.highPass + random.between ({ -150, 150 }));

    sound.amp = designEnvelope (category.amp, random);
    sound.ampDepth = random.between ({ 3600, fullLevel });

    const auto vibrato = random.between (category.vibrato);
    sound.vibrato = vibrato + style.vibratoBoost;
    sound.vibratoRate = random.between ({ 1900, 2500 });
    sound.velocity = random.between (category.velocity);

    if (style.sweep != PitchSweep::none)
    {
        sound.pitchSweepDepth = style.sweepDepth + random.between ({ -300, 300 });
        sound.pitchEnvelope = designPitchEnvelope (style.sweep, sound.amp, random);
    }

    return sound;
}

//==============================================================================
class PatchWriter
{
public:
    explicit PatchWriter (juce::uint8* recordToWrite) noexcept : record (recordToWrite) {}

    /** Every module block at the values a module reset gives it. */
    void resetModules() noexcept
    {
        int numFields = 0;
        const auto* fields = PatchLayout::getModuleFields (numFields);

        for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
        {
            auto* blockStart = record + PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * block;

            for (int i = 0; i < numFields; ++i)
                PatchLayout::writeField (blockStart + fields[i].offset, fields[i].type, fields[i].resetValue);
        }

        for (const auto& modules : oscillatorModules)
            setBase (modules.pitch, PatchLayout::pitchResetBaseValue);
    }

    void setModule (int module, int parameterNumber, int value) noexcept
    {
        const auto* field = PatchLayout::findModuleField (parameterNumber);
        jassert (field != nullptr && module > 0);
        jassert (isWithinRange (*field, module, value));
        PatchLayout::writeField (record + PatchLayout::moduleBlockOffset (module) + field->offset, field->type, value);
    }

    void setGlobal (int parameterNumber, int value) noexcept
    {
        const auto* field = PatchLayout::findGlobalField (parameterNumber);
        jassert (field != nullptr);
        jassert (value >= field->minimum && value <= field->maximum);
        PatchLayout::writeField (record + field->offset, field->type, value);
    }

    void setBase (int module, int value) noexcept
    {
        setModule (module, ModuleParameter::baseValue, value);
    }

    void setEnvelope (int module, const Envelope& envelope) noexcept
    {
        setModule (module, ModuleParameter::egDelay, envelope.delay);
        setModule (module, ModuleParameter::egAttack, envelope.attack);
        setModule (module, ModuleParameter::egDecay, envelope.decay);
        setModule (module, ModuleParameter::egSustain, envelope.sustain);
        setModule (module, ModuleParameter::egRelease, envelope.release);
    }

    void setLfo (int module, int frequency, int amount) noexcept
    {
        setModule (module, ModuleParameter::lfoFrequency, frequency);
        setModule (module, ModuleParameter::lfoAmount, amount);
    }

    void setName (const char* name)
    {
        jassert (juce::String (name).length() <= Records::nameLength);
        char name16[Records::nameLength];
        Records::nameToSixteenBytes (juce::String (name), name16);
        Records::setPatchName (name16, record);
    }

    void finish() noexcept
    {
        Records::renewHeader (record, Records::patch);
    }

private:
    static bool isWithinRange (const PatchLayout::Field& field, int module, int value) noexcept
    {
        if (field.parameterNumber == ModuleParameter::baseValue && PatchLayout::isPitchModule (module))
            return value >= 0 && value <= PatchLayout::maximumPitchBaseValue && value % 3 == 0;

        return value >= field.minimum && value <= field.maximum;
    }

    juce::uint8* record;
};

// Ready rates on the global LFOs and plain held envelopes on the global EGs, for a
// module switched over to one of them; the patches themselves use the modules' own.
void writeGlobals (PatchWriter& writer)
{
    constexpr std::array<int, PatchLayout::numGlobalLfos> lfoRates { 1200, 1800, 2400, 3000 };

    for (int x = 0; x < PatchLayout::numGlobalLfos; ++x)
        writer.setGlobal (GlobalParameter::lfoFrequency + x, lfoRates[(size_t) x]);

    for (int x = 0; x < PatchLayout::numGlobalEgs; ++x)
    {
        writer.setGlobal (GlobalParameter::egDelay + x, 0);
        writer.setGlobal (GlobalParameter::egAttack + x, timeFromSpeed (fullLevel));
        writer.setGlobal (GlobalParameter::egDecay + x, timeFromSpeed (2400));
        writer.setGlobal (GlobalParameter::egSustain + x, fullLevel);
        writer.setGlobal (GlobalParameter::egRelease + x, timeFromSpeed (3000));
    }
}

void writeOscillator (PatchWriter& writer, const Oscillator& oscillator, const OscillatorModules& modules)
{
    writer.setBase (modules.level, oscillator.level);
    writer.setBase (modules.pitch, oscillator.pitch);
    writer.setBase (modules.triangle, oscillator.triangle);
    writer.setBase (modules.sawtooth, oscillator.sawtooth);
    writer.setBase (modules.pulse, oscillator.pulse);

    if (modules.pulseWidth != 0)
    {
        writer.setBase (modules.pulseWidth, oscillator.pulseWidth);
        writer.setLfo (modules.pulseWidth, oscillator.pulseSweepRate, oscillator.pulseSweep);
    }

    jassert (modules.sub != 0 || oscillator.sub == 0);

    if (modules.sub != 0)
        writer.setBase (modules.sub, oscillator.sub);
}

void writeSound (PatchWriter& writer, const Sound& sound)
{
    for (size_t i = 0; i < oscillatorModules.size(); ++i)
        writeOscillator (writer, sound.oscillators[i], oscillatorModules[i]);

    writer.setBase (Module::osc2PhaseModulation, sound.phaseModulation);
    writer.setBase (Module::noise, sound.noise);
    writer.setBase (Module::mix, sound.mix);

    writer.setBase (Module::lpf1Frequency, sound.cutoff);
    writer.setModule (Module::lpf1Frequency, ModuleParameter::egDepth, sound.filterDepth);
    writer.setEnvelope (Module::lpf1Frequency, sound.filterEnvelope);
    writer.setBase (Module::lpf1Resonance, sound.resonance);
    writer.setBase (Module::lpf1Output, sound.filterOutput);

    // The high-pass and the second low-pass stay open unless the style thins the sound.
    writer.setBase (Module::hpfFrequency, sound.highPass);
    writer.setBase (Module::hpfOutput, fullLevel);
    writer.setBase (Module::lpf2Frequency, fullLevel);
    writer.setBase (Module::lpf2Output, fullLevel);

    // The output level rests at 0: its envelope is the amp envelope.
    writer.setModule (Module::output, ModuleParameter::egDepth, sound.ampDepth);
    writer.setEnvelope (Module::output, sound.amp);
    writer.setModule (Module::output, ModuleParameter::velocityAmount, sound.velocity);

    writer.setLfo (Module::masterPitch, sound.vibratoRate, sound.vibrato);
    writer.setModule (Module::masterPitch, ModuleParameter::egDepth, sound.pitchSweepDepth);
    writer.setEnvelope (Module::masterPitch, sound.pitchEnvelope);
}

void writePatch (const PlannedPatch& planned, juce::uint8* record)
{
    std::fill (record, record + patchSize, (juce::uint8) 0);

    Random random (planned.seed);
    const auto sound = designSound (categorySound (planned.category), *planned.style, random);

    PatchWriter writer (record);
    writer.resetModules();
    writeGlobals (writer);
    writeSound (writer, sound);
    writer.setName (planned.name);
    writer.finish();
}

bool isBankNumber (int bank) noexcept
{
    return juce::isPositiveAndBelow (bank, numBanks);
}
} // namespace

//==============================================================================
juce::MemoryBlock makeBank (int bank)
{
    if (! isBankNumber (bank))
        return {};

    juce::MemoryBlock block ((size_t) bankSize, true);
    auto* bytes = static_cast<juce::uint8*> (block.getData());

    for (int patch = 0; patch < patchesPerBank; ++patch)
        writePatch (patchPlan()[(size_t) (bank * patchesPerBank + patch)], bytes + patch * patchSize);

    return block;
}

Category getCategory (int bank, int patch)
{
    if (! isBankNumber (bank) || ! juce::isPositiveAndBelow (patch, patchesPerBank))
    {
        jassertfalse;
        return Category::bass;
    }

    return patchPlan()[(size_t) (bank * patchesPerBank + patch)].category;
}

const char* getCategoryName (Category category)
{
    for (const auto& sound : categorySounds())
        if (sound.category == category)
            return sound.name;

    return "";
}

juce::String getBankFileName (int bank)
{
    return "factoryBank" + juce::String (bank) + ".kpbank";
}

bool writeBanks (const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;

    for (int bank = 0; bank < numBanks; ++bank)
    {
        const auto block = makeBank (bank);

        if (! folder.getChildFile (getBankFileName (bank)).replaceWithData (block.getData(), block.getSize()))
            return false;
    }

    return true;
}
} // namespace kelpo::FactoryBankGenerator
