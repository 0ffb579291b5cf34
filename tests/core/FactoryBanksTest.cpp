/*
 * Checks the compiled factory banks record by record. Each patch is read through PatchLayout's
 * field tables and checked for its header and checksum, a printable name, fields within range,
 * zeros in bytes no field names, distinct records, sounds and names, and byte equality with
 * FactoryBankGenerator's output, both in the compiled banks and in the resource files. The
 * FactoryBankSounds tests turn stored fields into what the panel would show, with the display
 * formulas restated here. They check each category's envelopes, vibrato, sweeps and character,
 * that name words match what is heard, and that patches of one category differ audibly.
 * factoryPatches() builds the patch list once, and the helpers only read records.
 */
#include "core/FactoryBanks.h"
#include "core/PatchLayout.h"
#include "core/Records.h"
#include "factorybanks/FactoryBankGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace kelpo;
namespace Generator = kelpo::FactoryBankGenerator;
using Generator::Category;

// The record size used for the named-byte map and for reporting which patch of a bank differs.
constexpr int patchSize = Records::patch.size;

namespace Module
{
    // Module numbers as read() passes them to PatchLayout::moduleBlockOffset; the tests take
    // module 35's envelope as the amp envelope.
    constexpr int masterPitch = 1;
    constexpr int osc2PhaseModulation = 8;
    constexpr int osc2Sub = 14;
    constexpr int noise = 22, mix = 23;
    constexpr int lpf1Frequency = 24, lpf1Resonance = 25, lpf1Output = 26;
    constexpr int hpfFrequency = 27;
    constexpr int output = 35;
} // namespace Module

namespace Parameter
{
    // Parameter numbers within a module block, looked up by PatchLayout::findModuleField. read()
    // uses the field it finds directly, so only numbers the layout knows belong here.
    constexpr int baseValue = 1, egDepth = 5;
    constexpr int egAttack = 11, egDecay = 12, egSustain = 13, egRelease = 14;
    constexpr int lfoFrequency = 25, lfoAmount = 26;
    constexpr int velocityAmount = 50;
} // namespace Parameter

namespace GlobalParameter
{
    // The first global LFO frequency and first global EG attack; the one at index x is at this
    // number + x.
    constexpr int lfoFrequency = 4, egAttack = 20;
} // namespace GlobalParameter

// One oscillator's modules: its level, its pitch, every wave module whose base says a wave sounds,
// the three named waves, and the module whose LFO sweeps the pulse width.
struct OscillatorModules
{
    int level, pitch;
    std::vector<int> waves;
    int triangle, sawtooth, pulse;
    int pulseWidth;   // 0: the pulse has no width of its own to sweep
};

// The second oscillator has four wave modules, one of them the sub at 14, and has no pulse-width
// module.
const std::vector<OscillatorModules> oscillators {
    { 2, 3, { 4, 5, 7 }, 4, 5, 7, 6 },
    { 9, 10, { 11, 12, 13, 14 }, 11, 12, 13, 0 },
    { 16, 17, { 18, 19, 21 }, 18, 19, 21, 20 },
};

// One factory patch: its bank and index, a pointer into the compiled bank, and the category the
// generator gives it.
struct FactoryPatch
{
    int bank, patch;
    const juce::uint8* record;
    Category category;

    // Trailing padding is trimmed so name words and name uniqueness compare without it.
    juce::String name() const { return Records::getPatchName (record).trimEnd(); }

    std::string label() const
    {
        return ("bank " + juce::String (bank) + " patch " + juce::String (patch) + " \"" + name() + "\" ("
                + Generator::getCategoryName (category) + ")").toStdString();
    }

    // Adds the module's block offset to the field's offset within a block, then reads the field
    // with its own type.
    int read (int module, int parameterNumber) const
    {
        const auto* field = PatchLayout::findModuleField (parameterNumber);
        return PatchLayout::readField (record + PatchLayout::moduleBlockOffset (module) + field->offset, field->type);
    }

    int base (int module) const { return read (module, Parameter::baseValue); }
};

const std::vector<FactoryPatch>& factoryPatches()
{
    // Built on first use in a function-local static, bank by bank and patch by patch within each
    // bank; every test shares this one list.
    static const auto patches = []
    {
        std::vector<FactoryPatch> all;

        for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
            for (int patch = 0; patch < FactoryBanks::patchesPerBank; ++patch)
                all.push_back ({ bank, patch, FactoryBanks::getPatch (bank, patch), Generator::getCategory (bank, patch) });

        return all;
    }();

    return patches;
}

// Matching patches in the same order; empty for a category no patch has, which the tests guard
// with ASSERT_FALSE where they need patches.
std::vector<FactoryPatch> patchesOf (Category category)
{
    std::vector<FactoryPatch> found;

    for (const auto& patch : factoryPatches())
        if (patch.category == category)
            found.push_back (patch);

    return found;
}

int sizeOf (PatchLayout::FieldType type)
{
    switch (type)
    {
        case PatchLayout::FieldType::uint8:  return 1;
        case PatchLayout::FieldType::uint16:
        case PatchLayout::FieldType::int16:  return 2;
        case PatchLayout::FieldType::int32:  return 4;
    }

    // A type outside the switch gives 0, so namedBytes would mark none of its bytes.
    return 0;
}

std::vector<PatchLayout::Field> moduleFields()
{
    int numFields = 0;
    const auto* fields = PatchLayout::getModuleFields (numFields);
    return { fields, fields + numFields };
}

std::vector<PatchLayout::Field> globalFields()
{
    int numFields = 0;
    const auto* fields = PatchLayout::getGlobalFields (numFields);
    return { fields, fields + numFields };
}

// Block 0 starts at moduleBlocksOffset and each later block follows moduleBlockSize bytes on.
int blockOffset (int block)
{
    return PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * block;
}

// True when any module from 1 to 35 that PatchLayout counts as a pitch module maps to this block;
// such a block's base has its own range and step.
bool isPitchBlock (int block)
{
    for (int module = 1; module <= 35; ++module)
        if (PatchLayout::isPitchModule (module) && PatchLayout::moduleBlockIndex (module) == block)
            return true;

    return false;
}

