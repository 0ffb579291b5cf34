#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Where the file dialogs start and what a saved file is called.

    The remembered path comes from the host's saved state, so it is outside input: it is
    used only when it is an absolute path whose folder exists.
*/
struct DialogPaths
{
    /** The folder of the remembered path (or the path itself when it is a folder);
        juce::File() when the path is empty, relative or its folder is gone. */
    static juce::File startFolderFor (const juce::String& rememberedPath);

    /** The start of an open dialog: the remembered file itself, so its folder opens with it
        preselected; juce::File() (the current working folder) when the path cannot be used. */
    static juce::File openStartFor (const juce::String& rememberedPath);

    /** The start of a save dialog: the proposed name, made a legal file name and given the
        extension, in the remembered folder (the current working folder when there is none);
        just that folder when no usable name is proposed. */
    static juce::File saveStartFor (const juce::String& rememberedPath, const juce::String& proposedName,
                                    const juce::String& extension);

    /** The file with the extension (".setup" or "setup") added when its name has none;
        a name with any extension of its own is kept. */
    static juce::File withExtension (const juce::File& file, const juce::String& extension);
};
} // namespace kelpo
