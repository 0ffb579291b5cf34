#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class HoldingWindowComponent;

/** The "Patch/Pattern/Sequence" tab: the librarian. Empty for now; the window owns it.
    It reaches the plug-in state, the link and the other tabs through its window. */
class PatchPatternSequence : public juce::Component
{
public:
    PatchPatternSequence (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~PatchPatternSequence() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }
    juce::LookAndFeel_V4* getLook() const noexcept { return look; }

private:
    HoldingWindowComponent* const owner;
    juce::LookAndFeel_V4* const look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPatternSequence)
};
} // namespace kelpo