const std::set<int>& producibleEnvelopeTimes()
{
    // Every time the 4096 knob positions convert to. A stored envelope time outside this set is
    // one no knob position gives.
    static const auto times = []
    {
        std::set<int> all;

        for (int value = 0; value <= 4095; ++value)
            all.insert (PatchLayout::envelopeTimeFromValue (value));

        return all;
    }();

    return times;
}

// Checks the value against the given range and, for an envelope-time field, also against the set
// of times a knob can give.
void expectFieldValid (const PatchLayout::Field& field, int value, int minimum, int maximum, const std::string& where)
{
    EXPECT_GE (value, minimum) << where;
    EXPECT_LE (value, maximum) << where;

    if (field.conversion == PatchLayout::Conversion::envelopeTime)
    {
        EXPECT_EQ (producibleEnvelopeTimes().count (value), 1u) << where << ": " << value << " is no envelope time";
    }
}

// Which bytes of a patch record the layout names: the header, the name and every field.
std::vector<bool> namedBytes()
{
    std::vector<bool> named ((size_t) patchSize, false);
    const auto mark = [&named] (int offset, int numBytes) { std::fill_n (named.begin() + offset, numBytes, true); };

    // The header and the name are marked as one span from byte 0.
    mark (0, Records::nameOffset + Records::nameLength);

    for (const auto& field : globalFields())
        mark (field.offset, sizeOf (field.type));

    for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
        for (const auto& field : moduleFields())
            mark (blockOffset (block) + field.offset, sizeOf (field.type));

    return named;
}

int firstDifference (const juce::uint8* a, const juce::uint8* b, int numBytes)
{
    const auto mismatch = std::mismatch (a, a + numBytes, b);
    // -1 when all bytes match, else the offset of the first byte that differs.
    return mismatch.first == a + numBytes ? -1 : (int) (mismatch.first - a);
}

void expectBankEquals (const juce::MemoryBlock& expected, const juce::uint8* actual, size_t actualSize, const std::string& what)
{
    // Both sizes are asserted before the comparison, so firstDifference never reads past the end
    // of either block.
    ASSERT_NE (actual, nullptr) << what;
    ASSERT_EQ (actualSize, (size_t) FactoryBanks::bankSize) << what;
    ASSERT_EQ (expected.getSize(), (size_t) FactoryBanks::bankSize) << what;

    const auto offset = firstDifference (static_cast<const juce::uint8*> (expected.getData()), actual, FactoryBanks::bankSize);
    // The patch index is the differing offset divided by the patch size; the message shows only
    // when a difference exists.
    EXPECT_EQ (offset, -1) << what << " differs from the generator's output from byte " << offset
                           << " (patch " << offset / patchSize << ")";
}

bool isSounding (const FactoryPatch& patch, const OscillatorModules& oscillator)
{
    // A module sounds when its level base is above 0 and at least one of its wave bases is above
    // 0.
    if (patch.base (oscillator.level) <= 0)
        return false;

    return std::any_of (oscillator.waves.begin(), oscillator.waves.end(),
                        [&patch] (int wave) { return patch.base (wave) > 0; });
}

//==============================================================================
TEST (FactoryBanks, EveryRecordHasItsMagicAndChecksum)
{
    // Asserted first, so a short list stops the test instead of checking fewer records.
    ASSERT_EQ (factoryPatches().size(), 200u);

    for (const auto& patch : factoryPatches())
    {
        ASSERT_NE (patch.record, nullptr) << patch.label();
        EXPECT_TRUE (Records::isValid (patch.record, Records::patch)) << patch.label();
    }
}

TEST (FactoryBanks, EveryNameIsSixteenPrintableCharactersPaddedWithSpaces)
{
    for (const auto& patch : factoryPatches())
    {
        SCOPED_TRACE (patch.label());
        const auto* name = patch.record + Records::nameOffset;

        // Together with the trimEnd in name(), this keeps names free of padding on the left.
        EXPECT_NE (name[0], ' ') << "leading space";

        for (int i = 0; i < Records::nameLength; ++i)
        {
            EXPECT_GE (name[i], 32) << "character " << i;
            EXPECT_LE (name[i], 126) << "character " << i;
            EXPECT_NE (name[i], '"') << "character " << i;
            EXPECT_NE (name[i], '\\') << "character " << i;
        }
    }
}

TEST (FactoryBanks, EveryNamedFieldIsWithinItsRange)
{
    for (const auto& patch : factoryPatches())
    {
        for (const auto& field : globalFields())
        {
            const auto value = PatchLayout::readField (patch.record + field.offset, field.type);
            expectFieldValid (field, value, field.minimum, field.maximum,
                              patch.label() + ", global parameter " + std::to_string (field.parameterNumber));
        }

        for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
        {
            for (const auto& field : moduleFields())
            {
                const auto where = patch.label() + ", block " + std::to_string (block)
                                 + ", parameter " + std::to_string (field.parameterNumber);
                const auto value = PatchLayout::readField (patch.record + blockOffset (block) + field.offset, field.type);

                // An oscillator pitch is stored as the wire value × 3, so only multiples of 3 can be sent.
                if (field.parameterNumber == Parameter::baseValue && isPitchBlock (block))
                {
                    // Pitch blocks replace the field's own range with 0..maximumPitchBaseValue.
                    expectFieldValid (field, value, 0, PatchLayout::maximumPitchBaseValue, where);
                    EXPECT_EQ (value % 3, 0) << where;
                }
                else
                {
                    expectFieldValid (field, value, field.minimum, field.maximum, where);
                }
            }
        }
    }
}

TEST (FactoryBanks, NoModuleHasABaseOffset)
{
    for (const auto& patch : factoryPatches())
        for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
            EXPECT_EQ (PatchLayout::readField (patch.record + blockOffset (block) + PatchLayout::baseOffsetField,
                                               PatchLayout::FieldType::int16), 0)
                << patch.label() << ", block " << block;
}

