/*
 * Frames the plug-in's XML state for the host. write puts an 8-byte header (the magic, then the
 * text length, both little-endian) before the single-line text and a NUL. read checks that header
 * and hands the bounded text to SavedStateReader.
 */
#include "core/SavedStateBlock.h"

#include "core/Records.h"
#include "core/SavedStateReader.h"

#include <cstring>

namespace kelpo::SavedStateBlock
{
void write (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    // The length field leaves out the NUL: the text "<a/>" puts 4 in bytes 4..7 and gives a
    // 13-byte block.
    destination.setSize (8 + length + 1, false);
    auto* bytes = static_cast<juce::uint8*> (destination.getData());

    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = (juce::uint8) (magic >> (8 * i));
        bytes[4 + i] = (juce::uint8) ((juce::uint32) length >> (8 * i));
    }

    std::memcpy (bytes + 8, utf8, length);
    bytes[8 + length] = 0;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto length = Records::readLittleEndian32 (bytes + 4);

    // Nine bytes is the header plus at least one byte of text. A length of zero or with its top
    // bit set is refused before any text is looked at.
    if (Records::readLittleEndian32 (bytes) != magic || length == 0 || (length & 0x80000000u) != 0)
        return {};

    // The length field is the writer's word only: the text never reaches past the block,
    // and it ends at its NUL.
    auto textLength = juce::jmin ((size_t) length, (size_t) sizeInBytes - 8);
    const auto* text = reinterpret_cast<const char*> (bytes + 8);

    // A 20-byte block that claims 100 bytes gives at most 12 bytes to search. A NUL at the very
    // start leaves 0, which parse refuses.
    if (const auto* nul = std::memchr (text, 0, textLength))
        textLength = (size_t) (static_cast<const char*> (nul) - text);

    return SavedStateReader::parse (text, textLength);
}
} // namespace kelpo::SavedStateBlock
