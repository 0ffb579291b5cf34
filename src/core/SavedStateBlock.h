#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelpo
{
/** The host's saved-state block: magic "VC2!", the length of the XML text, the text on
    one line without an XML declaration, and a terminating NUL.

    JUCE 7's copyXmlToBinary puts an XML declaration in front of the text, which stored
    projects of this plug-in do not have, so the block is written here; it is read with
    JUCE's own reader of the same form.
*/
namespace SavedStateBlock
{
    constexpr juce::uint32 magic = 0x21324356u;

    void write (const juce::XmlElement& xml, juce::MemoryBlock& destination);

    /** The element held by the block, or nullptr when the block holds none (fewer than 9
        bytes, another magic, a length of 0 or with its top bit set, text that is not XML). */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
} // namespace SavedStateBlock
} // namespace kelpo
