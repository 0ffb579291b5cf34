#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** One row of a librarian list: its caption. Shared by the row array and a painter that
    holds it while drawing. */
class ListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ListEntry>;

    juce::String text;
};
} // namespace kelpo
