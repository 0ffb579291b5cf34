/*
 * Tests of SavedStateReader, a strict XML reader for saved state that returns a juce::XmlElement
 * or null. A document written by JUCE's writer must read back equivalent for any attribute text,
 * and other spellings of one document (quotes, declarations, character references) must parse
 * alike. Anything outside the subset it takes, or beyond its size limits, must give null.
 * isValidUtf8 must accept the well-formed UTF-8 cases listed and refuse the malformed ones.
 */
#include <gtest/gtest.h>

#include "core/SavedStateReader.h"

#include <cstring>
#include <string>

namespace kelpo
{
namespace
{
// Passes the string's bytes and length, so an embedded NUL reaches the reader.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return SavedStateReader::parse (text.data(), text.size());
}

// Gives an element's single-line text, with or without the XML declaration. It feeds the reader
// and compares a parse with the original.
std::string textOf (const juce::XmlElement& xml, bool withHeader)
{
    auto format = juce::XmlElement::TextFormat().singleLine();
    if (! withHeader)
        format = format.withoutHeader();
    return xml.toString (format).toStdString();
}
} // namespace

TEST (SavedStateReader, ReadsBackWhatJucesWriterWritesForAnyText)
{
    // Every kind of character the writer escapes: markup, quotes, control characters,
    // line ends, non-ASCII text in two to four bytes.
    const juce::String values[] {
        "",
        "plain text 0123",
        "<&>\"'",
        "&amp; is not decoded twice",
        "tab\there, cr\rlf\nend",
        juce::String::charToString (1) + juce::String::charToString (31) + juce::String::charToString (127),
        juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9 \xef\xbf\xbd"),
        juce::String::charToString (0x10FFFF),
    };

    // Each value goes into a name attribute and, after an x, into val, beside an element shaped
    // like a saved patch, and is read back with and without the declaration.
    for (const auto& value : values)
    {
        juce::XmlElement root ("KelpoEditPluginSettings");
        auto* child = root.createNewChildElement ("VALUE");
        child->setAttribute ("name", value);
        child->setAttribute ("val", "x" + value);
        root.createNewChildElement ("PATCH_0")->setAttribute ("binaryDataEncoded", "4096.AB+.");

        for (const auto withHeader : { false, true })
        {
            const auto parsed = parse (textOf (root, withHeader));
            ASSERT_NE (parsed, nullptr) << value << " header " << withHeader;
            // With false, isEquivalentTo also compares attribute order, and the text comparison
            // checks each escape comes back identically.
            EXPECT_TRUE (parsed->isEquivalentTo (&root, false)) << value << " header " << withHeader;
            EXPECT_EQ (textOf (*parsed, false), textOf (root, false));
        }
    }
}

