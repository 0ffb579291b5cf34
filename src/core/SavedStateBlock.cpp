#include "core/SavedStateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelpo::SavedStateBlock
{
void write (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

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
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
} // namespace kelpo::SavedStateBlock
