#pragma once

#include "CategoryRecipe.h"
#include "Sound.h"

#include <juce_core/juce_core.h>

namespace kelpo::FactoryBankGenerator
{
/** Draws a sound from the category's ranges and the style, then applies the use's tweaks.
    The draws depend only on the seed, the category and the style, never on the tweaks,
    so the uses of a style made with one seed differ in their tweaks alone. */
Sound designSound (const CategoryRecipe& recipe, const Style& style, int tweaks, juce::uint32 seed);
} // namespace kelpo::FactoryBankGenerator
