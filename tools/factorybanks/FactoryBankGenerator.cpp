/*
 * Turns the patch plan into bank bytes. makeBank takes the plan's fifty entries for a bank.
 * writePatch zeroes each record, asks designSound for the values that the entry's recipe, style,
 * tweaks and seed give, and has a PatchWriter write the module fields, the globals, the sound, the
 * name and finally the header. writeBanks repeats this for every bank and saves each block under
 * its file name.
 */
#include "FactoryBankGenerator.h"

#include "PatchPlan.h"
#include "PatchWriter.h"
#include "SoundDesigner.h"
#include "core/Records.h"

namespace kelpo::FactoryBankGenerator
{
namespace
{
constexpr int patchSize = Records::patch.size;

void writePatch (const PlannedPatch& planned, juce::uint8* record)
{
    // Clears every byte the writer does not set, so a record never depends on what the buffer held
    // before.
    std::fill (record, record + patchSize, (juce::uint8) 0);

    const auto sound = designSound (recipeFor (planned.category), *planned.style, planned.use.tweaks, planned.seed);

    PatchWriter writer (record);
    writer.resetModules();
    writer.writeGlobals();
    writer.writeSound (sound);
    writer.setName (planned.use.name);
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
    for (const auto& recipe : categoryRecipes())
        if (recipe.category == category)
            return recipe.name;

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

        // The first failed file stops the loop; banks already saved stay on disk.
        if (! folder.getChildFile (getBankFileName (bank)).replaceWithData (block.getData(), block.getSize()))
            return false;
    }

    return true;
}
} // namespace kelpo::FactoryBankGenerator
