#include <gtest/gtest.h>

#include "link/PatchParameterMap.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/MIDIProcessor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

// Every NRPN written into the working preset, checked against the record layout as typed
// out below (not read from the product's field table), byte for byte over the whole record.

namespace kelpo
{
namespace
{
constexpr int recordSize = 4096;
constexpr int firstBlock = 208;
constexpr int blockSize = 108;
constexpr int longestTime = 312076;

using Record = std::array<juce::uint8, (size_t) recordSize>;

enum class Kind { clamped, time, base };

struct FieldCase
{
    int parameter;
    int offset;     // from the start of the record (globals) or of the module block
    int width;      // bytes, little-endian
    int minimum, maximum;
    Kind kind;
    std::string name;
};

std::vector<FieldCase> globalSpecs()
{
    std::vector<FieldCase> specs;

    for (int x = 0; x < 4; ++x)
    {
        const auto lfo = 44 + 8 * x;
        const auto n = " LFO" + std::to_string (x);
        specs.push_back ({ 72 + x, lfo + 0, 1, 0, 2,       Kind::clamped, "trigger" + n });
        specs.push_back ({ 80 + x, lfo + 1, 1, 0, 49,      Kind::clamped, "waveform" + n });
        specs.push_back ({ 4 + x,  lfo + 2, 2, -33, 4095,  Kind::clamped, "frequency" + n });
        specs.push_back ({ 76 + x, lfo + 5, 1, 0, 1,       Kind::clamped, "single-shot" + n });
    }

    for (int x = 0; x < 4; ++x)
    {
        const auto eg = 76 + 20 * x;
        const auto n = " EG" + std::to_string (x);
        specs.push_back ({ 12 + x,  eg + 0,  2, 0, 4095, Kind::clamped, "delay" + n });
        specs.push_back ({ 36 + x,  eg + 2,  2, 0, 4095, Kind::clamped, "sustain" + n });
        specs.push_back ({ 20 + x,  eg + 4,  4, 0, 0,    Kind::time,    "attack" + n });
        specs.push_back ({ 28 + x,  eg + 8,  4, 0, 0,    Kind::time,    "decay" + n });
        specs.push_back ({ 44 + x,  eg + 12, 4, 0, 0,    Kind::time,    "release" + n });
        specs.push_back ({ 88 + x,  eg + 16, 1, 0, 7,    Kind::clamped, "trigger" + n });
        specs.push_back ({ 104 + x, eg + 17, 1, 0, 2,    Kind::clamped, "shape" + n });
        specs.push_back ({ 96 + x,  eg + 18, 1, 0, 3,    Kind::clamped, "mode flags" + n });
    }

    specs.push_back ({ 52, 157, 1, 0, 2, Kind::clamped, "byte 157" });
    specs.push_back ({ 53, 158, 2, 0, 2, Kind::clamped, "bytes 158..159" });
    specs.push_back ({ 54, 162, 1, 0, 1, Kind::clamped, "byte 162" });

    for (int i = 0; i < 4; ++i)
        specs.push_back ({ 64 + i, 168 + i, 1, 0, 89, Kind::clamped, "byte " + std::to_string (168 + i) });

    return specs;
}

std::vector<FieldCase> moduleSpecs()
{
    std::vector<FieldCase> specs {
        { 1,  0,  4, 0, 0,        Kind::base,    "base value" },
        { 10, 4,  2, 0, 4095,     Kind::clamped, "EG delay" },
        { 13, 6,  2, 0, 4095,     Kind::clamped, "EG sustain" },
        { 11, 8,  4, 0, 0,        Kind::time,    "EG attack" },
        { 12, 12, 4, 0, 0,        Kind::time,    "EG decay" },
        { 14, 16, 4, 0, 0,        Kind::time,    "EG release" },
        { 71, 20, 1, 0, 7,        Kind::clamped, "EG trigger" },
        { 75, 21, 1, 0, 2,        Kind::clamped, "EG shape" },
        { 72, 22, 1, 0, 3,        Kind::clamped, "EG mode" },
        { 70, 28, 1, 0, 255,      Kind::clamped, "EG choice" },
        { 5,  30, 2, -4095, 4095, Kind::clamped, "EG depth" },
        { 80, 44, 1, 0, 3,        Kind::clamped, "LFOx choice" },
        { 20, 46, 2, -4095, 4095, Kind::clamped, "LFOx amount" },
        { 86, 48, 1, 0, 2,        Kind::clamped, "LFO trigger" },
        { 85, 49, 1, 0, 49,       Kind::clamped, "LFO waveform" },
        { 25, 50, 2, 0, 4095,     Kind::clamped, "LFO frequency" },
        { 26, 52, 2, -4095, 4095, Kind::clamped, "LFO amount" },
        { 88, 54, 1, 0, 2,        Kind::clamped, "LFO cross modulation" },
        { 87, 55, 1, 0, 1,        Kind::clamped, "LFO single-shot" },
        { 64, 56, 1, 0, 7,        Kind::clamped, "option" },
        { 65, 57, 1, 0, 6,        Kind::clamped, "note tracking" },
    };

    struct Route { int destination, amount, alternateAmount; };
    const Route routes[6] { { 115, 55, 56 }, { 110, 50, 51 }, { 90, 30, 31 },
                            { 95, 35, 36 },  { 100, 40, 41 }, { 105, 45, 46 } };

    for (int r = 0; r < 6; ++r)
    {
        const auto at = 60 + 6 * r;
        const auto n = " route " + std::to_string (r);
        specs.push_back ({ routes[r].destination,     at + 0, 1, 0, 8,        Kind::clamped, "alternate destination" + n });
        specs.push_back ({ routes[r].amount,          at + 2, 2, -4095, 4095, Kind::clamped, "amount" + n });
        specs.push_back ({ routes[r].alternateAmount, at + 4, 2, -4095, 4095, Kind::clamped, "alternate amount" + n });
    }

    return specs;
}

// Signed NRPN value → stored envelope time.
struct TimeCase { int value; int time; };
const TimeCase timeCases[] {
    { -8192, longestTime }, { -1, longestTime }, { 0, longestTime },
    { 1, 311286 }, { 100, 242239 }, { 394, 115027 }, { 1000, 24780 }, { 2048, 1742 },
    { 17, 298922 }, { 105, 239191 }, { 1573, 5804 },   // one less if any step were done in double
    { 4095, 9 }, { 4096, 9 }, { 8191, 9 },
};

// Wire value (MSB × 128 + LSB) → base value before the block's base offset is subtracted.
struct BaseCase { int wire; int value; };
const BaseCase pitchBaseCases[] {
    { 0, 0 }, { 1, 3 }, { 129, 387 }, { 8192, 24576 }, { 11999, 35997 }, { 12000, 36000 }, { 12001, 36000 }, { 16383, 36000 },
};
const BaseCase otherBaseCases[] {
    { 0, -4095 }, { 8192 - 4096, -4095 }, { 8192 - 4095, -4095 }, { 8192 - 300, -300 }, { 8192, 0 },
    { 8192 + 1234, 1234 }, { 8192 + 4095, 4095 }, { 8192 + 4096, 4095 }, { 16383, 4095 },
};

bool isPitchModule (int module) { return module == 3 || module == 10 || module == 17; }

// The block a module number reaches.
struct ModuleCase { int module; int block; };
const ModuleCase moduleCases[] {
    { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 10, 9 }, { 17, 16 }, { 28, 27 }, { 29, 28 }, { 30, 28 },
    { 31, 29 }, { 32, 30 }, { 33, 31 }, { 34, 32 }, { 35, 32 }, { 36, 32 }, { 64, 32 }, { 127, 32 },
};

int blockStart (int block) { return firstBlock + blockSize * block; }

std::string describeOffset (int offset)
{
    if (offset < firstBlock)
        return "byte " + std::to_string (offset);

    const auto block = (offset - firstBlock) / blockSize;
    return "byte " + std::to_string (offset) + " (block " + std::to_string (block) + " +"
         + std::to_string ((offset - firstBlock) % blockSize) + ")";
}

void putLittleEndian (Record& record, int offset, int width, long long value)
{
    for (int i = 0; i < width; ++i)
        record[(size_t) (offset + i)] = (juce::uint8) ((unsigned long long) value >> (8 * i));
}

// A little-endian value at a record offset: a write the NRPN must make, or one made beforehand.
struct Bytes { int offset; int width; long long value; };

struct PatchParameterMap : ::testing::Test
{
    KelpoEditPluginAudioProcessor processor;
    MIDIProcessor& link = *processor.midiProcessor;
    std::minstd_rand random { 20240611u };
    std::vector<std::string> failures;

