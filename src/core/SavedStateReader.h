#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelpo
{
/** Reads the XML text of a saved-state block into an element tree, strictly.

    The text comes from the host's project file, so it is outside input. JUCE 7.0.5's own
    reader is not used on it: made into a juce::String, text that is not valid UTF-8 or
    that ends inside a sequence is read past its end, and its parser never returns on some
    malformed documents (an unterminated character reference, a processing instruction
    inside an element). This reader takes only what JUCE's XML writer produces: elements,
    attributes in single or double quotes, the references &amp; &lt; &gt; &quot; &apos;
    &#n; &#xh;, whitespace between the parts, and an XML declaration at the very start.
    Text content other than whitespace, comments, CDATA, DOCTYPE and processing
    instructions are refused.

    It checks the whole text as UTF-8 before any juce::String is made, reads each byte a
    bounded number of times, and refuses a document beyond its limits, so whatever the
    bytes hold it returns promptly: with the tree, or with nullptr.
*/
class SavedStateReader
{
public:
    // What the plug-in writes is about 280 KB, 66 elements of two attributes each, names
    // of at most 23 bytes and values of at most 5467 bytes; the limits leave room beyond
    // that. They also keep the restore prompt: storing N settings compares keys N² / 2
    // times.
    static constexpr size_t maximumTextBytes = 1 << 20;
    static constexpr int maximumElements = 128;
    static constexpr int maximumDepth = 8;
    static constexpr int maximumAttributes = 16;
    static constexpr size_t maximumNameBytes = 128;
    static constexpr size_t maximumValueBytes = 16384;

    /** The root element of the text, or nullptr when the text is not such a document. */
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);

    /** True when the bytes are well-formed UTF-8: shortest forms only, no surrogates,
        nothing above U+10FFFF. */
    static bool isValidUtf8 (const juce::uint8* bytes, size_t numBytes) noexcept;

private:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    SavedStateReader (const char* text, size_t numBytes) noexcept;

    std::unique_ptr<juce::XmlElement> readDocument();
    bool readDeclaration();
    bool readStartTag (std::string& name, Attributes& attributes, bool& isEmpty);
    bool readEndTag (const juce::String& expectedName);
    bool readAttributes (Attributes& attributes);
    bool readName (std::string& name);
    bool readQuotedValue (std::string& value);
    bool readReference (std::string& value);
    void skipWhitespace() noexcept;
    bool startsWith (const char* literal) const noexcept;
    bool atEnd() const noexcept { return position >= end; }
    char peek() const noexcept { return atEnd() ? '\0' : *position; }

    static std::unique_ptr<juce::XmlElement> makeElement (const std::string& name, const Attributes& attributes);

    const char* position;
    const char* const end;
};
} // namespace kelpo
