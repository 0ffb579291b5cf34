#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Writes the four factory banks the plug-in carries: 50 patch records each, made
    from a table of sound categories written in the times, rates and levels the panel
    shows, varied by a fixed-seed pseudo-random generator, so the bytes are the same on
    every machine and compiler. The committed files in resources/ are this generator's
    output.
*/
namespace FactoryBankGenerator
{
    enum class Category { bass, lead, pad, keys, pluck, brass, strings, organ, bell, drum, effect };
    constexpr int numCategories = 11;

    constexpr int numBanks = 4;
    constexpr int patchesPerBank = 50;
    constexpr int bankSize = 204800;

    /** The bank's 204800 bytes; an empty block for a bank number outside 0..3. */
    juce::MemoryBlock makeBank (int bank);

    /** What the patch (0..49) of the bank (0..3) was made as. */
    Category getCategory (int bank, int patch);

    /** "bass", "lead"... for messages. */
    const char* getCategoryName (Category category);

    /** "factoryBank0.kpbank" .. "factoryBank3.kpbank", the names the plug-in's build reads. */
    juce::String getBankFileName (int bank);

    /** Writes the four banks into the folder, creating it if needed; false on any failure. */
    bool writeBanks (const juce::File& folder);
} // namespace FactoryBankGenerator
} // namespace kelpo