    // The test thread stands in for the MIDI thread. Left running, that thread takes up
    // (and clears) both change flags on each idle pass, which could fall between the call
    // and the check. Its thread base is not public: the C-style cast is the one conversion
    // allowed to reach it.
    void SetUp() override
    {
        link.stopMidiThread();
    }

    Record readCurrent()
    {
        Record record;
        const juce::ScopedLock lock (processor.pluginState.getPresetLock());
        std::memcpy (record.data(), processor.pluginState.getCurrentPreset(), record.size());
        return record;
    }

    void writeCurrent (const Record& record)
    {
        const juce::ScopedLock lock (processor.pluginState.getPresetLock());
        std::memcpy (processor.pluginState.getCurrentPreset(), record.data(), record.size());
    }

    /** Sends one NRPN into a record of noise (no byte 0x00 or 0xFF, and every expected byte
        holding its complement beforehand) and checks that exactly `writes` changed besides
        the header. `setup` is written into the record first and must be left as it was. */
    void check (const std::string& what, int module, int parameter, int wire,
                const std::vector<Bytes>& writes, const std::vector<Bytes>& setup = {})
    {
        Record before;
        std::uniform_int_distribution<int> noise (1, 254);

        for (auto& byte : before)
            byte = (juce::uint8) noise (random);

        Record expected = before;

        for (const auto& w : writes)
        {
            putLittleEndian (expected, w.offset, w.width, w.value);

            for (int i = 0; i < w.width; ++i)
                before[(size_t) (w.offset + i)] = (juce::uint8) ~expected[(size_t) (w.offset + i)];
        }

        for (const auto& s : setup)
        {
            putLittleEndian (before, s.offset, s.width, s.value);
            putLittleEndian (expected, s.offset, s.width, s.value);
        }

        writeCurrent (before);
        link.patchChanged = false;
        link.panelRefreshRequest = false;

        const juce::uint8 nrpn[4] { (juce::uint8) module, (juce::uint8) parameter,
                                    (juce::uint8) (wire >> 7), (juce::uint8) (wire & 0x7F) };
        link.applyNRPNToPatch (nrpn);

        const auto after = readCurrent();
        std::string problems;
        int numShown = 0;

        for (int i = 8; i < recordSize; ++i)
        {
            if (after[(size_t) i] != expected[(size_t) i] && numShown++ < 6)
                problems += "; " + describeOffset (i) + " expected " + std::to_string (expected[(size_t) i])
                          + " got " + std::to_string (after[(size_t) i]) + " (was " + std::to_string (before[(size_t) i]) + ")";
        }

        if (std::memcmp (after.data(), "kpa5", 4) != 0 || ! Records::isValid (after.data(), Records::patch))
            problems += "; header not renewed";

        if (! link.patchChanged.load())
            problems += "; patchChanged not set";

        if (! link.panelRefreshRequest.load())
            problems += "; panelRefreshRequest not set";

        if (! problems.empty())
            failures.push_back (what + " [module " + std::to_string (module) + " param " + std::to_string (parameter)
                                + " wire " + std::to_string (wire) + " = value " + std::to_string (wire - 8192) + "]"
                                + problems);
    }