TEST (FactoryBanks, EveryByteTheLayoutDoesNotNameIsZero)
{
    // Computed once from the layout; every patch is held to the same map.
    const auto named = namedBytes();

    for (const auto& patch : factoryPatches())
    {
        for (int offset = 0; offset < patchSize; ++offset)
        {
            if (! named[(size_t) offset])
            {
                EXPECT_EQ (patch.record[offset], 0) << patch.label() << ", byte " << offset;
            }
        }
    }
}

TEST (FactoryBanks, RecordsSoundsAndNamesAreAllDistinct)
{
    std::set<std::string> records, sounds, names;

    for (const auto& patch : factoryPatches())
    {
        // Records are compared as raw byte strings in std::set, and a false from insert() means a
        // record was seen before.
        const auto* bytes = reinterpret_cast<const char*> (patch.record);
        // The sound is everything after the name, so two patches that differ only in name count as
        // one sound.
        constexpr int soundOffset = Records::nameOffset + Records::nameLength;

        EXPECT_TRUE (records.insert ({ bytes, (size_t) patchSize }).second) << patch.label();
        EXPECT_TRUE (sounds.insert ({ bytes + soundOffset, (size_t) (patchSize - soundOffset) }).second)
            << patch.label() << " sounds the same as an earlier patch";
        EXPECT_TRUE (names.insert (patch.name().toStdString()).second) << patch.label() << ": name used before";
    }
}

TEST (FactoryBanks, CompiledBanksAreWhatTheGeneratorMakes)
{
    // The compiled-in banks must be byte for byte what the generator makes now.
    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
        expectBankEquals (Generator::makeBank (bank), FactoryBanks::getBank (bank), (size_t) FactoryBanks::bankSize,
                          "compiled bank " + std::to_string (bank));
}

TEST (FactoryBanks, CommittedFilesAreWhatTheGeneratorMakes)
{
    // KELPO_SOURCE_DIR is defined by the build; the files are read from its resources folder under
    // the generator's file names.
    const auto resources = juce::File (KELPO_SOURCE_DIR).getChildFile ("resources");

    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
    {
        const auto file = resources.getChildFile (Generator::getBankFileName (bank));
        juce::MemoryBlock contents;
        ASSERT_TRUE (file.loadFileAsData (contents)) << file.getFullPathName();

        expectBankEquals (Generator::makeBank (bank), static_cast<const juce::uint8*> (contents.getData()), contents.getSize(),
                          file.getFullPathName().toStdString() + " (regenerate it with the target KelpoRegenerateFactoryBanks)");
    }
}

//==============================================================================
TEST (FactoryBankGenerator, WritesTheFourBanksIntoANewFolder)
{
    // A fresh temporary folder, with a nested folder inside it that does not exist yet, so
    // writeBanks must create both levels.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelpoBanks", "");
    const auto folder = root.getChildFile ("nested");

    ASSERT_TRUE (Generator::writeBanks (folder));

    for (int bank = 0; bank < Generator::numBanks; ++bank)
    {
        juce::MemoryBlock written;
        ASSERT_TRUE (folder.getChildFile (Generator::getBankFileName (bank)).loadFileAsData (written));
        expectBankEquals (Generator::makeBank (bank), static_cast<const juce::uint8*> (written.getData()), written.getSize(),
                          "written bank " + std::to_string (bank));
    }

    // Only reached when every assertion passed; the whole temporary tree is then removed.
    root.deleteRecursively();
}

TEST (FactoryBankGenerator, MakesNothingForABankOutsideTheFour)
{
    // Banks -1 and 4 lie just outside the four and give an empty block.
    for (const auto bank : { -1, 4 })
        EXPECT_EQ (Generator::makeBank (bank).getSize(), 0u) << "bank " << bank;
}

//==============================================================================
// The sounds are what their categories say: a generator that ignored its table would fail these.

int ampEnvelope (const FactoryPatch& patch, int parameterNumber)
{
    // Module 35's envelope parameters are taken as the amp envelope.
    return patch.read (Module::output, parameterNumber);
}

TEST (FactoryBankSounds, BankZeroHoldsEveryCategory)
{
    std::set<Category> inBankZero;

    for (int patch = 0; patch < FactoryBanks::patchesPerBank; ++patch)
        inBankZero.insert (Generator::getCategory (0, patch));

    // Every category must appear somewhere among bank 0's patches.
    EXPECT_EQ ((int) inBankZero.size(), Generator::numCategories);
}

//==============================================================================
// What the value display shows for the stored fields, its formulas written out here so
// that a fault in the product's conversions or in the generator's inverses shows.

/** An envelope-time field t shows as the knob k, the highest position 0..4095 whose time
    f = int(e^(−k / 394.76) × 312076) in single precision (312076 for k = 0) is not below t
    (0 when none is), shown as 31207600 / f in units of 10 µs. */
double shownSeconds (int storedTime)
{
    // timeOf restates envelopeTimeText's f. The search walks down from 4095 to the first position
    // whose time is not below the stored one. A stored 312076 is below every time but k = 0's, so
    // the search ends at 0 and shows 100 units, 0.001 s.
    const auto timeOf = [] (int k) { return k <= 0 ? 312076 : (int) (std::exp (-(float) k / 394.76f) * 312076.0f); };
    int knob = 4095;

    while (knob > 0 && timeOf (knob) < storedTime)
        --knob;

    // Units of 10 µs become seconds by dividing by 100000.
    return (double) (31207600u / (unsigned int) timeOf (knob)) / 100000.0;
}

/** The LFO frequency in hertz, by the display's 32-bit integer steps. */
double shownHertz (int r)
{
    // The same 32-bit steps as lfoFrequencyText, without the text: r = 1000 gives 8094 mHz, 8.094
    // Hz. A negative r is not handled here.
    const int g = std::min (r, 8379);
    const int e = r <= 8379 ? r * r / 274 : 256232;
    const auto h = (juce::uint32) (g + g * e / 900);
    const auto millihertz = h <= 4095 ? (h * 840000u) >> 19
                                      : (h <= 65535 ? ((h >> 2) * 210000u) >> 15 : ((h >> 8) * 210000u) >> 9);
    return millihertz / 1000.0;
}

