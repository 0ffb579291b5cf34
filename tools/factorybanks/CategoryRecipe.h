#pragma once

#include "FactoryBankGenerator.h"
#include "Style.h"

#include <vector>

namespace kelpo::FactoryBankGenerator
{
/** A row of the sound table: the ranges a category's patches are drawn from. */
struct CategoryRecipe
{
    Category category;
    const char* name;
    EnvelopeRecipe amp;
    EnvelopeRecipe filter;        // LPF1's own envelope
    Range cutoff;                 // LPF1 control values: 25 Hz at 0, an octave every 333
    Range resonance;              // control values
    Range filterDepth;            // control values, 333 an octave
    Range detuneCents;            // OSC2 up, OSC3 down
    Range vibratoCents, vibratoMillihertz;            // master pitch LFO
    Range pulseSweepPercent, pulseSweepMillihertz;    // LFO on the width of the pulse waves
    Range velocityPercent;        // velocity to the output level
    std::vector<Style> styles;
};

/** The sound table, one row for each category. */
const std::vector<CategoryRecipe>& categoryRecipes();

const CategoryRecipe& recipeFor (Category category);
} // namespace kelpo::FactoryBankGenerator
