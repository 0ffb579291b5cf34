#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelpo::SharedColours
{
/** Toggled-on and pressed buttons, the front tab, selected rows of the lists. */
const juce::Colour highlightYellow (0xFFFFF12Du);
/** Text of the librarian's name editor. */
const juce::Colour editorTextColour (0xFFFFF12Du);
/** The first panel background of the Edit tab. */
const juce::Colour neutralGrey (0xFFA0A0A0u);
} // namespace kelpo::SharedColours