/** A level, sustain or amount in percent: int(R × 100 / 4095). */
int shownPercent (int r)
{
    // 2048 gives 50 and 4095 gives 100.
    return r * 100 / 4095;
}

/** A modulation amount on MASTER Pitch in cents: int(R × 100 / 75). */
int shownCents (int r)
{
    // 75 gives 100 cents, one semitone.
    return r * 100 / 75;
}

/** LPF1's cutoff in hertz: int(e^(R × 0.0020815232) × 25.621048), at most 24000. */
int shownCutoffHertz (int r)
{
    // Uses module 24's constant, so it fits LPF1 only.
    return std::min (24000, (int) (std::exp ((float) r * 0.0020815232f) * 25.621048f));
}

struct Span
{
    double low, high;

    // Both ends are included; a span of { 0, 0 } allows only zero.
    bool holds (double value) const { return value >= low && value <= high; }
};

std::ostream& operator<< (std::ostream& stream, const Span& span)
{
    return stream << span.low << ".." << span.high;
}

void expectWithin (const Span& span, double value, const char* what)
{
    EXPECT_TRUE (span.holds (value)) << what << " " << value << " outside " << span;
}

double ampSeconds (const FactoryPatch& patch, int parameterNumber)
{
    return shownSeconds (ampEnvelope (patch, parameterNumber));
}

int ampSustainPercent (const FactoryPatch& patch)
{
    return shownPercent (ampEnvelope (patch, Parameter::egSustain));
}

int vibratoCents (const FactoryPatch& patch)
{
    return shownCents (patch.read (Module::masterPitch, Parameter::lfoAmount));
}

double vibratoHertz (const FactoryPatch& patch)
{
    return shownHertz (patch.read (Module::masterPitch, Parameter::lfoFrequency));
}

// What each category's amp envelope shows on the panel, in seconds and percent, and its
// vibrato. The spans take in the tweaks that set a style's uses apart.
TEST (FactoryBankSounds, AmpEnvelopesShowTheTimesOfTheirCategory)
{
    struct Expected
    {
        Category category;
        Span attack, decay, sustainPercent, release;
    };

    // Sustain { 0, 0 } means the category's amp envelope must fall to silence.
    const Expected table[] {
        //                  attack            decay          sustain %     release
        { Category::bass,    { 0.001, 0.015 }, { 0.08, 2.0 },  { 30, 90 },   { 0.015, 0.35 } },
        { Category::lead,    { 0.001, 0.05 },  { 0.1, 1.0 },   { 40, 100 },  { 0.03, 0.4 } },
        { Category::pad,     { 0.4, 8.0 },     { 0.3, 8.0 },   { 40, 100 },  { 0.4, 9.0 } },
        { Category::keys,    { 0.001, 0.01 },  { 0.4, 8.0 },   { 9, 45 },    { 0.08, 1.3 } },
        { Category::pluck,   { 0.001, 0.005 }, { 0.08, 1.6 },  { 0, 0 },     { 0.06, 1.0 } },
        { Category::brass,   { 0.004, 0.3 },   { 0.05, 1.0 },  { 0, 90 },    { 0.03, 0.4 } },
        { Category::strings, { 0.14, 5.0 },    { 0.3, 5.0 },   { 50, 100 },  { 0.15, 4.0 } },
        { Category::organ,   { 0.001, 0.01 },  { 0.05, 1.0 },  { 50, 100 },  { 0.005, 0.15 } },
        { Category::bell,    { 0.001, 0.005 }, { 0.7, 16.0 },  { 0, 0 },     { 0.5, 10.0 } },
        { Category::drum,    { 0.001, 0.0015 },{ 0.01, 1.6 },  { 0, 0 },     { 0.01, 1.2 } },
        { Category::effect,  { 0.004, 10.0 },  { 0.1, 10.0 },  { 30, 100 },  { 0.1, 10.0 } },
    };

    // The table must have one row per category, so a new category fails here until it gets a row.
    ASSERT_EQ ((int) std::size (table), Generator::numCategories);

    for (const auto& expected : table)
    {
        const auto patches = patchesOf (expected.category);
        ASSERT_FALSE (patches.empty());

        for (const auto& patch : patches)
        {
            SCOPED_TRACE (patch.label());
            expectWithin (expected.attack, ampSeconds (patch, Parameter::egAttack), "attack (s)");
            expectWithin (expected.decay, ampSeconds (patch, Parameter::egDecay), "decay (s)");
            expectWithin (expected.sustainPercent, ampSustainPercent (patch), "sustain (%)");
            expectWithin (expected.release, ampSeconds (patch, Parameter::egRelease), "release (s)");
        }
    }
}

// A pad or strings swell in; whatever is struck, plucked or hit starts at once.
TEST (FactoryBankSounds, SwellingCategoriesStartSlowerThanEveryStruckOne)
{
    const Category swelling[] { Category::pad, Category::strings };
    const Category struck[] { Category::bass, Category::keys, Category::pluck, Category::organ, Category::bell, Category::drum };

    double fastestSwell = 1.0e9, slowestStrike = 0.0;

    for (const auto category : swelling)
        for (const auto& patch : patchesOf (category))
            fastestSwell = std::min (fastestSwell, ampSeconds (patch, Parameter::egAttack));

    for (const auto category : struck)
        for (const auto& patch : patchesOf (category))
            slowestStrike = std::max (slowestStrike, ampSeconds (patch, Parameter::egAttack));

    // The fastest swell must take more than ten times as long as the slowest strike.
    EXPECT_GT (fastestSwell, 10.0 * slowestStrike);
}

