#include "editor/Firmware.h"

namespace kelpo
{
Firmware::Firmware (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* windowLook)
    : juce::Component ("Firmware/Backup/Info"),
      owner (ownerWindow),
      look (windowLook)
{
}

Firmware::~Firmware() = default;
} // namespace kelpo
