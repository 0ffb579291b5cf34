#include "core/FactoryBanks.h"
#include "core/PatchLayout.h"
#include "core/Records.h"
#include "factorybanks/FactoryBankGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace kelpo;
namespace Generator = kelpo::FactoryBankGenerator;
using Generator::Category;

constexpr int patchSize = Records::patch.size;

namespace Module
{
    constexpr int masterPitch = 1;
    constexpr int osc2PhaseModulation = 8;
    constexpr int noise = 22, mix = 23;
    constexpr int lpf1Frequency = 24, lpf1Output = 26;
    constexpr int output = 35;
} // namespace Module

namespace Parameter
{
    constexpr int baseValue = 1, egDepth = 5;
    constexpr int egAttack = 11, egDecay = 12, egSustain = 13, egRelease = 14;
    constexpr int lfoAmount = 26;
    constexpr int velocityAmount = 50;
} // namespace Parameter

struct OscillatorModules
{
    int level, pitch;
    std::vector<int> waves;
};

const std::vector<OscillatorModules> oscillators {
    { 2, 3, { 4, 5, 7 } },
    { 9, 10, { 11, 12, 13, 14 } },
    { 16, 17, { 18, 19, 21 } },
};

struct FactoryPatch
{
    int bank, patch;
    const juce::uint8* record;
    Category category;

    juce::String name() const { return Records::getPatchName (record).trimEnd(); }

    std::string label() const
    {
        return ("bank " + juce::String (bank) + " patch " + juce::String (patch) + " \"" + name() + "\" ("
                + Generator::getCategoryName (category) + ")").toStdString();
    }

    int read (int module, int parameterNumber) const
    {
        const auto* field = PatchLayout::findModuleField (parameterNumber);
        return PatchLayout::readField (record + PatchLayout::moduleBlockOffset (module) + field->offset, field->type);
    }

    int base (int module) const { return read (module, Parameter::baseValue); }
};

const std::vector<FactoryPatch>& factoryPatches()
{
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

int blockOffset (int block)
{
    return PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * block;
}

bool isPitchBlock (int block)
{
    for (int module = 1; module <= 35; ++module)
        if (PatchLayout::isPitchModule (module) && PatchLayout::moduleBlockIndex (module) == block)
            return true;

    return false;
}

const std::set<int>& producibleEnvelopeTimes()
{
    static const auto times = []
    {
        std::set<int> all;

        for (int value = 0; value <= 4095; ++value)
            all.insert (PatchLayout::envelopeTimeFromValue (value));

        return all;
    }();

    return times;
}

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
    return mismatch.first == a + numBytes ? -1 : (int) (mismatch.first - a);
}

void expectBankEquals (const juce::MemoryBlock& expected, const juce::uint8* actual, size_t actualSize, const std::string& what)
{
    ASSERT_NE (actual, nullptr) << what;
    ASSERT_EQ (actualSize, (size_t) FactoryBanks::bankSize) << what;
    ASSERT_EQ (expected.getSize(), (size_t) FactoryBanks::bankSize) << what;

    const auto offset = firstDifference (static_cast<const juce::uint8*> (expected.getData()), actual, FactoryBanks::bankSize);
    EXPECT_EQ (offset, -1) << what << " differs from the generator's output from byte " << offset
                           << " (patch " << offset / patchSize << ")";
}

bool isSounding (const FactoryPatch& patch, const OscillatorModules& oscillator)
{
    if (patch.base (oscillator.level) <= 0)
        return false;

    return std::any_of (oscillator.waves.begin(), oscillator.waves.end(),
                        [&patch] (int wave) { return patch.base (wave) > 0; });
}

//==============================================================================
TEST (FactoryBanks, EveryRecordHasItsMagicAndChecksum)
{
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
        const auto* bytes = reinterpret_cast<const char*> (patch.record);
        constexpr int soundOffset = Records::nameOffset + Records::nameLength;

        EXPECT_TRUE (records.insert ({ bytes, (size_t) patchSize }).second) << patch.label();
        EXPECT_TRUE (sounds.insert ({ bytes + soundOffset, (size_t) (patchSize - soundOffset) }).second)
            << patch.label() << " sounds the same as an earlier patch";
        EXPECT_TRUE (names.insert (patch.name().toStdString()).second) << patch.label() << ": name used before";
    }
}

TEST (FactoryBanks, CompiledBanksAreWhatTheGeneratorMakes)
{
    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
        expectBankEquals (Generator::makeBank (bank), FactoryBanks::getBank (bank), (size_t) FactoryBanks::bankSize,
                          "compiled bank " + std::to_string (bank));
}

