/*
 * Builds the panel's SVG documents from the drawings compiled into the plug-in: icons, toggle
 * glyphs, caption boxes and the logo. Three tables list the drawings, one per kind, and static
 * asserts tie each table's length to its enum or caption count. Each request copies the stored
 * bytes into a new block. For the over and down colourings it then rewrites fixed-length colour
 * tokens in that copy. An index outside a table gives an empty block.
 */
#include "panel/PanelArtwork.h"

#include "BinaryData.h"

#include <cstring>
#include <iterator>

namespace kelpo
{
namespace
{
// The drawings are kept in their normal colouring only (tools/artwork/make_artwork.py writes
// them). The over and down colourings are made by overwriting 7-character colour tokens, so the
// three documents of one drawing have the same length.
constexpr const char* iconMarks = "#ffffff";
// In the over and down colourings, each plate colour listed here becomes overAndDownPlate.
constexpr const char* iconPlates[] = { "#000000", "#d11f00" }; // the level drawing's plate is red
constexpr const char* toggleMarks = "#000000";

// Mark colours for the over and down colourings, written wherever iconMarks or toggleMarks stood.
constexpr const char* overMarks = "#d1be32";
constexpr const char* downMarks = "#fff12d";
constexpr const char* overAndDownPlate = "#000001";

// A '#' and six hex digits. Every token and its replacement have this length, so a rewrite never
// changes the document's size.
constexpr size_t tokenLength = 7;

// One compiled-in drawing: its bytes and its length, as the resource header gives them.
struct Resource
{
    const char* data;
    int size;
};

// In the order of PanelArtwork::Icon.
const Resource iconResources[] = {
    { KelpoResources::masterPitchIcon_svg, KelpoResources::masterPitchIcon_svgSize },
    { KelpoResources::levelIcon_svg, KelpoResources::levelIcon_svgSize },
    { KelpoResources::pitchIcon_svg, KelpoResources::pitchIcon_svgSize },
    { KelpoResources::triangleIcon_svg, KelpoResources::triangleIcon_svgSize },
    { KelpoResources::sawtoothIcon_svg, KelpoResources::sawtoothIcon_svgSize },
    { KelpoResources::pwmIcon_svg, KelpoResources::pwmIcon_svgSize },
    { KelpoResources::pwmLevelIcon_svg, KelpoResources::pwmLevelIcon_svgSize },
    { KelpoResources::phaseModIcon_svg, KelpoResources::phaseModIcon_svgSize },
    { KelpoResources::squareIcon_svg, KelpoResources::squareIcon_svgSize },
    { KelpoResources::subIcon_svg, KelpoResources::subIcon_svgSize },
    { KelpoResources::noiseIcon_svg, KelpoResources::noiseIcon_svgSize },
    { KelpoResources::lowPassFrequencyIcon_svg, KelpoResources::lowPassFrequencyIcon_svgSize },
    { KelpoResources::resonanceIcon_svg, KelpoResources::resonanceIcon_svgSize },
    { KelpoResources::highPassFrequencyIcon_svg, KelpoResources::highPassFrequencyIcon_svgSize },
    { KelpoResources::feedbackIcon_svg, KelpoResources::feedbackIcon_svgSize },
    { KelpoResources::preset1Icon_svg, KelpoResources::preset1Icon_svgSize },
    { KelpoResources::preset2Icon_svg, KelpoResources::preset2Icon_svgSize },
    { KelpoResources::preset3Icon_svg, KelpoResources::preset3Icon_svgSize },
    { KelpoResources::preset4Icon_svg, KelpoResources::preset4Icon_svgSize },
    { KelpoResources::preset5Icon_svg, KelpoResources::preset5Icon_svgSize },
    { KelpoResources::noteIcon_svg, KelpoResources::noteIcon_svgSize },
    { KelpoResources::velocityIcon_svg, KelpoResources::velocityIcon_svgSize },
    { KelpoResources::m1Icon_svg, KelpoResources::m1Icon_svgSize },
    { KelpoResources::m2Icon_svg, KelpoResources::m2Icon_svgSize },
    { KelpoResources::m3Icon_svg, KelpoResources::m3Icon_svgSize },
    { KelpoResources::m4Icon_svg, KelpoResources::m4Icon_svgSize },
    { KelpoResources::lfoWaveformIcon_svg, KelpoResources::lfoWaveformIcon_svgSize },
    { KelpoResources::frequencyIcon_svg, KelpoResources::frequencyIcon_svgSize },
    { KelpoResources::egDelayIcon_svg, KelpoResources::egDelayIcon_svgSize },
    { KelpoResources::egAttackIcon_svg, KelpoResources::egAttackIcon_svgSize },
    { KelpoResources::egDecayIcon_svg, KelpoResources::egDecayIcon_svgSize },
    { KelpoResources::egSustainIcon_svg, KelpoResources::egSustainIcon_svgSize },
    { KelpoResources::egReleaseIcon_svg, KelpoResources::egReleaseIcon_svgSize },
};

// This checks only the count against the last enumerator. A drawing listed out of order still
// compiles and shows under the wrong icon.
static_assert (std::size (iconResources) == static_cast<size_t> (PanelArtwork::Icon::egReleaseIcon) + 1,
               "one drawing per icon");

// In the order of PanelArtwork::Toggle.
const Resource toggleResources[] = {
    { KelpoResources::singleShotToggle_svg, KelpoResources::singleShotToggle_svgSize },
    { KelpoResources::repeatToggle_svg, KelpoResources::repeatToggle_svgSize },
    { KelpoResources::restartToggle_svg, KelpoResources::restartToggle_svgSize },
};

// Like the icon table, the toggle table must follow the enum's order. Only its length is checked
// here.
static_assert (std::size (toggleResources) == static_cast<size_t> (PanelArtwork::Toggle::restartToggle) + 1,
               "one drawing per toggle");

// In the order the Edit tab creates its caption boxes.
const Resource captionResources[] = {
    { KelpoResources::caption01Oscillator1_svg, KelpoResources::caption01Oscillator1_svgSize },
    { KelpoResources::caption02Oscillator2_svg, KelpoResources::caption02Oscillator2_svgSize },
    { KelpoResources::caption03Oscillator3_svg, KelpoResources::caption03Oscillator3_svgSize },
    { KelpoResources::caption04Mixer_svg, KelpoResources::caption04Mixer_svgSize },
    { KelpoResources::caption05LowPass1_svg, KelpoResources::caption05LowPass1_svgSize },
    { KelpoResources::caption06HighPass_svg, KelpoResources::caption06HighPass_svgSize },
    { KelpoResources::caption07LowPass2_svg, KelpoResources::caption07LowPass2_svgSize },
    { KelpoResources::caption08Output_svg, KelpoResources::caption08Output_svgSize },
    { KelpoResources::caption09Modulation_svg, KelpoResources::caption09Modulation_svgSize },
    { KelpoResources::caption10LfoBadge_svg, KelpoResources::caption10LfoBadge_svgSize },
    { KelpoResources::caption11Lfo_svg, KelpoResources::caption11Lfo_svgSize },
    { KelpoResources::caption12Envelope_svg, KelpoResources::caption12Envelope_svgSize },
};

// A caption added to or removed from this table without changing numCaptions fails to compile.
static_assert (std::size (captionResources) == PanelArtwork::numCaptions, "one drawing per caption box");

// The block holds its own copy, so overwriteToken edits that copy and never the compiled-in
// resource.
juce::MemoryBlock copyOf (const Resource& resource)
{
    return { resource.data, static_cast<size_t> (resource.size) };
}

// Overwrites every occurrence of `from` with `to`, both tokenLength characters long.
void overwriteToken (juce::MemoryBlock& document, const char* from, const char* to)
{
    auto* bytes = static_cast<char*> (document.getData());
    const auto size = document.getSize();

    // This bound keeps the compare inside the block. A document shorter than seven bytes is left
    // untouched, and a 10-byte one is scanned at offsets 0 to 3.
    for (size_t i = 0; i + tokenLength <= size; ++i)
    {
        if (std::memcmp (bytes + i, from, tokenLength) == 0)
        {
            std::memcpy (bytes + i, to, tokenLength);
            // Jumps past the token just written; the -1 allows for the loop's ++i. A match at
            // offset 5 resumes the scan at 12, so the new token is never searched again.
            i += tokenLength - 1;
        }
    }
}

// Any colouring other than over gives the down marks. Callers only use this for non-normal
// colourings.
const char* marksFor (PanelArtwork::Colouring colouring)
{
    return colouring == PanelArtwork::Colouring::over ? overMarks : downMarks;
}

// Returns nullptr for an enum value past the table's end, such as one cast from an out-of-range
// integer.
template <typename Enum, size_t count>
const Resource* resourceFor (const Resource (&table)[count], Enum which)
{
    const auto index = static_cast<size_t> (which);
    return index < count ? &table[index] : nullptr;
}
} // namespace

// The normal colouring returns the stored bytes unchanged. An unknown icon gives an empty block,
// which means the drawing is not available.
juce::MemoryBlock PanelArtwork::iconDocument (Icon icon, Colouring colouring)
{
    const auto* resource = resourceFor (iconResources, icon);

    if (resource == nullptr)
        return {};

    auto document = copyOf (*resource);

    if (colouring != Colouring::normal)
    {
        overwriteToken (document, iconMarks, marksFor (colouring));

        // The black plate and the red plate both become the same overAndDownPlate colour, so the
        // two hover and press looks match.
        for (const auto* plate : iconPlates)
            overwriteToken (document, plate, overAndDownPlate);
    }

    return document;
}

// Toggle glyphs have no plate. Only their marks change colour, from toggleMarks to the over or
// down marks.
juce::MemoryBlock PanelArtwork::toggleDocument (Toggle toggle, Colouring colouring)
{
    const auto* resource = resourceFor (toggleResources, toggle);

    if (resource == nullptr)
        return {};

    auto document = copyOf (*resource);

    if (colouring != Colouring::normal)
        overwriteToken (document, toggleMarks, marksFor (colouring));

    return document;
}

// A negative index or one at numCaptions or above gives an empty block rather than reading past
// the table.
juce::MemoryBlock PanelArtwork::captionDocument (int index)
{
    if (index < 0 || index >= numCaptions)
        return {};

    return copyOf (captionResources[index]);
}

// The logo has a single colouring, so it is copied without any token rewriting.
juce::MemoryBlock PanelArtwork::logoDocument()
{
    return { KelpoResources::kelpoLogo_svg, static_cast<size_t> (KelpoResources::kelpoLogo_svgSize) };
}
} // namespace kelpo