TEST (FactoryBankSounds, VibratoIsAFewHertzOfAFewCents)
{
    struct Expected
    {
        Category category;
        bool always;      // every patch of the category has vibrato
        Span hertz, cents;
    };

    const Expected table[] {
        { Category::bass,    false, { 4.0, 7.5 }, { 5, 60 } },
        { Category::lead,    true,  { 4.5, 7.0 }, { 10, 60 } },
        { Category::pad,     false, { 3.0, 6.0 }, { 1, 30 } },
        { Category::keys,    false, { 4.0, 7.5 }, { 5, 60 } },
        { Category::pluck,   false, { 4.0, 7.5 }, { 5, 60 } },
        { Category::brass,   true,  { 4.0, 7.0 }, { 5, 60 } },
        { Category::strings, true,  { 4.5, 7.0 }, { 5, 60 } },
        { Category::organ,   false, { 5.0, 7.5 }, { 5, 60 } },
        { Category::bell,    false, { 4.0, 7.5 }, { 5, 60 } },
        { Category::drum,    false, { 4.0, 7.5 }, { 5, 60 } },
        { Category::effect,  false, { 0.3, 10.0 }, { 1, 1500 } },   // up to a wobble of more than an octave
    };

    ASSERT_EQ ((int) std::size (table), Generator::numCategories);

    for (const auto& expected : table)
    {
        for (const auto& patch : patchesOf (expected.category))
        {
            SCOPED_TRACE (patch.label());
            const auto cents = vibratoCents (patch);

            // An "always" category must have vibrato. In every category, a patch with vibrato must
            // have a rate and depth inside its spans; a patch without it is not checked.
            if (expected.always)
            {
                EXPECT_GT (cents, 0) << "no vibrato";
            }

            if (cents > 0)
            {
                expectWithin (expected.hertz, vibratoHertz (patch), "vibrato rate (Hz)");
                expectWithin (expected.cents, cents, "vibrato depth (cents)");
            }
        }
    }
}

TEST (FactoryBankSounds, PulseWidthsSweepSlowly)
{
    for (const auto& patch : factoryPatches())
    {
        for (const auto& oscillator : oscillators)
        {
            // The second oscillator has no pulse-width module, and a zero LFO amount means no
            // sweep, so neither is checked.
            if (oscillator.pulseWidth == 0 || patch.read (oscillator.pulseWidth, Parameter::lfoAmount) == 0)
                continue;

            const auto hertz = shownHertz (patch.read (oscillator.pulseWidth, Parameter::lfoFrequency));
            EXPECT_GE (hertz, 0.1) << patch.label() << ", module " << oscillator.pulseWidth;
            EXPECT_LE (hertz, 5.0) << patch.label() << ", module " << oscillator.pulseWidth;
        }
    }
}

// A drum's pitch falls within a fraction of a second; a riser climbs over seconds.
TEST (FactoryBankSounds, PitchSweepsTakeTheTimeOfTheirKind)
{
    int numDrops = 0, numRises = 0;

    for (const auto& patch : factoryPatches())
    {
        // Only patches whose MASTER pitch envelope has depth are checked.
        if (patch.read (Module::masterPitch, Parameter::egDepth) == 0)
            continue;

        SCOPED_TRACE (patch.label());
        const auto attack = shownSeconds (patch.read (Module::masterPitch, Parameter::egAttack));
        const auto decay = shownSeconds (patch.read (Module::masterPitch, Parameter::egDecay));
        const auto sustain = shownPercent (patch.read (Module::masterPitch, Parameter::egSustain));

        // A drum's pitch drops: instant attack, 10-250 ms decay, no sustain. Any other sweep must
        // be an effect that rises for 1-10 s and holds at full sustain.
        if (patch.category == Category::drum)
        {
            ++numDrops;
            EXPECT_LE (attack, 0.002);
            EXPECT_GE (decay, 0.01);
            EXPECT_LE (decay, 0.25);
            EXPECT_EQ (sustain, 0);
        }
        else
        {
            ++numRises;
            EXPECT_EQ (patch.category, Category::effect);
            EXPECT_GE (attack, 1.0);
            EXPECT_LE (attack, 10.0);
            EXPECT_EQ (sustain, 100);
        }
    }

    // Both kinds must exist, so neither branch can pass without being checked.
    EXPECT_GT (numDrops, 0);
    EXPECT_GT (numRises, 0);
}

// Ready for a module switched over to a global LFO or envelope.
TEST (FactoryBankSounds, GlobalLfosAndEnvelopesAreMusical)
{
    for (const auto& patch : factoryPatches())
    {
        SCOPED_TRACE (patch.label());

        for (int x = 0; x < PatchLayout::numGlobalLfos; ++x)
        {
            // LFO x's frequency and EG x's attack sit at the first number + x. Every LFO must run
            // at 0.1-10 Hz and every EG must attack within 10 ms.
            const auto* field = PatchLayout::findGlobalField (GlobalParameter::lfoFrequency + x);
            const auto hertz = shownHertz (PatchLayout::readField (patch.record + field->offset, field->type));
            EXPECT_GE (hertz, 0.1) << "LFO " << x + 1;
            EXPECT_LE (hertz, 10.0) << "LFO " << x + 1;
        }

        for (int x = 0; x < PatchLayout::numGlobalEgs; ++x)
        {
            const auto* field = PatchLayout::findGlobalField (GlobalParameter::egAttack + x);
            EXPECT_LE (shownSeconds (PatchLayout::readField (patch.record + field->offset, field->type)), 0.01) << "EG " << x + 1;
        }
    }
}

