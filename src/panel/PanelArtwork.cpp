#include "panel/PanelArtwork.h"

namespace kelpo
{
// The drawings are added with the panel's artwork; until then every caller shows its fallback.
juce::MemoryBlock PanelArtwork::iconDocument (Icon, Colouring) { return {}; }
juce::MemoryBlock PanelArtwork::toggleDocument (Toggle, Colouring) { return {}; }
juce::MemoryBlock PanelArtwork::captionDocument (int) { return {}; }
juce::MemoryBlock PanelArtwork::logoDocument() { return {}; }
} // namespace kelpo
