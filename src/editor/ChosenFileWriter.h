#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class HoldingWindowComponent;

/** Writes what a tab saves into the file its user chose in a save dialog: the tabs' one way
    of doing it, so every saved file is named, written and reported alike. */
class ChosenFileWriter
{
public:
    /** The chosen file gets the extension when the typed name has none. The bytes go in
        through a temporary file, so a failed write keeps whatever stood there; a failure
        shows "Error" / "Problem opening file" for the requester. Only a file written in
        full becomes the window's remembered path. */
    static bool write (HoldingWindowComponent& window, juce::Component& requester, const juce::File& chosen,
                       const juce::String& extension, const void* data, size_t numBytes);
};
} // namespace kelpo
