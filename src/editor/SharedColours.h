#pragma once

#include <juce_graphics/juce_graphics.h>

// One variable each for the whole plug-in (inline variables, not one copy per source file).
// They are read and written on the message thread only.
namespace kelpo::SharedColours
{
/** Toggled-on and pressed buttons, the front tab, selected rows of the lists. */
inline const juce::Colour highlightYellow (0xFFFFF12Du);
/** Text of the librarian's name editor; the same value as highlightYellow but its own variable. */
inline const juce::Colour editorTextColour (0xFFFFF12Du);
/** The first panel background of the Edit tab. */
inline const juce::Colour neutralGrey (0xFFA0A0A0u);

/** Pixels of the synthesizer's screenshot; the editor window sets it from the screenshot styling. */
inline juce::Colour screenshotForeground (0xFFFFFF00u);
/** Background of the screenshot; the editor window sets it from the screenshot styling. */
inline juce::Colour screenshotBackground (0xFF000000u);
} // namespace kelpo::SharedColours