// Another maths library may round a single-precision exponential a bit differently: a
// stored time whose product lies near a whole number would then come out one off, and
// the banks would no longer be what the generator makes there.
TEST (FactoryBanks, EveryEnvelopeTimeIsClearOfRounding)
{
    const auto isClear = [] (int knob)
    {
        // Position 0 uses the fixed time and involves no exponential, so it is always clear.
        if (knob == 0)
            return true;

        // Four single-precision steps either side of the true product.
        const double exact = 312076.0 * std::exp ((double) (-(float) knob / 394.76f));
        // The product is clear when it rounds down to the same whole number at both ends of a band
        // of ±2^-21 relative around the double-precision value.
        return std::floor (exact * (1.0 - std::ldexp (1.0, -21))) == std::floor (exact * (1.0 + std::ldexp (1.0, -21)));
    };

    // Several knob positions may give one short time: it is safe when one of them is clear.
    std::map<int, bool> timeIsClear;

    // operator[] starts each time at false, and |= marks a time clear once any position that gives
    // it is clear.
    for (int knob = 0; knob <= 4095; ++knob)
        timeIsClear[PatchLayout::envelopeTimeFromValue (knob)] |= isClear (knob);

    for (const auto& patch : factoryPatches())
    {
        const auto check = [&] (const PatchLayout::Field& field, const juce::uint8* location, const std::string& where)
        {
            if (field.conversion != PatchLayout::Conversion::envelopeTime)
                return;

            const auto time = PatchLayout::readField (location, field.type);
            const auto found = timeIsClear.find (time);
            // ASSERT_NE inside the lambda returns only from the lambda; the loops go on to the
            // next field.
            ASSERT_NE (found, timeIsClear.end()) << where;
            EXPECT_TRUE (found->second) << where << ": time " << time;
        };

        for (const auto& field : globalFields())
            check (field, patch.record + field.offset, patch.label() + ", global parameter " + std::to_string (field.parameterNumber));

        for (int block = 0; block < PatchLayout::numModuleBlocks; ++block)
            for (const auto& field : moduleFields())
                check (field, patch.record + blockOffset (block) + field.offset,
                       patch.label() + ", block " + std::to_string (block) + ", parameter " + std::to_string (field.parameterNumber));
    }
}

//==============================================================================
// What a player hears of a patch, coarse enough that two patches differing only below
// these steps sound alike.

struct OscillatorSound
{
    // Wave flags, whether the sub sounds (second oscillator only), whole semitones from the note,
    // and the cents left over.
    bool triangle, sawtooth, pulse, sub;
    int semitones;   // from the played note
    int detuneCents;

    bool operator== (const OscillatorSound& other) const
    {
        // detuneCents is left out on purpose; audibleDifference compares it separately with a
        // threshold of 5 cents.
        return triangle == other.triangle && sawtooth == other.sawtooth && pulse == other.pulse && sub == other.sub
            && semitones == other.semitones;
    }
};

OscillatorSound oscillatorSound (const FactoryPatch& patch, size_t index)
{
    const auto& modules = oscillators[index];

    // A silent oscillator compares as all false at 0 semitones, whatever its pitch is.
    if (! isSounding (patch, modules))
        return { false, false, false, false, 0, 0 };

    const auto fromNote = patch.base (modules.pitch) - PatchLayout::pitchResetBaseValue;   // 3 a cent
    // 300 stored units make a semitone. 3630 gives 12 semitones and (3630 − 3600) / 3 = 10 cents;
    // −3630 gives −12 and −10 cents.
    const auto semitones = (int) std::lround (fromNote / 300.0);
    return { patch.base (modules.triangle) > 0, patch.base (modules.sawtooth) > 0, patch.base (modules.pulse) > 0,
             index == 1 && patch.base (Module::osc2Sub) > 0, semitones, (fromNote - semitones * 300) / 3 };
}

bool timesDifferAudibly (double a, double b, double shortestHeard)
{
    // The longer time must be long enough to hear and at least 1.5 times the shorter: 0.02 s
    // against 0.012 s differ with a threshold of 0.01.
    return std::max (a, b) >= shortestHeard && std::max (a, b) >= 1.5 * std::min (a, b);
}

/** The first thing a player hears differ between the two patches; empty when nothing. */
std::string audibleDifference (const FactoryPatch& a, const FactoryPatch& b)
{
    for (size_t i = 0; i < oscillators.size(); ++i)
    {
        // The oscillators are compared first, so a patch pair that differs in waves or pitch is
        // reported by oscillator before any other check.
        const auto oa = oscillatorSound (a, i), ob = oscillatorSound (b, i);

        if (! (oa == ob))
            return "oscillator " + std::to_string (i + 1);

        if (std::abs (oa.detuneCents - ob.detuneCents) >= 5)
            return "detune of oscillator " + std::to_string (i + 1);
    }

    const auto differsBy = [&a, &b] (int module, int parameterNumber, int step)
    {
        return std::abs (a.read (module, parameterNumber) - b.read (module, parameterNumber)) >= step;
    };

    // By the cutoff formula, 333 steps double the frequency, so 167 steps are about half an
    // octave; the envelope depth threshold of 333 is one octave by octaveText.
    constexpr int halfAnOctave = 167;

    if (differsBy (Module::noise, Parameter::baseValue, 820))                  return "noise";
    if (differsBy (Module::osc2PhaseModulation, Parameter::baseValue, 615))    return "phase modulation";
    if (differsBy (Module::lpf1Frequency, Parameter::baseValue, halfAnOctave)) return "cutoff";
    if (differsBy (Module::hpfFrequency, Parameter::baseValue, halfAnOctave))  return "high-pass";
    if (differsBy (Module::lpf1Resonance, Parameter::baseValue, 600))          return "resonance";
    if (differsBy (Module::lpf1Frequency, Parameter::egDepth, 333))            return "filter envelope depth";

    const auto sustainA = ampSustainPercent (a), sustainB = ampSustainPercent (b);

    if (std::abs (sustainA - sustainB) >= 15)
        return "sustain";

    if (timesDifferAudibly (ampSeconds (a, Parameter::egAttack), ampSeconds (b, Parameter::egAttack), 0.01))
        return "attack";

    // Decay is only compared when one sustain is below 90 %, since a decay onto nearly full
    // sustain changes little.
    if (std::min (sustainA, sustainB) < 90
        && timesDifferAudibly (ampSeconds (a, Parameter::egDecay), ampSeconds (b, Parameter::egDecay), 0.03))
        return "decay";

    if (timesDifferAudibly (ampSeconds (a, Parameter::egRelease), ampSeconds (b, Parameter::egRelease), 0.03))
        return "release";

    const auto filterSeconds = [] (const FactoryPatch& patch, int parameterNumber)
    {
        return shownSeconds (patch.read (Module::lpf1Frequency, parameterNumber));
    };

    // Only a's filter envelope depth is tested; when it is 0 the filter times are not compared at
    // all.
    if (a.read (Module::lpf1Frequency, Parameter::egDepth) > 0
        && (timesDifferAudibly (filterSeconds (a, Parameter::egAttack), filterSeconds (b, Parameter::egAttack), 0.01)
            || timesDifferAudibly (filterSeconds (a, Parameter::egDecay), filterSeconds (b, Parameter::egDecay), 0.03)))
        return "filter envelope";

    if (std::abs (vibratoCents (a) - vibratoCents (b)) >= 8)
        return "vibrato depth";

    // 300 steps of pitch envelope depth is the smallest difference counted.
    if (differsBy (Module::masterPitch, Parameter::egDepth, 300))
        return "pitch sweep";

    return {};
}

