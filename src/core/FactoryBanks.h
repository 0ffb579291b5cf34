#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The four factory banks compiled into the plug-in: 50 patch records each, read only.
    Bank 0 fills the presets of a new instance; the librarian may load any of them. */
namespace FactoryBanks
{
    constexpr int numBanks = 4;
    constexpr int patchesPerBank = 50;
    constexpr int bankSize = 204800;

    /** The bank's 204800 bytes, or nullptr for a bank number outside 0..3. */
    const juce::uint8* getBank (int bank) noexcept;

    /** Record `patch` (0..49) of the bank, or nullptr when either number is out of range. */
    const juce::uint8* getPatch (int bank, int patch) noexcept;
} // namespace FactoryBanks
} // namespace kelpo
