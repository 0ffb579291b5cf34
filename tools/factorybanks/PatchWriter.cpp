/*
 * Writes one patch record field by field. Every value goes through setModule or setGlobal, which
 * look up the field for an NRPN parameter number in the patch layout, check its range and write it
 * at the module block's or the record's offset. resetModules must come first, since it rewrites
 * every field of every module block. writeGlobals then sets the shared LFOs and envelopes,
 * writeSound the designed sound and setName the name, and finish renews the header once everything
 * else is in place.
 */
#include "PatchWriter.h"

#include "ControlValues.h"
#include "core/Records.h"

namespace kelpo::FactoryBankGenerator
{
namespace
{
constexpr int fullLevel = ControlValues::maximum;

namespace Module
{
    // Module numbers as the layout counts them; setModule asserts that they are above 0.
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

// Indexed like the sound's oscillators; a 0 for width or sub makes writeOscillator skip that part.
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
    // EG x of each stage is at the given number + x: the attack of EG 2 is parameter 22, its
    // release 46.
    constexpr int egDelay = 12, egAttack = 20, egDecay = 28, egSustain = 36, egRelease = 44;
} // namespace GlobalParameter

// The knob that forEnvelopeTime picks is already clear of rounding, so the assertion in
// storedEnvelopeTime holds.
int envelopeTimeFor (int milliseconds) noexcept
{
    return ControlValues::storedEnvelopeTime (ControlValues::forEnvelopeTime (milliseconds));
}
} // namespace

PatchWriter::PatchWriter (juce::uint8* recordToWrite) noexcept : record (recordToWrite) {}

void PatchWriter::resetModules() noexcept
{
    int numFields = 0;
    const auto* fields = PatchLayout::getModuleFields (numFields);

    for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
    {
        // Each module block sits moduleBlockSize bytes after the previous one, starting at
        // moduleBlocksOffset.
        auto* blockStart = record + PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * block;

        for (int i = 0; i < numFields; ++i)
            PatchLayout::writeField (blockStart + fields[i].offset, fields[i].type, fields[i].resetValue);
    }

    // Must follow the loop, whose writes would otherwise replace these pitch bases.
    for (const auto& modules : oscillatorModules)
        setBase (modules.pitch, PatchLayout::pitchResetBaseValue);
}

void PatchWriter::writeGlobals() noexcept
{
    // A slow sweep, a gentle wobble, a tremolo and a vibrato.
    constexpr std::array<int, PatchLayout::numGlobalLfos> lfoMillihertz { 500, 1000, 2500, 6000 };

    // LFO x takes parameter 4 + x, so 0.5, 1, 2.5 and 6 Hz land on LFOs 0 to 3 as the control
    // values with the nearest displayed rates.
    for (int x = 0; x < PatchLayout::numGlobalLfos; ++x)
        setGlobal (GlobalParameter::lfoFrequency + x, ControlValues::forLfoRate (lfoMillihertz[(size_t) x]));

    for (int x = 0; x < PatchLayout::numGlobalEgs; ++x)
    {
        // Every global envelope gets the same shape: no delay, 5 ms attack, 400 ms decay, full
        // sustain, 300 ms release.
        setGlobal (GlobalParameter::egDelay + x, 0);
        setGlobal (GlobalParameter::egAttack + x, envelopeTimeFor (5));
        setGlobal (GlobalParameter::egDecay + x, envelopeTimeFor (400));
        setGlobal (GlobalParameter::egSustain + x, fullLevel);
        setGlobal (GlobalParameter::egRelease + x, envelopeTimeFor (300));
    }
}

void PatchWriter::writeOscillator (const Oscillator& oscillator, size_t index) noexcept
{
    const auto& modules = oscillatorModules[index];

    setBase (modules.level, oscillator.level);
    setBase (modules.pitch, oscillator.pitch);
    setBase (modules.triangle, oscillator.triangle);
    setBase (modules.sawtooth, oscillator.sawtooth);
    setBase (modules.pulse, oscillator.pulse);

    // OSC2 has no width part, so its width and sweep values are not written.
    if (modules.pulseWidth != 0)
    {
        setBase (modules.pulseWidth, oscillator.pulseWidth);
        setLfo (modules.pulseWidth, oscillator.pulseSweepRate, oscillator.pulseSweep);
    }

    // Only OSC2 has a sub part; a sub level given for another oscillator would be dropped, hence
    // the assertion.
    jassert (modules.sub != 0 || oscillator.sub == 0);

    if (modules.sub != 0)
        setBase (modules.sub, oscillator.sub);
}

void PatchWriter::writeSound (const Sound& sound) noexcept
{
    for (size_t i = 0; i < oscillatorModules.size(); ++i)
        writeOscillator (sound.oscillators[i], i);

    setBase (Module::osc2PhaseModulation, sound.phaseModulation);
    setBase (Module::noise, sound.noise);
    setBase (Module::mix, sound.mix);

    setBase (Module::lpf1Frequency, sound.cutoff);
    setModule (Module::lpf1Frequency, ModuleParameter::egDepth, sound.filterDepth);
    setEnvelope (Module::lpf1Frequency, sound.filterEnvelope);
    setBase (Module::lpf1Resonance, sound.resonance);
    setBase (Module::lpf1Output, sound.filterOutput);

    // The high-pass and the second low-pass stay open unless the style thins the sound.
    setBase (Module::hpfFrequency, sound.highPass);
    setBase (Module::hpfOutput, fullLevel);
    setBase (Module::lpf2Frequency, fullLevel);
    setBase (Module::lpf2Output, fullLevel);

    // The output level rests at 0: its envelope is the amp envelope.
    setModule (Module::output, ModuleParameter::egDepth, sound.ampDepth);
    setEnvelope (Module::output, sound.amp);
    setModule (Module::output, ModuleParameter::velocityAmount, sound.velocity);

    // Vibrato is the master pitch LFO; the pitch envelope and pitchSweepDepth go on the same
    // module.
    setLfo (Module::masterPitch, sound.vibratoRate, sound.vibrato);
    setModule (Module::masterPitch, ModuleParameter::egDepth, sound.pitchSweepDepth);
    setEnvelope (Module::masterPitch, sound.pitchEnvelope);
}

void PatchWriter::setName (const char* name)
{
    // The name is converted into a buffer of nameLength bytes before it goes into the record.
    jassert (juce::String (name).length() <= Records::nameLength);
    char name16[Records::nameLength];
    Records::nameToSixteenBytes (juce::String (name), name16);
    Records::setPatchName (name16, record);
}

void PatchWriter::finish() noexcept
{
    Records::renewHeader (record, Records::patch);
}

void PatchWriter::setModule (int module, int parameterNumber, int value) noexcept
{
    // findModuleField can give null for a parameter number the layout lacks; the assertion stops
    // that before the dereference.
    const auto* field = PatchLayout::findModuleField (parameterNumber);
    jassert (field != nullptr && module > 0);
    // The check is an assertion only; writeField receives the value as given.
    jassert (isWithinRange (*field, module, value));
    PatchLayout::writeField (record + PatchLayout::moduleBlockOffset (module) + field->offset, field->type, value);
}

void PatchWriter::setGlobal (int parameterNumber, int value) noexcept
{
    const auto* field = PatchLayout::findGlobalField (parameterNumber);
    jassert (field != nullptr);
    // Global fields have no special cases, so only the table's range applies.
    jassert (value >= field->minimum && value <= field->maximum);
    PatchLayout::writeField (record + field->offset, field->type, value);
}

void PatchWriter::setBase (int module, int value) noexcept
{
    setModule (module, ModuleParameter::baseValue, value);
}

void PatchWriter::setEnvelope (int module, const Envelope& envelope) noexcept
{
    setModule (module, ModuleParameter::egDelay, envelope.delay);
    setModule (module, ModuleParameter::egAttack, envelope.attack);
    setModule (module, ModuleParameter::egDecay, envelope.decay);
    setModule (module, ModuleParameter::egSustain, envelope.sustain);
    setModule (module, ModuleParameter::egRelease, envelope.release);
}

void PatchWriter::setLfo (int module, int frequency, int amount) noexcept
{
    setModule (module, ModuleParameter::lfoFrequency, frequency);
    setModule (module, ModuleParameter::lfoAmount, amount);
}

bool PatchWriter::isWithinRange (const PatchLayout::Field& field, int module, int value) noexcept
{
    // Pitch modules' base values must also be multiples of 3, up to maximumPitchBaseValue: 36
    // passes, 37 does not.
    if (field.parameterNumber == ModuleParameter::baseValue && PatchLayout::isPitchModule (module))
        return value >= 0 && value <= PatchLayout::maximumPitchBaseValue && value % 3 == 0;

    // Every other field uses the range from the layout table.
    return value >= field.minimum && value <= field.maximum;
}
} // namespace kelpo::FactoryBankGenerator