// A sound used again under another name must be another sound, not only another name.
TEST (FactoryBankSounds, PatchesOfACategorySoundAudiblyDifferent)
{
    for (int c = 0; c < Generator::numCategories; ++c)
    {
        const auto patches = patchesOf ((Category) c);

        // Every pair within a category is compared once; an empty string means nothing audible set
        // the two apart.
        for (size_t i = 0; i < patches.size(); ++i)
            for (size_t j = i + 1; j < patches.size(); ++j)
                EXPECT_NE (audibleDifference (patches[i], patches[j]), "")
                    << patches[i].label() << " and " << patches[j].label() << " sound alike";
    }
}

// A word in a name promises something a player hears.
TEST (FactoryBankSounds, NamesPromiseOnlyWhatTheSoundDoes)
{
    const auto anyOscillator = [] (const FactoryPatch& patch, std::function<bool (const OscillatorSound&)> has)
    {
        // Only sounding oscillators are asked, so a silent oscillator's settings never meet a
        // promise.
        for (size_t i = 0; i < oscillators.size(); ++i)
            if (isSounding (patch, oscillators[i]) && has (oscillatorSound (patch, i)))
                return true;

        return false;
    };

    const auto hasInterval = [] (const FactoryPatch& patch, std::initializer_list<int> intervals)
    {
        // Ordered pairs give the interval as j's semitones minus i's, so both directions are
        // tried; a pair of an oscillator with itself gives 0, which no list holds.
        for (size_t i = 0; i < oscillators.size(); ++i)
            for (size_t j = 0; j < oscillators.size(); ++j)
                if (isSounding (patch, oscillators[i]) && isSounding (patch, oscillators[j]))
                    for (const auto interval : intervals)
                        if (oscillatorSound (patch, j).semitones - oscillatorSound (patch, i).semitones == interval)
                            return true;

        return false;
    };

    const auto widestDetune = [] (const FactoryPatch& patch)
    {
        int widest = 0;

        for (size_t i = 0; i < oscillators.size(); ++i)
            if (isSounding (patch, oscillators[i]))
                widest = std::max (widest, std::abs (oscillatorSound (patch, i).detuneCents));

        return widest;
    };

    // Shared by all four words of the short-sound promise.
    const auto isShort = [] (const FactoryPatch& p) { return ampSeconds (p, Parameter::egDecay) <= 0.4 && ampSustainPercent (p) <= 40; };

    struct Promise
    {
        std::vector<const char*> words;
        const char* description;
        std::function<bool (const FactoryPatch&)> kept;
    };

    const Promise promises[] {
        { { "Slow" }, "an amp attack of 0.6 s or more",
          [] (const FactoryPatch& p) { return ampSeconds (p, Parameter::egAttack) >= 0.6; } },
        { { "Vibrato" }, "vibrato of 5 cents or more at 4 to 7.5 Hz",
          [] (const FactoryPatch& p) { return vibratoCents (p) >= 5 && Span { 4.0, 7.5 }.holds (vibratoHertz (p)); } },
        { { "Bright" }, "a cutoff of 1 kHz or more",
          [] (const FactoryPatch& p) { return shownCutoffHertz (p.base (Module::lpf1Frequency)) >= 1000; } },
        { { "Dark" }, "a cutoff of 700 Hz or less",
          [] (const FactoryPatch& p) { return shownCutoffHertz (p.base (Module::lpf1Frequency)) <= 700; } },
        { { "Stab", "Short", "Tight", "Snap" }, "a decay of 0.4 s or less onto a sustain of 40 % or less", isShort },
        { { "Wide" }, "oscillators detuned by 14 cents or more", [=] (const FactoryPatch& p) { return widestDetune (p) >= 14; } },
        { { "PWM" }, "a pulse wave whose width an LFO sweeps",
          [] (const FactoryPatch& p)
          {
              return std::any_of (oscillators.begin(), oscillators.end(), [&p] (const OscillatorModules& o)
                                  { return o.pulseWidth != 0 && isSounding (p, o) && p.base (o.pulse) > 0
                                        && p.read (o.pulseWidth, Parameter::lfoAmount) > 0; });
          } },
        { { "Saw" }, "a sawtooth", [=] (const FactoryPatch& p) { return anyOscillator (p, [] (const OscillatorSound& o) { return o.sawtooth; }); } },
        { { "Square", "Pulse" }, "a pulse wave",
          [=] (const FactoryPatch& p) { return anyOscillator (p, [] (const OscillatorSound& o) { return o.pulse; }); } },
        { { "Fifth", "Fifths", "Quint" }, "oscillators a fifth or a twelfth apart",
          [=] (const FactoryPatch& p) { return hasInterval (p, { 7, 19 }); } },
        { { "Octave" }, "oscillators an octave apart", [=] (const FactoryPatch& p) { return hasInterval (p, { 12 }); } },
        { { "Sub" }, "the sub wave or an oscillator an octave or more below the note",
          [=] (const FactoryPatch& p) { return anyOscillator (p, [] (const OscillatorSound& o) { return o.sub || o.semitones <= -12; }); } },
        { { "Deep", "Low" }, "an oscillator an octave or more below the note",
          [=] (const FactoryPatch& p) { return anyOscillator (p, [] (const OscillatorSound& o) { return o.semitones <= -12; }); } },
        { { "Acid" }, "a resonance of 40 % or more",
          [] (const FactoryPatch& p) { return shownPercent (p.base (Module::lpf1Resonance)) >= 40; } },
        { { "Sweep", "Rising" }, "a filter envelope that opens over half a second or more",
          [] (const FactoryPatch& p)
          {
              return p.read (Module::lpf1Frequency, Parameter::egDepth) > 0
                  && shownSeconds (p.read (Module::lpf1Frequency, Parameter::egAttack)) >= 0.5;
          } },
        { { "Riser" }, "a pitch that climbs for a second or more",
          [] (const FactoryPatch& p)
          {
              return p.read (Module::masterPitch, Parameter::egDepth) > 0
                  && shownSeconds (p.read (Module::masterPitch, Parameter::egAttack)) >= 1.0;
          } },
        { { "Noise" }, "noise", [] (const FactoryPatch& p) { return p.base (Module::noise) > 0; } },
        { { "FM" }, "phase modulation", [] (const FactoryPatch& p) { return p.base (Module::osc2PhaseModulation) > 0; } },
    };

    int numPromisesMet = 0;

    for (const auto& patch : factoryPatches())
    {
        // Names are split into whole words and matched case-sensitively, so "Saw" matches the word
        // "Saw" but not "Sawtooth".
        const auto nameWords = juce::StringArray::fromTokens (patch.name(), false);

        for (const auto& promise : promises)
        {
            for (const auto* word : promise.words)
            {
                if (nameWords.contains (word))
                {
                    // Each promise word found in a name counts once. The final check needs at
                    // least one, so the test cannot pass with no promises to check.
                    ++numPromisesMet;
                    EXPECT_TRUE (promise.kept (patch)) << patch.label() << " promises " << promise.description;
                }
            }
        }
    }

    EXPECT_GT (numPromisesMet, 0);
}

