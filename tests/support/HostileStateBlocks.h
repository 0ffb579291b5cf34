#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace kelpo::test
{
/** Saved-state blocks a damaged or hostile project may hand the plug-in, for the restore
    tests and as seeds of the saved-state fuzzer. Each block's document (where it has one)
    sets toolTips to "0", so a restore that happened shows. */
namespace HostileStateBlocks
{
    struct Case
    {
        std::string what;
        juce::MemoryBlock block;
        bool restores;   // true: the restore rules apply to it; false: nothing changes
    };

    /** A block around the text: magic, length (the text's own unless given), the text
        and, unless told otherwise, a NUL. */
    juce::MemoryBlock wrap (const std::string& text, bool withNul = true, long long lengthField = -1);

    std::vector<Case> make();
} // namespace HostileStateBlocks
} // namespace kelpo::test
