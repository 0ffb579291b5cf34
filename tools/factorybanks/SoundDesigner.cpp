/*
 * Turns a category recipe, a style and a use's tweak flags into a Sound by drawing every value
 * from one SplitMix32 seeded per call. designSound walks the sound in a fixed order (detune, the
 * three oscillators, phase modulation, noise, mix, filter and its envelope, amp envelope, vibrato,
 * velocity, pitch sweep), and each helper draws in its own fixed order, so a seed always yields
 * the same values. Tweaks only shift values already drawn and never decide whether a draw happens,
 * so the uses of one style stay aligned draw for draw.
 */
#include "SoundDesigner.h"

#include "ControlValues.h"
#include "SplitMix32.h"

namespace kelpo::FactoryBankGenerator
{
namespace
{
// Every draw from the random generator is its own statement: the order in which a
// compiler evaluates function arguments or the operands of + is not fixed, and the
// bytes must not depend on it.

constexpr int fullLevel = ControlValues::maximum;
constexpr int unitsPerSemitone = 300;
constexpr int unitsPerCent = 3;

// The tweaks' steps: cutoff in control values, times as knob positions (394.76 a
// factor of e, so 434 is three times as long and 362 is 2.5 times).
constexpr int octaveOfCutoff = 333;
// Added to or taken from a knob before it is snapped, so snappier and longer set together cancel
// on decay and release, leaving only the sustain cut.
constexpr int threeTimesAsLong = 434;
constexpr int twoAndAHalfTimesAsLong = 362;
constexpr int snappySustainPercent = 60;
constexpr int resonanceStep = 1000;
constexpr int widerStepCents = 10;
constexpr int vibratoStepCents = 20;

int limitLevel (int value) noexcept
{
    return juce::jlimit (0, fullLevel, value);
}

bool has (int tweaks, Tweak tweak) noexcept
{
    return (tweaks & tweak) != 0;
}

// Draws evenly over knob positions between the two converted bounds, not over milliseconds, so
// each knob step between them is equally likely.
int drawKnob (Range milliseconds, SplitMix32& random) noexcept
{
    const auto shortest = ControlValues::forEnvelopeTime (milliseconds.low);
    const auto longest = ControlValues::forEnvelopeTime (milliseconds.high);
    return random.between (shortest, longest);
}

int drawRate (Range millihertz, SplitMix32& random) noexcept
{
    const auto slowest = ControlValues::forLfoRate (millihertz.low);
    const auto fastest = ControlValues::forLfoRate (millihertz.high);
    return random.between (slowest, fastest);
}

// Snaps a knob, which a tweak may have pushed, through nearestClearKnob before turning it into the
// time the record stores.
int timeAt (int knob) noexcept
{
    return ControlValues::storedEnvelopeTime (ControlValues::nearestClearKnob (knob));
}

Envelope designEnvelope (const EnvelopeRecipe& recipe, int tweaks, SplitMix32& random)
{
    // Every envelope takes four draws in this order (attack, decay, sustain, release), whatever
    // its tweaks.
    auto attack = drawKnob (recipe.attackMs, random);
    auto decay = drawKnob (recipe.decayMs, random);
    auto sustainPercent = random.between (recipe.sustainPercent.low, recipe.sustainPercent.high);
    auto release = drawKnob (recipe.releaseMs, random);

    if (has (tweaks, slower))
        attack += threeTimesAsLong;

    if (has (tweaks, snappier))
    {
        decay -= twoAndAHalfTimesAsLong;
        release -= twoAndAHalfTimesAsLong;
        // Integer scaling that rounds down: a drawn 80 % becomes 80 * 60 / 100 = 48 %.
        sustainPercent = sustainPercent * snappySustainPercent / 100;
    }

    if (has (tweaks, longer))
    {
        decay += twoAndAHalfTimesAsLong;
        release += twoAndAHalfTimesAsLong;
    }

    Envelope envelope;
    envelope.attack = timeAt (attack);
    envelope.decay = timeAt (decay);
    envelope.sustain = ControlValues::forPercent (sustainPercent);
    envelope.release = timeAt (release);
    return envelope;
}

Oscillator designOscillator (const Voice& voice, bool isFirst, int detune, const CategoryRecipe& recipe, SplitMix32& random)
{
    Oscillator oscillator;

    // A silent voice takes no draws and keeps level 0, so which voices sound shifts the stream but
    // tweaks never do.
    if (voice.waves == 0)
        return oscillator;

    // Only OSC1 can reach full level; OSC2 and OSC3 draw from 2600..3600.
    oscillator.level = isFirst ? random.between (3400, fullLevel) : random.between (2600, 3600);
    // A voice 7 semitones up with a 5-cent detune gives 15 units, so OSC2 sits 2115 units above
    // the reset base, and OSC3, if also 7 up, sits at 2085.
    oscillator.pitch = PatchLayout::pitchResetBaseValue + voice.semitones * unitsPerSemitone + detune;

    if ((voice.waves & triangle) != 0)
        oscillator.triangle = random.between (2800, fullLevel);

    if ((voice.waves & sawtooth) != 0)
        oscillator.sawtooth = random.between (2800, fullLevel);

    if ((voice.waves & pulse) != 0)
    {
        oscillator.pulse = random.between (2800, fullLevel);
        oscillator.pulseWidth = random.between (1400, 2700);
        // Pulse voices draw in the order level, width, sweep depth, sweep rate.
        const auto sweepPercent = random.between (recipe.pulseSweepPercent.low, recipe.pulseSweepPercent.high);
        oscillator.pulseSweep = ControlValues::forPercent (sweepPercent);
        oscillator.pulseSweepRate = drawRate (recipe.pulseSweepMillihertz, random);
    }

    if ((voice.waves & sub) != 0)
        oscillator.sub = random.between (2400, 3600);

    return oscillator;
}

Envelope designPitchEnvelope (const Style& style, const Envelope& amp, SplitMix32& random)
{
    Envelope envelope;

    if (style.sweep == PitchSweep::drop)
    {
        // From the swept pitch straight down to the note: the body of a drum.
        envelope.attack = timeAt (ControlValues::forEnvelopeTime (1));
        envelope.decay = timeAt (drawKnob (style.sweepMs, random));
        envelope.sustain = 0;
        // Release reuses the drawn decay time, so each branch takes only one draw.
        envelope.release = envelope.decay;
    }
    else if (style.sweep == PitchSweep::rise)
    {
        // A slow climb that holds at the top.
        envelope.attack = timeAt (drawKnob (style.sweepMs, random));
        envelope.decay = envelope.attack;
        envelope.sustain = fullLevel;
        // The rise leaves the top over the same stored time the amp envelope releases in.
        envelope.release = amp.release;
    }

    return envelope;
}
} // namespace

Sound designSound (const CategoryRecipe& recipe, const Style& style, int tweaks, juce::uint32 seed)
{
    SplitMix32 random (seed);
    Sound sound;

    // Detune is drawn before any oscillator, so it always takes the stream's first value.
    auto detuneCents = random.between (recipe.detuneCents.low, recipe.detuneCents.high);

    if (has (tweaks, wider))
        detuneCents += widerStepCents;

    // OSC2 goes up by the detune and OSC3 down by the same amount, so wider's 10 cents is 30 units
    // on each and 20 cents more between the pair.
    const auto detune = detuneCents * unitsPerCent;
    sound.oscillators[0] = designOscillator (style.osc1, true, 0, recipe, random);
    sound.oscillators[1] = designOscillator (style.osc2, false, detune, recipe, random);
    sound.oscillators[2] = designOscillator (style.osc3, false, -detune, recipe, random);

    if (style.phaseModulationPercent > 0)
    {
        // Drawn only for styles with phase modulation; the clamp keeps a small percent minus up to
        // 300 of jitter from going below 0.
        const auto jitter = random.between (-300, 300);
        sound.phaseModulation = limitLevel (ControlValues::forPercent (style.phaseModulationPercent) + jitter);
    }

    if (style.noisePercent > 0)
    {
        const auto jitter = random.between (-200, 200);
        sound.noise = limitLevel (ControlValues::forPercent (style.noisePercent) + jitter);
    }

    sound.mix = random.between (2800, 3600);

    // The style's shift and both tweaks are summed before the one clamp, so brighter and darker
    // together cancel.
    auto cutoff = random.between (recipe.cutoff.low, recipe.cutoff.high) + style.cutoffShift;

    if (has (tweaks, brighter))
        cutoff += octaveOfCutoff;

    if (has (tweaks, darker))
        cutoff -= octaveOfCutoff;

    sound.cutoff = limitLevel (cutoff);

    auto resonance = random.between (recipe.resonance.low, recipe.resonance.high) + style.resonanceBoost;

    if (has (tweaks, resonant))
        resonance += resonanceStep;

    sound.resonance = limitLevel (resonance);
    sound.filterDepth = random.between (recipe.filterDepth.low, recipe.filterDepth.high);
    // A style's own filter recipe replaces the category's entirely; the filter envelope draws
    // before the amp's, and swapping the two would change every later value for the seed.
    sound.filterEnvelope = designEnvelope (style.filter.value_or (recipe.filter), tweaks, random);
    sound.filterOutput = random.between (3600, fullLevel);

    if (style.highPass > 0)
    {
        const auto jitter = random.between (-150, 150);
        sound.highPass = limitLevel (style.highPass + jitter);
    }

    sound.amp = designEnvelope (style.amp.value_or (recipe.amp), tweaks, random);
    sound.ampDepth = random.between (3600, fullLevel);

    auto vibrato = random.between (recipe.vibratoCents.low, recipe.vibratoCents.high) + style.vibratoCents;

    // Qualified because the local vibrato declared above hides the unscoped enumerator of the same
    // name.
    if (has (tweaks, Tweak::vibrato))
        vibrato += vibratoStepCents;

    sound.vibrato = ControlValues::forCents (vibrato);
    sound.vibratoRate = drawRate (recipe.vibratoMillihertz, random);

    const auto velocityPercent = random.between (recipe.velocityPercent.low, recipe.velocityPercent.high);
    sound.velocity = ControlValues::forPercent (velocityPercent);

    // The sweep's draws come last, so giving a style a sweep leaves every earlier value for the
    // seed unchanged.
    if (style.sweep != PitchSweep::none)
    {
        const auto jitter = random.between (-300, 300);
        sound.pitchSweepDepth = style.sweepDepth + jitter;
        // Takes the finished amp envelope so a rise can copy its release.
        sound.pitchEnvelope = designPitchEnvelope (style, sound.amp, random);
    }

    return sound;
}
} // namespace kelpo::FactoryBankGenerator
