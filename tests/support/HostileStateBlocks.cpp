/*
 * Builds saved-state blocks from a four-byte magic, a 32-bit little-endian length and the settings
 * text. It then lists cases that damage, in turn, the length, the encoding, the XML structure and
 * the sizes. Each case pairs a block with whether a restore is expected to take effect. The valid
 * document sets a single value, so a restore that took effect can be seen.
 */
#include "support/HostileStateBlocks.h"

namespace kelpo::test::HostileStateBlocks
{
namespace
{
// The root, open and close tags are built once and shared by every case, so each case differs from
// the valid document only in its own fault.
const std::string root = "KelpoEditPluginSettings";
const std::string open = "<" + root + ">";
const std::string close = "</" + root + ">";
const std::string toolTipsOff = "<VALUE name=\"toolTips\" val=\"0\"/>";
const std::string valid = open + toolTipsOff + close;

// Joins part times times, and reserving first avoids regrowth for the hundred-thousand-fold
// repeats used in the deep nesting case.
std::string repeated (const std::string& part, int times)
{
    std::string s;
    s.reserve (part.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}
} // namespace

juce::MemoryBlock wrap (const std::string& text, bool withNul, long long lengthField)
{
    // A negative lengthField means the text's own size is used; any other value is truncated to 32
    // bits, so 0x80000000 plus the size keeps its top bit set.
    const auto length = lengthField >= 0 ? (juce::uint32) lengthField : (juce::uint32) text.size();
    juce::MemoryBlock block;
    // The magic is written as four raw characters, not as a number, so its byte order is fixed.
    const char magic[4] { 'V', 'C', '2', '!' };
    block.append (magic, 4);

    // Writes the length low byte first, so a length of 300 gives 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i)
    {
        const auto b = (char) (length >> (8 * i));
        block.append (&b, 1);
    }

    block.append (text.data(), text.size());

    if (withNul)
        block.append ("", 1);

    return block;
}

std::vector<Case> make()
{
    // This 100000-character value fills the huge attribute case, while the huge name case builds
    // its own run of 100000 characters.
    const auto hugeValue = std::string (100000, 'A');

    // As many settings as the reader takes, with keys that differ only at their ends: the
    // most work storing them can be.
    std::string manyLongKeys = open + toolTipsOff;
    // Each key is 7900 'k's followed by a decimal index, so the 125 keys differ only in their last
    // digits.
    const auto keyPrefix = std::string (7900, 'k');
    for (int i = 0; i < 125; ++i)
        manyLongKeys += "<VALUE name=\"" + keyPrefix + std::to_string (i) + "\" val=\"\"/>";
    manyLongKeys += close;

    // Cases marked true keep the whole valid document within the stated length, even when the
    // field overshoots the block or no NUL follows. A length that cuts the text short, a zero
    // length and a top-bit length are all expected to change nothing.
    return {
        // The length field and the end of the text.
        { "a valid block", wrap (valid), true },
        { "a text without a NUL", wrap (valid, false), true },
        { "a length field larger than the block", wrap (valid, true, 0x7FFFFFF0), true },
        { "a length field larger than the block, no NUL", wrap (valid, false, 100000), true },
        { "a length field that cuts the text short", wrap (valid, true, (long long) valid.size() - 3), false },
        { "a length of 0", wrap (valid, true, 0), false },
        { "a length with the top bit set", wrap (valid, true, 0x80000000LL + (long long) valid.size()), false },
        { "a NUL inside the text", wrap (open + toolTipsOff + std::string (1, '\0') + close), false },
        { "a magic and a length only", wrap ("", false), false },

        // Text that is not UTF-8.
        { "invalid UTF-8 at the end", wrap (valid + "\xE2\x82", false), false },
        { "a lead byte as the last byte", wrap (valid + "\xC3", false), false },
        { "invalid UTF-8 in the middle", wrap (open + "<VALUE name=\"toolTips\" val=\"\xFF\xFE\"/>" + close), false },
        { "an overlong encoding", wrap (open + "<VALUE name=\"toolTips\" val=\"\xC0\xAF\"/>" + close), false },
        { "an encoded surrogate", wrap (open + "<VALUE name=\"toolTips\" val=\"\xED\xA0\x80\"/>" + close), false },
        { "a stray continuation byte", wrap (open + "\x80" + toolTipsOff + close), false },

        // Constructs that never end, or are not of the document's shape.
        { "an unterminated decimal reference", wrap (open + "<VALUE name=\"toolTips\" val=\"&#12345"), false },
        { "an unterminated hexadecimal reference", wrap (open + "<VALUE name=\"toolTips\" val=\"&#x1F"), false },
        { "a hexadecimal reference without its semicolon", wrap (open + "<VALUE name=\"toolTips\" val=\"&#x41414141\"/>" + close), false },
        { "a reference beyond Unicode", wrap (open + "<VALUE name=\"toolTips\" val=\"&#1114112;\"/>" + close), false },
        { "a reference to NUL", wrap (open + "<VALUE name=\"toolTips\" val=\"&#0;\"/>" + close), false },
        { "a reference to a surrogate", wrap (open + "<VALUE name=\"toolTips\" val=\"&#xD800;\"/>" + close), false },
        { "an unknown entity", wrap (open + "<VALUE name=\"toolTips\" val=\"&nbsp;\"/>" + close), false },
        { "a processing instruction inside an element, then text", wrap (open + "<?pi data?>text" + toolTipsOff + close), false },
        { "a declaration after the start", wrap (" <?xml version=\"1.0\"?>" + valid), false },
        { "a comment", wrap (open + "<!-- note -->" + toolTipsOff + close), false },
        { "text inside the root", wrap (open + "words" + toolTipsOff + close), false },
        { "an unterminated attribute value", wrap (open + "<VALUE name=\"toolTips\" val=\"0"), false },
        { "an unterminated start tag", wrap (open + "<VALUE name=\"toolTips\" val=\"0\""), false },
        { "a missing end tag", wrap (open + toolTipsOff), false },
        { "an end tag of another element", wrap (open + toolTipsOff + "</KelpoEditPluginSetting>"), false },
        { "a second root", wrap (valid + "<Other/>"), false },
        { "a duplicate attribute", wrap (open + "<VALUE name=\"toolTips\" val=\"0\" val=\"1\"/>" + close), false },
        { "deep nesting", wrap (open + toolTipsOff + repeated ("<a>", 100000) + repeated ("</a>", 100000) + close), false },
        { "too many elements", wrap (open + repeated (toolTipsOff, 5000) + close), false },
        { "many long keys", wrap (manyLongKeys), true },
        { "a huge attribute", wrap (open + "<VALUE name=\"toolTips\" val=\"0\" note=\"" + hugeValue + "\"/>" + close), false },
        { "a text beyond the size limit", wrap (open + toolTipsOff + std::string (2 * 1024 * 1024, ' ') + close), false },
        { "a huge name", wrap (open + "<VALUE name=\"toolTips\" val=\"0\" " + std::string (100000, 'n') + "=\"x\"/>" + close), false },
    };
}
} // namespace kelpo::test::HostileStateBlocks
