#include "panel/MainComponent.h"

namespace kelpo
{
MainComponent::MainComponent (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* windowLook)
    : juce::Component ("Edit"),
      owner (ownerWindow),
      look (windowLook)
{
}

MainComponent::~MainComponent() = default;
} // namespace kelpo
