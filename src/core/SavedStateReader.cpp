/*
 * Turns saved-state text from outside into a juce::XmlElement tree by hand. parse first checks the
 * size and the UTF-8 of every byte. One reader then moves a single position pointer toward end:
 * readDocument drives the loop with a stack of open elements, and each read function consumes one
 * construct and returns false on anything outside the accepted subset. Any false abandons the
 * document, and the root's unique_ptr frees the partly built tree.
 */
#include "core/SavedStateReader.h"

#include <cstring>

namespace kelpo
{
namespace
{
bool isWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Names are kept to ASCII: every tag and attribute name of the document is.
bool isNameStart (char c) noexcept
{
    return isLetter (c) || c == '_' || c == ':';
}

bool isNameCharacter (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isContinuation (juce::uint8 b) noexcept
{
    return (b & 0xC0) == 0x80;
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    // Encodes a code point in one to four bytes according to its range; 233 (0xE9) becomes 0xC3
    // 0xA9. readReference passes only 1..0x10FFFF outside the surrogates.
    if (c < 0x80)
    {
        out.push_back ((char) c);
    }
    else if (c < 0x800)
    {
        out.push_back ((char) (0xC0 | (c >> 6)));
        out.push_back ((char) (0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back ((char) (0xE0 | (c >> 12)));
        out.push_back ((char) (0x80 | ((c >> 6) & 0x3F)));
        out.push_back ((char) (0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back ((char) (0xF0 | (c >> 18)));
        out.push_back ((char) (0x80 | ((c >> 12) & 0x3F)));
        out.push_back ((char) (0x80 | ((c >> 6) & 0x3F)));
        out.push_back ((char) (0x80 | (c & 0x3F)));
    }
}

int hexDigitValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

SavedStateReader::SavedStateReader (const char* text, size_t numBytes) noexcept
    : position (text), end (text + numBytes)
{
}

std::unique_ptr<juce::XmlElement> SavedStateReader::parse (const char* text, size_t numBytes)
{
    // Every later juce::String is built from text that this check has already passed as
    // well-formed.
    if (text == nullptr || numBytes == 0 || numBytes > maximumTextBytes
        || ! isValidUtf8 (reinterpret_cast<const juce::uint8*> (text), numBytes))
        return {};

    SavedStateReader reader (text, numBytes);
    return reader.readDocument();
}

bool SavedStateReader::isValidUtf8 (const juce::uint8* bytes, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto b = bytes[i];

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        juce::uint8 low = 0x80, high = 0xBF;   // the allowed range of the second byte

        // The lead byte fixes the sequence length and, for E0, ED, F0 and F4, narrows the range of
        // the second byte. E0 80 80 is refused because an E0 lead needs A0..BF next.
        if (b >= 0xC2 && b <= 0xDF)      length = 2;
        else if (b == 0xE0)              { length = 3; low = 0xA0; }
        else if (b == 0xED)              { length = 3; high = 0x9F; }   // no surrogates
        else if (b >= 0xE1 && b <= 0xEF) length = 3;
        else if (b == 0xF0)              { length = 4; low = 0x90; }
        else if (b == 0xF4)              { length = 4; high = 0x8F; }   // nothing above U+10FFFF
        else if (b >= 0xF1 && b <= 0xF3) length = 4;
        else                             return false;                  // overlong lead or stray continuation

        // The remaining length is tested first, so a sequence cut off by the end of the text is
        // refused without reading past it.
        if (numBytes - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if (! isContinuation (bytes[i + k]))
                return false;

        i += length;
    }

    return true;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SavedStateReader::readDocument()
{
    // JUCE's copyXmlToBinary puts a declaration in front; it may stand only at the start.
    if (startsWith ("<?xml") && ! readDeclaration())
        return {};

    skipWhitespace();

    std::string name;
    Attributes attributes;
    bool isEmpty = false;

    if (! readStartTag (name, attributes, isEmpty))
        return {};

    auto root = makeElement (name, attributes);
    int numElements = 1;

    // The open elements, innermost last: no recursion, so no depth reaches the stack.
    std::vector<juce::XmlElement*> open;

    // A self-closing root leaves the stack empty, so the loop is skipped and only whitespace may
    // follow.
    if (! isEmpty)
        open.push_back (root.get());

    while (! open.empty())
    {
        skipWhitespace();

        if (startsWith ("</"))
        {
            // The end tag must name the innermost open element; a close that does not match
            // refuses the document.
            if (! readEndTag (open.back()->getTagName()))
                return {};

            open.pop_back();
            continue;
        }

        // Anything but a child element here (text, a comment, a processing instruction)
        // is not of the document's shape.
        if (++numElements > maximumElements || (int) open.size() >= maximumDepth
            || ! readStartTag (name, attributes, isEmpty))
            return {};

        // The depth test counts the root, so a child is added only while fewer than 8 elements are
        // open. The parent takes ownership of the child at once, so a later failure frees it along
        // with root.
        auto* child = makeElement (name, attributes).release();
        open.back()->addChildElement (child);

        if (! isEmpty)
            open.push_back (child);
    }

    skipWhitespace();
    return atEnd() ? std::move (root) : nullptr;
}

bool SavedStateReader::readDeclaration()
{
    position += 5;   // "<?xml"
    Attributes attributes;

    // readAttributes stops at '?', so the declaration must close with ?> right after its
    // attributes.
    if (! readAttributes (attributes) || ! startsWith ("?>"))
        return false;

    position += 2;

    for (const auto& attribute : attributes)
        if (attribute.first == "version")
            return true;

    return false;
}

bool SavedStateReader::readStartTag (std::string& name, Attributes& attributes, bool& isEmpty)
{
    if (peek() != '<')
        return false;

    ++position;

    if (! readName (name) || ! readAttributes (attributes))
        return false;

    if (startsWith ("/>"))
    {
        position += 2;
        isEmpty = true;
        return true;
    }

    if (peek() == '>')
    {
        ++position;
        isEmpty = false;
        return true;
    }

    return false;
}

bool SavedStateReader::readEndTag (const juce::String& expectedName)
{
    position += 2;   // "</"
    std::string name;

    // Whitespace may stand before '>' but not between '</' and the name, since readName needs a
    // name character at once.
    if (! readName (name) || juce::String (name.c_str()) != expectedName)
        return false;

    skipWhitespace();

    if (peek() != '>')
        return false;

    ++position;
    return true;
}

bool SavedStateReader::readAttributes (Attributes& attributes)
{
    attributes.clear();

    for (;;)
    {
        const auto* before = position;
        skipWhitespace();

        const auto c = peek();

        // At the end of the text this returns true with no tag ending; the caller then fails
        // because peek gives NUL.
        if (c == '>' || c == '/' || c == '?' || atEnd())
            return true;   // the caller checks what ends the tag

        // Attributes stand apart from the name and from each other.
        if (position == before)
            return false;

        std::string name, value;

        if (! readName (name))
            return false;

        skipWhitespace();

        if (peek() != '=')
            return false;

        ++position;
        skipWhitespace();

        if (! readQuotedValue (value))
            return false;

        // Limits and duplicates are checked once the value is read; a repeated name, as in a="1"
        // a="2", refuses the tag.
        if (attributes.size() >= (size_t) maximumAttributes)
            return false;

        for (const auto& attribute : attributes)
            if (attribute.first == name)
                return false;

        attributes.emplace_back (std::move (name), std::move (value));
    }
}

bool SavedStateReader::readName (std::string& name)
{
    name.clear();

    if (! isNameStart (peek()))
        return false;

    while (! atEnd() && isNameCharacter (*position))
    {
        // Checked before each append, so a name stops at maximumNameBytes bytes.
        if (name.size() >= maximumNameBytes)
            return false;

        name.push_back (*position++);
    }

    return true;
}

bool SavedStateReader::readQuotedValue (std::string& value)
{
    value.clear();
    const auto quote = peek();

    if (quote != '"' && quote != '\'')
        return false;

    const auto* start = ++position;

    while (! atEnd())
    {
        // The limit counts source bytes, with references counted as written, so a value made only
        // of references is bounded too.
        if ((size_t) (position - start) > maximumValueBytes)
            return false;

        const auto c = *position;

        if (c == quote)
        {
            ++position;
            return true;
        }

        if (c == '<')
            return false;

        if (c == '&')
        {
            ++position;

            if (! readReference (value))
                return false;

            continue;
        }

        // Raw control bytes other than tab, newline and carriage return are refused. Bytes from
        // 0x80 up pass here because the UTF-8 check has already covered them.
        if ((juce::uint8) c < 0x20 && ! isWhitespace (c))
            return false;

        value.push_back (c);
        ++position;
    }

    return false;
}

bool SavedStateReader::readReference (std::string& value)
{
    struct Named { const char* text; char character; };
    // Each name is matched with its semicolon, so "&amp" without ';' falls through to the numeric
    // path and fails for lack of '#'.
    static constexpr Named named[] { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } };

    for (const auto& entity : named)
    {
        if (startsWith (entity.text))
        {
            position += std::strlen (entity.text);
            value.push_back (entity.character);
            return true;
        }
    }

    // JUCE's writer gives every other character as a decimal reference.
    if (peek() != '#')
        return false;

    ++position;
    // Only a lowercase x starts a hexadecimal reference; &#X41; reads no digits and is refused.
    const auto isHex = peek() == 'x';

    if (isHex)
        ++position;

    juce::uint32 code = 0;
    int numDigits = 0;

    for (; ! atEnd(); ++position)
    {
        const auto digit = isHex ? hexDigitValue (*position) : (*position >= '0' && *position <= '9' ? *position - '0' : -1);

        if (digit < 0)
            break;

        code = code * (isHex ? 16u : 10u) + (juce::uint32) digit;
        ++numDigits;

        // Checked at every digit, so the value never overflows however many digits follow.
        if (code > 0x10FFFF)
            return false;
    }

    // Zero would put a NUL into the value and surrogates are not characters, so both are refused,
    // as is a reference with no digits or no closing ';'.
    if (numDigits == 0 || peek() != ';' || code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return false;

    ++position;
    appendUtf8 (value, code);
    return true;
}

void SavedStateReader::skipWhitespace() noexcept
{
    while (! atEnd() && isWhitespace (*position))
        ++position;
}

bool SavedStateReader::startsWith (const char* literal) const noexcept
{
    const auto length = std::strlen (literal);
    // The remaining length is compared first, so memcmp never reads past end.
    return (size_t) (end - position) >= length && std::memcmp (position, literal, length) == 0;
}

std::unique_ptr<juce::XmlElement> SavedStateReader::makeElement (const std::string& name, const Attributes& attributes)
{
    // Names are ASCII and every value is checked UTF-8 without a NUL.
    auto element = std::make_unique<juce::XmlElement> (juce::String (name.c_str()));

    // fromUTF8 takes the stored length, so it does not rely on a terminator.
    for (const auto& attribute : attributes)
        element->setAttribute (juce::Identifier (attribute.first.c_str()),
                               juce::String::fromUTF8 (attribute.second.data(), (int) attribute.second.size()));

    return element;
}
} // namespace kelpo
