#pragma once

#include "CategoryRecipe.h"

#include <juce_core/juce_core.h>

namespace kelpo::FactoryBankGenerator
{
/** What one patch of the banks is made from. */
struct PlannedPatch
{
    Category category;
    const Style* style;
    Use use;
    juce::uint32 seed;   // the style's: all uses of a style draw the same values
};

/** The 200 patches of the four banks in order, bank 0 first. */
const std::vector<PlannedPatch>& patchPlan();
} // namespace kelpo::FactoryBankGenerator