    /** Every value worth trying on a field, with what it stores (before any base offset). */
    static std::vector<std::pair<int, long long>> valuesFor (const FieldCase& fieldCase, int module)
    {
        std::vector<std::pair<int, long long>> values;   // wire value, stored value

        switch (fieldCase.kind)
        {
            case Kind::clamped:
            {
                const std::set<int> signedValues { -8192, fieldCase.minimum - 1, fieldCase.minimum, fieldCase.minimum + 1,
                                                   (fieldCase.minimum + fieldCase.maximum) / 2,
                                                   fieldCase.maximum - 1, fieldCase.maximum, fieldCase.maximum + 1, 8191 };
                for (auto v : signedValues)
                    values.push_back ({ v + 8192, std::clamp (v, fieldCase.minimum, fieldCase.maximum) });
                break;
            }

            case Kind::time:
                for (const auto& c : timeCases)
                    values.push_back ({ c.value + 8192, c.time });
                break;

            case Kind::base:
                if (isPitchModule (module))
                    for (const auto& c : pitchBaseCases)
                        values.push_back ({ c.wire, c.value });
                else
                    for (const auto& c : otherBaseCases)
                        values.push_back ({ c.wire, c.value });
                break;
        }

        return values;
    }

    void reportFailures()
    {
        std::string shown;

        for (size_t i = 0; i < failures.size() && i < 25; ++i)
            shown += "\n  " + failures[i];

        EXPECT_TRUE (failures.empty()) << failures.size() << " NRPN did not write as expected:" << shown;
        failures.clear();
    }
};
} // namespace

TEST_F (PatchParameterMap, GlobalParametersWriteTheirFieldsClampedOrAsTimes)
{
    for (const auto& fieldCase : globalSpecs())
        for (const auto& [wire, stored] : valuesFor (fieldCase, 0))
            check ("global " + fieldCase.name, 0, fieldCase.parameter, wire, { { fieldCase.offset, fieldCase.width, stored } });

    reportFailures();
}

TEST_F (PatchParameterMap, ModuleParametersWriteTheirFieldInTheBlockTheModuleReaches)
{
    // A base offset of the block's own stays in place under every write; the base value
    // has it subtracted.
    constexpr int baseOffset = -291;

    for (const auto& m : moduleCases)
    {
        const auto block = blockStart (m.block);
        const Bytes offsetField { block + 58, 2, baseOffset };

        for (const auto& fieldCase : moduleSpecs())
        {
            for (const auto& [wire, stored] : valuesFor (fieldCase, m.module))
            {
                const auto value = fieldCase.kind == Kind::base ? stored - baseOffset : stored;
                check (fieldCase.name + " (block " + std::to_string (m.block) + ")", m.module, fieldCase.parameter, wire,
                       { { block + fieldCase.offset, fieldCase.width, value } }, { offsetField });
            }
        }
    }

    reportFailures();
}

TEST_F (PatchParameterMap, BaseValueHasTheBlocksBaseOffsetSubtracted)
{
    struct Case { int module; int block; int wire; int baseOffset; long long stored; };
    const Case cases[] {
        // Pitch modules: wire value × 3 up to 36000, then the offset.
        { 3,  2,  1000,  0,      3000 },
        { 3,  2,  1000,  300,    2700 },
        { 10, 9,  0,     300,    -300 },
        { 17, 16, 12000, -1000,  37000 },
        { 17, 16, 16383, 32767,  36000 - 32767 },
        { 10, 9,  16383, -32768, 36000 + 32768 },
        // Every other module: the signed value limited to ±4095, then the offset.
        { 1,  0,  8192 + 100,  0,      100 },
        { 1,  0,  8192 + 100,  100,    0 },
        { 2,  1,  8192 - 5000, 1000,   -5095 },
        { 4,  3,  16383,       -32768, 4095 + 32768 },
        { 29, 28, 0,           32767,  -4095 - 32767 },
        { 30, 28, 8192 + 50,   -7,     57 },     // module 30 uses block 28 and its offset
        { 35, 32, 8192 + 4095, 4095,   0 },
        { 36, 32, 8192 - 1,    -1,     0 },
    };

    for (const auto& c : cases)
    {
        const auto block = blockStart (c.block);
        check ("base value with offset " + std::to_string (c.baseOffset), c.module, 1, c.wire,
               { { block, 4, c.stored } }, { { block + 58, 2, c.baseOffset } });
    }

    reportFailures();
}

TEST_F (PatchParameterMap, ParametersWithoutAFieldOnlyRenewTheHeader)
{
    std::set<int> globalParameters, moduleParameters;

    for (const auto& fieldCase : globalSpecs())
        globalParameters.insert (fieldCase.parameter);

    for (const auto& fieldCase : moduleSpecs())
        moduleParameters.insert (fieldCase.parameter);

    const int wires[] { 0, 8192 + 100, 16383 };

    for (int parameter = 0; parameter < 128; ++parameter)
    {
        for (auto wire : wires)
        {
            if (globalParameters.count (parameter) == 0)
                check ("unmapped global", 0, parameter, wire, {});

            if (moduleParameters.count (parameter) == 0)
                for (int module : { 1, 2, 3, 30, 35, 127 })
                    check ("unmapped module parameter", module, parameter, wire, {});
        }
    }

    reportFailures();
}

TEST (PatchParameterMapBack, AFieldGivesBackTheWireValueThatWroteIt)
{
    // (module, parameter, wire value): every value here is one the field keeps exactly.
    struct Case { int module, parameter, wire; };
    const Case cases[] {
        { 1, 1, 8192 - 4095 }, { 1, 1, 8192 + 4095 }, { 2, 1, 8192 + 17 },   // base values, signed
        { 3, 1, 0 }, { 10, 1, 12000 }, { 17, 1, 4001 },                       // pitches, unshifted
        { 7, 20, 8192 - 1 }, { 7, 26, 8192 + 2500 }, { 7, 25, 8192 + 4095 }, { 7, 5, 8192 - 4095 },
        { 12, 10, 8192 }, { 12, 13, 8192 + 4095 },
        { 12, 11, 8192 }, { 12, 12, 8192 + 1 }, { 12, 14, 8192 + 394 }, { 12, 11, 8192 + 2000 },  // times
        { 0, 4, 8192 + 4095 }, { 0, 7, 8192 }, { 0, 36, 8192 + 3000 }, { 0, 23, 8192 + 1000 }, { 0, 47, 8192 + 2048 },
        { 30, 80, 8192 + 3 }, { 36, 70, 8192 + 200 },
    };

    std::vector<juce::uint8> patch (4096);

    for (size_t i = 0; i < patch.size(); ++i)
        patch[i] = (juce::uint8) (i * 31 + 7);   // base offsets and all other bytes something

    for (const auto& c : cases)
    {
        const juce::uint8 nrpn[4] { (juce::uint8) c.module, (juce::uint8) c.parameter,
                                    (juce::uint8) (c.wire / 128), (juce::uint8) (c.wire % 128) };
        ASSERT_TRUE (PatchParameterMap::writeNrpn (patch.data(), nrpn)) << c.module << "/" << c.parameter;
        EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), c.module, c.parameter), c.wire) << c.module << "/" << c.parameter;
    }

    // An address that names no field has no value.
    EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), 2, 3), -1);
    EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), 0, 8), -1);
}

TEST (PatchParameterMapBack, AStoredClockDivisionGivesBackItsSignedValue)
{
    // The synthesizer stores a clock-sync division as a negative frequency, in the global
    // LFOs and in a module's own; the host parameters mirror what these give back.
    std::vector<juce::uint8> patch (4096);
    const auto putMinus12 = [&patch] (int offset) { patch[(size_t) offset] = 0xF4; patch[(size_t) offset + 1] = 0xFF; };

    putMinus12 (44 + 2);                          // LFO1 frequency
    putMinus12 (firstBlock + blockSize * 6 + 50); // module 7's LFO frequency
    putMinus12 (firstBlock + blockSize * 6 + 4);  // module 7's EG delay: unsigned, 65524

    EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), 0, 4), 8192 - 12);
    EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), 7, 25), 8192 - 12);
    EXPECT_EQ (PatchParameterMap::wireValueOf (patch.data(), 7, 10), 16383);
}
} // namespace kelpo