TEST (FactoryBankSounds, EveryPatchMakesSound)
{
    for (const auto& patch : factoryPatches())
    {
        SCOPED_TRACE (patch.label());

        const auto hasOscillator = std::any_of (oscillators.begin(), oscillators.end(),
                                                [&patch] (const auto& oscillator) { return isSounding (patch, oscillator); });
        // The patch needs a sounding oscillator or noise, and something open at each later stage:
        // the mix, the filter base or its envelope, LPF1's output and the amp envelope's depth.
        EXPECT_TRUE (hasOscillator || patch.base (Module::noise) > 0);
        EXPECT_GT (patch.base (Module::mix), 0);
        EXPECT_GT (patch.base (Module::lpf1Frequency) + patch.read (Module::lpf1Frequency, Parameter::egDepth), 0);
        EXPECT_GT (patch.base (Module::lpf1Output), 0);
        EXPECT_GT (patch.read (Module::output, Parameter::egDepth), 0) << "the amp envelope opens nothing";
    }
}

TEST (FactoryBankSounds, EachCategoryHasItsCharacter)
{
    const auto isDetunedFromTheSemitones = [] (const FactoryPatch& patch)
    {
        // Starts from the second oscillator; a sounding oscillator whose offset from the reset
        // pitch is not a whole number of semitones counts as detuned.
        for (size_t i = 1; i < oscillators.size(); ++i)
            if (isSounding (patch, oscillators[i])
                && (patch.base (oscillators[i].pitch) - PatchLayout::pitchResetBaseValue) % 300 != 0)
                return true;

        return false;
    };

    const auto hasOscillatorAtOrBelowTheNote = [] (const FactoryPatch& patch)
    {
        // 60 stored units are 20 cents, so an oscillator tuned slightly above the note still
        // counts as at the note.
        constexpr int detuneAllowance = 60;
        return std::any_of (oscillators.begin(), oscillators.end(), [&patch] (const auto& oscillator)
        {
            return isSounding (patch, oscillator)
                && patch.base (oscillator.pitch) <= PatchLayout::pitchResetBaseValue + detuneAllowance;
        });
    };

    struct Character
    {
        Category category;
        const char* description;
        std::function<bool (const FactoryPatch&)> has;
    };

    const Character characters[] {
        { Category::bell,  "phase modulation",
          [] (const FactoryPatch& p) { return p.base (Module::osc2PhaseModulation) > 0; } },
        { Category::drum,  "noise or a pitch sweep",
          [] (const FactoryPatch& p) { return p.base (Module::noise) > 0 || p.read (Module::masterPitch, Parameter::egDepth) != 0; } },
        { Category::pad,   "detuned oscillators", isDetunedFromTheSemitones },
        { Category::bass,  "an oscillator at or below the note", hasOscillatorAtOrBelowTheNote },
        { Category::lead,  "vibrato",
          [] (const FactoryPatch& p) { return p.read (Module::masterPitch, Parameter::lfoAmount) > 0; } },
        { Category::pluck, "a filter envelope",
          [] (const FactoryPatch& p) { return p.read (Module::lpf1Frequency, Parameter::egDepth) > 0; } },
        { Category::keys,  "velocity on the level",
          [] (const FactoryPatch& p) { return p.read (Module::output, Parameter::velocityAmount) > 0; } },
        { Category::organ, "no filter envelope",
          [] (const FactoryPatch& p) { return p.read (Module::lpf1Frequency, Parameter::egDepth) == 0; } },
    };

    for (const auto& character : characters)
    {
        const auto patches = patchesOf (character.category);
        ASSERT_FALSE (patches.empty());

        for (const auto& patch : patches)
            EXPECT_TRUE (character.has (patch)) << patch.label() << " lacks " << character.description;
    }
}

TEST (FactoryBankSounds, NamesSayTheCategory)
{
    struct NameWord
    {
        const char* word;
        Category category;
    };

    const NameWord words[] {
        { "Bass", Category::bass },       { "Pad", Category::pad },       { "Organ", Category::organ },
        { "Strings", Category::strings }, { "Bell", Category::bell },     { "Kick", Category::drum },
        { "Snare", Category::drum },      { "Hat", Category::drum },      { "Pluck", Category::pluck },
    };

    for (const auto& patch : factoryPatches())
    {
        const auto nameWords = juce::StringArray::fromTokens (patch.name(), false);

        for (const auto& word : words)
        {
            // A listed word ties the name to a category; name words not in the list place no
            // demand on the category.
            if (nameWords.contains (word.word))
            {
                EXPECT_EQ (patch.category, word.category) << patch.label() << " is named as a " << word.word;
            }
        }
    }
}
} // namespace
