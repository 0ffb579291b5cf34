/*
 * Maps bank and patch numbers to bank images embedded as binary resources and returns pointers
 * into that read-only data. getPatch goes through getBank, so both apply the same checks.
 */
#include "core/FactoryBanks.h"

#include "BinaryData.h"

namespace kelpo::FactoryBanks
{
namespace
{
struct BankData
{
    const char* data;
    int size;
};

const BankData banks[numBanks] {
    { KelpoResources::factoryBank0_kpbank, KelpoResources::factoryBank0_kpbankSize },
    { KelpoResources::factoryBank1_kpbank, KelpoResources::factoryBank1_kpbankSize },
    { KelpoResources::factoryBank2_kpbank, KelpoResources::factoryBank2_kpbankSize },
    { KelpoResources::factoryBank3_kpbank, KelpoResources::factoryBank3_kpbankSize },
};
} // namespace

const juce::uint8* getBank (int bank) noexcept
{
    // A resource whose size is not exactly bankSize is refused, as is a bad bank number. A short
    // resource therefore gives nullptr rather than a pointer to too few bytes.
    if (! juce::isPositiveAndBelow (bank, numBanks) || banks[bank].size != bankSize)
        return nullptr;

    return reinterpret_cast<const juce::uint8*> (banks[bank].data);
}

const juce::uint8* getPatch (int bank, int patch) noexcept
{
    const auto* data = getBank (bank);

    if (data == nullptr || ! juce::isPositiveAndBelow (patch, patchesPerBank))
        return nullptr;

    // Each record is bankSize / patchesPerBank = 4096 bytes, so patch 3 starts at byte 12288.
    return data + (size_t) patch * (size_t) (bankSize / patchesPerBank);
}
} // namespace kelpo::FactoryBanks
