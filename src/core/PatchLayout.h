#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Where the sound parameters live inside a 4096-byte patch record, with the NRPN
    parameter number that writes each field, its range, its conversion and the value a
    module reset gives it. The NRPN application, the panel's readers and the factory-bank
    generator all read the fields through this one table.
*/
namespace PatchLayout
{
    enum class FieldType { uint8, uint16, int16, int32 };

    enum class Conversion
    {
        clamp,         // the signed NRPN value limited to minimum..maximum
        baseValue,     // a module's base value (the pitch modules take the unsigned wire value × 3)
        envelopeTime   // an envelope time from the 0..4095 control value
    };

    struct Field
    {
        int parameterNumber;
        int offset;           // from the start of the module block, or of the record for globals
        FieldType type;
        int minimum, maximum;
        Conversion conversion;
        int resetValue;       // what a module reset writes; the pitch modules' base value resets to pitchResetBaseValue
    };

    constexpr int globalLfoOffset = 44;
    constexpr int globalLfoSize = 8;
    constexpr int globalEgOffset = 76;
    constexpr int globalEgSize = 20;
    constexpr int numGlobalLfos = 4;
    constexpr int numGlobalEgs = 4;

    constexpr int moduleBlocksOffset = 208;
    constexpr int moduleBlockSize = 108;
    constexpr int numModuleBlocks = 33;
    constexpr int baseOffsetField = 58;      // int16 of the synthesizer's, subtracted from the base value
    constexpr int numModulationRoutes = 6;
    constexpr int modulationRoutesOffset = 60;
    constexpr int modulationRouteSize = 6;

    constexpr int longestEnvelopeTime = 312076;
    constexpr int maximumPitchBaseValue = 36000;
    constexpr int pitchResetBaseValue = 18000;

    /** The module fields, each at its offset inside a module's block. */
    const Field* getModuleFields (int& numFields) noexcept;

    /** The global fields (module number 0), at their offsets inside the record. */
    const Field* getGlobalFields (int& numFields) noexcept;

    const Field* findModuleField (int parameterNumber) noexcept;
    const Field* findGlobalField (int parameterNumber) noexcept;

    /** Block index 0..32 of a module number 1..; -1 for module 0 (the global section).
        Module 30 shares block 28, and 34 and every number above 35 reach block 32. */
    int moduleBlockIndex (int module) noexcept;

    /** Byte offset of the module's block inside the record, -1 for module 0. */
    int moduleBlockOffset (int module) noexcept;

    /** Modules 3, 10 and 17: the oscillator pitches. */
    bool isPitchModule (int module) noexcept;

    /** NRPN values travel as the value + wireOffset, signed and unsigned ones alike; only
        the oscillator pitches' base values travel unshifted (0..12000). */
    constexpr int wireOffset = 8192;
    bool travelsUnshifted (int module, int parameterNumber) noexcept;

    /** What a module reset writes into a field of the module's block, whose base offset
        (subtracted from the base value) is given. */
    int resetValueOf (const Field& field, int module, int baseOffset) noexcept;

    /** 312076 × e^(−d / 394.76) in single precision, d = the value limited to 4095;
        0 or less gives 312076. */
    int envelopeTimeFromValue (int value) noexcept;

    /** The control value 0..4095 of a stored envelope time, as the Edit tab's knob and the
        host parameter show it: the highest value whose time is not below the stored one
        (the times fall as the value grows). A time that some value gives comes back
        through envelopeTimeFromValue unchanged; a time longer than the longest gives 0. */
    int envelopeValueFromTime (int time) noexcept;

    /** The base value stored for an NRPN value, before the block's base offset is subtracted. */
    int baseValueFromNrpn (int module, int wireValue) noexcept;

    int readField (const juce::uint8* location, FieldType type) noexcept;
    void writeField (juce::uint8* location, FieldType type, int value) noexcept;
} // namespace PatchLayout
} // namespace kelpo
