#include "librarian/PatchPatternSequence.h"

namespace kelpo
{
PatchPatternSequence::PatchPatternSequence (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* windowLook)
    : juce::Component ("Patch/Pattern/Sequence"),
      owner (ownerWindow),
      look (windowLook)
{
}

PatchPatternSequence::~PatchPatternSequence() = default;
} // namespace kelpo
