/*
 * Decides, once, what each of the 200 patches is made from. Every bank is a list of category
 * sections whose counts add up to 50. A running count per category picks the style, the style's
 * use and the seed of each patch in turn. patchPlan caches the result, and callers read it by
 * index.
 */
#include "PatchPlan.h"

#include <array>

namespace kelpo::FactoryBankGenerator
{
namespace
{
struct BankSection
{
    Category category;
    int numPatches;
};

// Bank 0 is the general bank a new instance shows as its programs: a few of everything.
const std::array<std::vector<BankSection>, numBanks>& bankSections()
{
    static const std::array<std::vector<BankSection>, numBanks> sections { {
        { { Category::bass, 6 }, { Category::lead, 6 }, { Category::pad, 6 }, { Category::keys, 5 },
          { Category::pluck, 5 }, { Category::brass, 4 }, { Category::strings, 4 }, { Category::organ, 4 },
          { Category::bell, 3 }, { Category::drum, 4 }, { Category::effect, 3 } },
        { { Category::bass, 18 }, { Category::lead, 18 }, { Category::brass, 14 } },
        { { Category::pad, 20 }, { Category::strings, 15 }, { Category::organ, 15 } },
        { { Category::keys, 10 }, { Category::pluck, 12 }, { Category::bell, 8 }, { Category::drum, 12 }, { Category::effect, 8 } },
    } };

    return sections;
}

constexpr juce::uint32 maximumStylesPerCategory = 16;

// A category's patches take its styles in turn, through all four banks, and each use of
// a style takes the style's next name and tweak.
std::vector<PlannedPatch> planPatches()
{
    std::vector<PlannedPatch> plan;
    std::array<int, numCategories> usesOfCategory {};

    for (const auto& sections : bankSections())
    {
        for (const auto& section : sections)
        {
            const auto& styles = recipeFor (section.category).styles;
            jassert (styles.size() <= maximumStylesPerCategory);
            // The count runs on across banks: bass has six patches in bank 0, so bank 1's first
            // bass patch is bass's seventh use.
            auto& uses = usesOfCategory[(size_t) section.category];

            for (int i = 0; i < section.numPatches; ++i, ++uses)
            {
                // With four styles, use 6 takes style 2 and that style's second name and tweak
                // (use index 1).
                const auto styleIndex = (size_t) uses % styles.size();
                const auto useIndex = (size_t) uses / styles.size();
                const auto& style = styles[styleIndex];
                jassert (useIndex < style.uses.size());

                // Category times 16 plus style index keeps seeds apart while a category has at
                // most 16 styles: pad's fourth style gets 2 × 16 + 3 = 35.
                const auto seed = (juce::uint32) section.category * maximumStylesPerCategory + (juce::uint32) styleIndex;
                plan.push_back ({ section.category, &style, style.uses[useIndex % style.uses.size()], seed });
            }
        }
    }

    jassert ((int) plan.size() == numBanks * patchesPerBank);
    return plan;
}
} // namespace

const std::vector<PlannedPatch>& patchPlan()
{
    static const auto plan = planPatches();
    return plan;
}
} // namespace kelpo::FactoryBankGenerator
