#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelpo
{
/** The host's saved-state block: magic "VC2!", the length of the XML text, the text on
    one line without an XML declaration, and a terminating NUL.

    JUCE 7's copyXmlToBinary puts an XML declaration in front of the text, which stored
    projects of this plug-in do not have, so the block is written here. It is read here
    too, with SavedStateReader: the block comes from the host's project, and JUCE's own
    reader (getXmlFromBinary) is not safe on such bytes.
*/
namespace SavedStateBlock
{
    constexpr juce::uint32 magic = 0x21324356u;

    void write (const juce::XmlElement& xml, juce::MemoryBlock& destination);

    /** The element held by the block, or nullptr when the block holds none (fewer than 9
        bytes, another magic, a length of 0 or with its top bit set, text that is not a
        document SavedStateReader takes). The text is at most the length field's bytes,
        never past the block's end, and ends at the first NUL. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
} // namespace SavedStateBlock
} // namespace kelpo