// Every spelling must give root R with a = x'y and a VALUE child with name k and val v. They
// differ in whitespace, single quotes, &apos;, a declaration, decimal and hexadecimal references,
// an explicit end tag, and raw UTF-8 in another element.
TEST (SavedStateReader, TakesTheFormsOfTheSameDocument)
{
    struct Case { const char* what; std::string text; };
    const Case cases[] {
        { "single quotes and spaces", "<R  a = 'x&apos;y' >\n\t<VALUE name='k' val=\"v\"/> </R>\r\n" },
        { "a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"x'y\"><VALUE name=\"k\" val=\"v\"/></R>" },
        { "references in both bases", "<R a=\"x&#39;y\"><VALUE name=\"&#x6B;\" val=\"&#118;\"/></R>" },
        { "an empty root with an end tag", "<R a=\"x'y\"><VALUE name=\"k\" val=\"v\"></VALUE></R>" },
        { "raw UTF-8 in a value", "<R a=\"x'y\"><VALUE name=\"k\" val=\"v\"/><X t=\"\xc3\xa9\"/></R>" },
    };

    for (const auto& c : cases)
    {
        const auto xml = parse (c.text);
        ASSERT_NE (xml, nullptr) << c.what;
        EXPECT_EQ (xml->getTagName(), "R") << c.what;
        EXPECT_EQ (xml->getStringAttribute ("a"), "x'y") << c.what;
        ASSERT_NE (xml->getChildByName ("VALUE"), nullptr) << c.what;
        EXPECT_EQ (xml->getChildByName ("VALUE")->getStringAttribute ("name"), "k") << c.what;
        EXPECT_EQ (xml->getChildByName ("VALUE")->getStringAttribute ("val"), "v") << c.what;
    }
}

// Every case in the list below must give null, from empty input to constructs the reader does not
// take, such as processing instructions, a doctype, CDATA and a byte order mark.
TEST (SavedStateReader, RefusesTextsBeyondItsShapeOrLimits)
{
    // Builds depth nested a elements, so depth counts element levels.
    auto nested = [] (int depth)
    {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };

    // A root with count children is count + 1 elements in all, which is why maximumElements - 1
    // children is the largest accepted.
    auto children = [] (int count)
    {
        std::string s = "<R>";
        for (int i = 0; i < count; ++i) s += "<c/>";
        return s + "</R>";
    };

    // Attributes a0, a1 and so on, each with an empty value and a space before it.
    auto attributes = [] (int count)
    {
        std::string s = "<R";
        for (int i = 0; i < count; ++i) s += " a" + std::to_string (i) + "=\"\"";
        return s + "/>";
    };

    // The value lambda sets the length of one attribute value in bytes, and the name lambda the
    // length of the tag name.
    const auto value = [] (size_t bytes) { return "<R a=\"" + std::string (bytes, 'v') + "\"/>"; };
    const auto name = [] (size_t bytes) { return "<" + std::string (bytes, 'n') + "/>"; };

    // Each limit: the largest document it lets through, then one step more.
    ASSERT_NE (parse (nested (SavedStateReader::maximumDepth)), nullptr);
    ASSERT_NE (parse (children (SavedStateReader::maximumElements - 1)), nullptr);
    ASSERT_NE (parse (attributes (SavedStateReader::maximumAttributes)), nullptr);
    ASSERT_NE (parse (value (SavedStateReader::maximumValueBytes)), nullptr);
    ASSERT_NE (parse (name (SavedStateReader::maximumNameBytes)), nullptr);

    struct Case { const char* what; std::string text; };
    const Case cases[] {
        { "nothing", "" },
        { "only whitespace", "  \n" },
        { "too deep", nested (SavedStateReader::maximumDepth + 1) },
        { "too many elements", children (SavedStateReader::maximumElements) },
        { "too many attributes", attributes (SavedStateReader::maximumAttributes + 1) },
        { "a value too long", value (SavedStateReader::maximumValueBytes + 1) },
        { "a name too long", name (SavedStateReader::maximumNameBytes + 1) },
        { "a text too long", "<R>" + std::string (SavedStateReader::maximumTextBytes, ' ') + "</R>" },
        { "an attribute without quotes", "<R a=v/>" },
        { "an attribute without a value", "<R a/>" },
        { "attributes run together", "<R a=\"1\"b=\"2\"/>" },
        { "a raw < in a value", "<R a=\"<\"/>" },
        { "a raw & in a value", "<R a=\"&\"/>" },
        { "a control character in a value", "<R a=\"\x01\"/>" },
        { "a reference without digits", "<R a=\"&#;\"/>" },
        { "a hexadecimal reference with a capital X", "<R a=\"&#X41;\"/>" },
        { "a reference without its semicolon", "<R a=\"&#65\"/>" },
        { "an unterminated reference at the end", "<R a=\"&#x41" },
        { "a long run of reference digits", "<R a=\"&#" + std::string (100000, '9') + ";\"/>" },
        { "a declaration without a version", "<?xml encoding=\"UTF-8\"?><R/>" },
        { "a declaration that never ends", "<?xml version=\"1.0\"<R/>" },
        { "a processing instruction", "<?pi x?><R/>" },
        { "a processing instruction in an element", "<R><?pi x?>text</R>" },
        { "a doctype", "<!DOCTYPE R><R/>" },
        { "CDATA", "<R><![CDATA[x]]></R>" },
        { "an end tag in another case", "<R></r>" },
        { "an end tag with attributes", "<R></R a=\"1\">" },
        { "a name starting with a digit", "<1R/>" },
        { "a non-ASCII name", "<\xc3\xa9/>" },
        { "a byte order mark", "\xef\xbb\xbf<R/>" },
        { "an unclosed root", "<R>" },
        { "an unfinished tag", "<R" },
        { "an unfinished empty tag", "<R/" },
        { "a NUL after the root", std::string ("<R/>\0", 5) },
    };

    // Each case must return null, not a partial tree.
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text), nullptr) << c.what;
}

// The cases mark the edges of each encoded length, overlong forms, surrogates, values past
// U+10FFFF and sequences cut short at the end or in the middle.
TEST (SavedStateReader, ChecksUtf8Strictly)
{
    struct Case { const char* bytes; bool valid; };
    const Case cases[] {
        { "ascii", true },
        { "\xc2\x80", true },            // U+0080, the first two-byte form
        { "\xdf\xbf", true },
        { "\xe0\xa0\x80", true },        // U+0800
        { "\xed\x9f\xbf", true },        // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true },        // U+E000, just above them
        { "\xef\xbf\xbf", true },
        { "\xf0\x90\x80\x80", true },    // U+10000
        { "\xf4\x8f\xbf\xbf", true },    // U+10FFFF
        { "\x80", false },               // a continuation byte alone
        { "\xc0\x80", false },           // overlong NUL
        { "\xc1\xbf", false },           // overlong
        { "\xe0\x9f\xbf", false },       // overlong three-byte form
        { "\xed\xa0\x80", false },       // a surrogate
        { "\xf0\x8f\xbf\xbf", false },   // overlong four-byte form
        { "\xf4\x90\x80\x80", false },   // beyond U+10FFFF
        { "\xf5\x80\x80\x80", false },
        { "\xff", false },
        { "a\xc3", false },              // cut short at the end
        { "\xe2\x82", false },
        { "\xf0\x9f\x8e", false },
        { "\xe2\x28\xa1", false },       // a continuation missing in the middle
    };

    // strlen gives the length, so no case may hold a NUL byte. A failure prints the bytes in hex.
    for (const auto& c : cases)
        EXPECT_EQ (SavedStateReader::isValidUtf8 (reinterpret_cast<const juce::uint8*> (c.bytes), std::strlen (c.bytes)), c.valid)
            << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
}
} // namespace kelpo
