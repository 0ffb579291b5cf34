#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class HoldingWindowComponent;

/** The "Firmware/Backup/Info" tab. Empty for now; the window owns it.
    It reaches the plug-in state, the link and the other tabs through its window. */
class Firmware : public juce::Component
{
public:
    Firmware (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~Firmware() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }
    juce::LookAndFeel_V4* getLook() const noexcept { return look; }

private:
    HoldingWindowComponent* const owner;
    juce::LookAndFeel_V4* const look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Firmware)
};
} // namespace kelpo
