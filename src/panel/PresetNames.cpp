/*
 * Builds the patch chooser's entry texts and moves a name into, and back out of, the fixed rename
 * buffer.
 */
#include "panel/PresetNames.h"

namespace kelpo
{
juce::String PresetNames::entryText (int presetIndex, const juce::String& name, bool modified)
{
    const auto number = presetIndex + 1;
    // paddedLeft only pads and never cuts: index 6 gives "[07]" and index 99 gives "[100]".
    const auto text = "[" + juce::String (number).paddedLeft ('0', 2) + "] " + name;
    return modified ? "*" + text : text;
}

void PresetNames::fillRenameBuffer (const juce::String& text, char (&buffer)[renameBufferSize]) noexcept
{
    std::fill (buffer, buffer + renameBufferSize, ' ');
    text.copyToUTF8 (buffer, (size_t) renameBufferSize);
}

juce::String PresetNames::nameAsStored (const char (&buffer)[renameBufferSize])
{
    char shown[nameLength + 1];

    for (int i = 0; i < nameLength; ++i)
    {
        // Only the first 16 bytes are read, so the NUL that ends a short name shows as a space,
        // like any other byte outside 32..126.
        const auto c = (juce::uint8) buffer[i];
        shown[i] = (c >= 32 && c <= 126) ? (char) c : ' ';
    }

    shown[nameLength] = 0;
    return juce::String (shown);
}
} // namespace kelpo
