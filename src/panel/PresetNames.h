#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The texts of the Edit tab's patch chooser and the name a rename posts. */
class PresetNames
{
public:
    static constexpr int nameLength = 16;
    /** The name and its terminating NUL, as the rename job takes it. */
    static constexpr int renameBufferSize = nameLength + 1;

    /** "[07] name" for preset index 6, with "*" in front when its working copy differs from
        its stored copy. */
    static juce::String entryText (int presetIndex, const juce::String& name, bool modified);

    /** Fills the rename job's buffer: 16 spaces, then the first characters of the text as
        UTF-8, whole characters only, at most 16 bytes, followed by a NUL (so a short name
        is followed by a NUL and the remaining spaces). */
    static void fillRenameBuffer (const juce::String& text, char (&buffer)[renameBufferSize]) noexcept;

    /** The 16-character name a preset carries after being renamed with this buffer: every
        byte that is not printable ASCII becomes a space, as the record stores it. */
    static juce::String nameAsStored (const char (&buffer)[renameBufferSize]);
};
} // namespace kelpo
