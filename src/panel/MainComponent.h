#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class HoldingWindowComponent;

/** The "Edit" tab: the synthesizer's panel. Empty for now; the window owns it.
    It reaches the plug-in state, the link and the other tabs through its window. */
class MainComponent : public juce::Component
{
public:
    MainComponent (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~MainComponent() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }
    juce::LookAndFeel_V4* getLook() const noexcept { return look; }

private:
    HoldingWindowComponent* const owner;
    juce::LookAndFeel_V4* const look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace kelpo