TEST (FactoryBanks, CommittedFilesAreWhatTheGeneratorMakes)
{
    const auto resources = juce::File (KELPO_SOURCE_DIR).getChildFile ("resources");

    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
    {
        const auto file = resources.getChildFile (Generator::getBankFileName (bank));
        juce::MemoryBlock contents;
        ASSERT_TRUE (file.loadFileAsData (contents)) << file.getFullPathName();

        expectBankEquals (Generator::makeBank (bank), static_cast<const juce::uint8*> (contents.getData()), contents.getSize(),
                          file.getFullPathName().toStdString() + " (regenerate it with KelpoMakeFactoryBanks)");
    }
}

//==============================================================================
TEST (FactoryBankGenerator, WritesTheFourBanksIntoANewFolder)
{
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

    root.deleteRecursively();
}

TEST (FactoryBankGenerator, MakesNothingForABankOutsideTheFour)
{
    for (const auto bank : { -1, 4 })
        EXPECT_EQ (Generator::makeBank (bank).getSize(), 0u) << "bank " << bank;
}

//==============================================================================
// The sounds are what their categories say: a generator that ignored its table would fail these.

int ampEnvelope (const FactoryPatch& patch, int parameterNumber)
{
    return patch.read (Module::output, parameterNumber);
}

TEST (FactoryBankSounds, BankZeroHoldsEveryCategory)
{
    std::set<Category> inBankZero;

    for (int patch = 0; patch < FactoryBanks::patchesPerBank; ++patch)
        inBankZero.insert (Generator::getCategory (0, patch));

    EXPECT_EQ ((int) inBankZero.size(), Generator::numCategories);
}

TEST (FactoryBankSounds, SlowerCategoriesHaveLongerAmpEnvelopes)
{
    struct Comparison
    {
        Category longer, shorter;
        int envelopeParameter;
        const char* stage;
    };

    const Comparison comparisons[] {
        { Category::pad,     Category::pluck, Parameter::egAttack,  "attack" },
        { Category::pad,     Category::drum,  Parameter::egAttack,  "attack" },
        { Category::pad,     Category::bass,  Parameter::egAttack,  "attack" },
        { Category::strings, Category::organ, Parameter::egAttack,  "attack" },
        { Category::brass,   Category::bass,  Parameter::egAttack,  "attack" },
        { Category::effect,  Category::keys,  Parameter::egAttack,  "attack" },
        { Category::bell,    Category::drum,  Parameter::egDecay,   "decay" },
        { Category::bell,    Category::pluck, Parameter::egDecay,   "decay" },
        { Category::keys,    Category::drum,  Parameter::egDecay,   "decay" },
        { Category::pad,     Category::pluck, Parameter::egRelease, "release" },
        { Category::pad,     Category::organ, Parameter::egRelease, "release" },
    };

    for (const auto& comparison : comparisons)
    {
        const auto longer = patchesOf (comparison.longer);
        const auto shorter = patchesOf (comparison.shorter);
        ASSERT_FALSE (longer.empty() || shorter.empty());

        for (const auto& slow : longer)
            for (const auto& fast : shorter)
                EXPECT_GT (ampEnvelope (slow, comparison.envelopeParameter), ampEnvelope (fast, comparison.envelopeParameter))
                    << comparison.stage << " of " << slow.label() << " against " << fast.label();
    }
}

TEST (FactoryBankSounds, SustainFitsTheCategory)
{
    struct SustainRange
    {
        Category category;
        int minimum, maximum;
    };

    const SustainRange ranges[] {
        { Category::pluck,   0,    0 },
        { Category::drum,    0,    0 },
        { Category::bell,    0,    0 },
        { Category::organ,   4095, 4095 },
        { Category::pad,     2048, 4095 },
        { Category::strings, 2048, 4095 },
    };

    for (const auto& range : ranges)
    {
        const auto patches = patchesOf (range.category);
        ASSERT_FALSE (patches.empty());

        for (const auto& patch : patches)
        {
            EXPECT_GE (ampEnvelope (patch, Parameter::egSustain), range.minimum) << patch.label();
            EXPECT_LE (ampEnvelope (patch, Parameter::egSustain), range.maximum) << patch.label();
        }
    }
}

TEST (FactoryBankSounds, EveryPatchMakesSound)
{
    for (const auto& patch : factoryPatches())
    {
        SCOPED_TRACE (patch.label());

        const auto hasOscillator = std::any_of (oscillators.begin(), oscillators.end(),
                                                [&patch] (const auto& oscillator) { return isSounding (patch, oscillator); });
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
        for (size_t i = 1; i < oscillators.size(); ++i)
            if (isSounding (patch, oscillators[i])
                && (patch.base (oscillators[i].pitch) - PatchLayout::pitchResetBaseValue) % 300 != 0)
                return true;

        return false;
    };

    const auto hasOscillatorAtOrBelowTheNote = [] (const FactoryPatch& patch)
    {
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
            if (nameWords.contains (word.word))
            {
                EXPECT_EQ (patch.category, word.category) << patch.label() << " is named as a " << word.word;
            }
        }
    }
}
} // namespace
