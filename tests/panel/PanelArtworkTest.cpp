/*
 * Checks that every SVG document PanelArtwork supplies (icons and toggles in normal, over and down
 * colourings, captions, the logo) parses as a JUCE drawing, renders its marks and plate in the
 * expected colours, and has bounds equal to its own width and height attributes. allCases builds
 * one ArtworkCase per drawing from iconCase, toggleCase and captionCase. INSTANTIATE_TEST_SUITE_P
 * feeds each case to the parameterised tests, which rely on the helpers parse, render, countPixels
 * and documentSize. Separate tests check that out-of-range indices give empty documents, and one
 * writes a contact sheet PNG for visual inspection.
 */
#include "panel/PanelArtwork.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kelpo
{
namespace
{
using Icon = PanelArtwork::Icon;
using Toggle = PanelArtwork::Toggle;
using Colouring = PanelArtwork::Colouring;

const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };
// The plate expected behind the over and down icon colourings. It differs from black by one unit
// of blue, and pixel comparisons are exact.
const juce::Colour nearBlack { 0xff000001 };
// The level icon's plate in its normal colouring; it matches the "#d11f00" source token in
// iconCase.
const juce::Colour levelRed { 0xffd11f00 };
const juce::Colour overColour { 0xffd1be32 };
const juce::Colour downColour { 0xfffff12d };
const juce::Colour logoPlate { 0xff1a1a1a };

/** What one document must show when it is drawn. */
struct Look
{
    // Must cover more than 20 rendered pixels exactly.
    juce::Colour marks;
    bool hasPlate;              // a plate fills the document (probed at its left edge, halfway down)
    // Compared only when hasPlate is true.
    juce::Colour plate;
    std::vector<juce::Colour> absent; // colours no pixel may have (the other colourings' marks)
};

/** One drawing: its documents (three colourings, or one) and what each must look like. */
struct ArtworkCase
{
    // Also becomes the gtest parameter name, so it must stay a valid identifier and unique across
    // cases.
    std::string name;
    // With three documents, the order is normal, over, down, and looks is indexed in parallel.
    std::vector<juce::MemoryBlock> documents;
    std::vector<Look> looks;
    std::vector<std::string> sourceTokens; // colour tokens the colourings overwrite
    float expectedWidth = 0, expectedHeight = 0; // the size the icon is laid out for, in pixels; 0 = none
};

// gtest prints a parameter in failure messages with this instead of dumping the struct's bytes.
void PrintTo (const ArtworkCase& c, std::ostream* out) { *out << c.name; }

// The order normal, over, down is relied on: tests treat index 0 as the source text and compare
// looks by index.
std::vector<juce::MemoryBlock> colouringsOf (Icon icon)
{
    return { PanelArtwork::iconDocument (icon, Colouring::normal), PanelArtwork::iconDocument (icon, Colouring::over),
             PanelArtwork::iconDocument (icon, Colouring::down) };
}

std::vector<juce::MemoryBlock> colouringsOf (Toggle toggle)
{
    return { PanelArtwork::toggleDocument (toggle, Colouring::normal),
             PanelArtwork::toggleDocument (toggle, Colouring::over),
             PanelArtwork::toggleDocument (toggle, Colouring::down) };
}

// Every icon has a plate. In the normal colouring it has white marks on black, or on levelRed for
// the level icon; over and down have their own mark colour on nearBlack. Each colouring forbids
// the other two mark colours, and the source tokens are the white and plate hex codes.
ArtworkCase iconCase (const char* name, Icon icon, float expectedWidth = 0, float expectedHeight = 0)
{
    const bool level = icon == Icon::levelIcon;
    const auto plate = level ? levelRed : black;
    return { name,
             colouringsOf (icon),
             { { white, true, plate, { overColour, downColour } },
               { overColour, true, nearBlack, { white, downColour } },
               { downColour, true, nearBlack, { white, overColour } } },
             { "#ffffff", level ? "#d11f00" : "#000000" },
             expectedWidth,
             expectedHeight };
}

// Toggles have no plate, so only a transparent corner is checked, and their one source token is
// black.
ArtworkCase toggleCase (const char* name, Toggle toggle)
{
    return { name,
             colouringsOf (toggle),
             { { black, false, {}, { overColour, downColour } },
               { overColour, false, {}, { black, downColour } },
               { downColour, false, {}, { black, overColour } } },
             { "#000000" } };
}

// Names are one-based, so index 0 gives "caption1". sourceTokens stays empty, which is harmless
// because the token test skips single-document cases.
ArtworkCase captionCase (int index)
{
    // index 9 is the LFO badge, a white drawing on a black rectangle; the others are white
    // letters in a black rim on nothing
    const bool badge = index == 9;
    return { "caption" + std::to_string (index + 1),
             { PanelArtwork::captionDocument (index) },
             { { white, badge, black, {} } } };
}

// 96 / 25.4 ≈ 3.78, so the level icon's 10.557468 mm width is about 39.9 px.
constexpr float mm = 96.0f / 25.4f; // the SVG parser's pixels per millimetre

std::vector<ArtworkCase> allCases()
{
    std::vector<ArtworkCase> cases {
        // the module knobs' icons, at the document sizes they are laid out for
        iconCase ("masterPitchIcon", Icon::masterPitchIcon, 60.647785f, 27.477957f),
        iconCase ("levelIcon", Icon::levelIcon, 10.557468f * mm, 6.4400449f * mm),
        iconCase ("pitchIcon", Icon::pitchIcon, 45.000099f, 12.96875f),
        iconCase ("triangleIcon", Icon::triangleIcon, 41.447117f, 25.304544f),
        iconCase ("sawtoothIcon", Icon::sawtoothIcon, 41.447117f, 25.304544f),
        iconCase ("pwmIcon", Icon::pwmIcon, 35.09375f, 13.28135f),
        iconCase ("pwmLevelIcon", Icon::pwmLevelIcon, 41.447117f, 25.304544f),
        iconCase ("phaseModIcon", Icon::phaseModIcon, 50.843849f, 27.71875f),
        iconCase ("squareIcon", Icon::squareIcon, 41.447117f, 25.304544f),
        iconCase ("subIcon", Icon::subIcon, 32.8125f, 13.28125f),
        iconCase ("noiseIcon", Icon::noiseIcon, 39.963913f, 27.731337f),
        iconCase ("lowPassFrequencyIcon", Icon::lowPassFrequencyIcon, 41.447117f, 25.304544f),
        iconCase ("resonanceIcon", Icon::resonanceIcon, 41.447117f, 25.304544f),
        iconCase ("highPassFrequencyIcon", Icon::highPassFrequencyIcon, 41.447117f, 25.304544f),
        iconCase ("feedbackIcon", Icon::feedbackIcon, 33.312599f, 27.093851f),
        // the preset buttons and the active module's controls
        iconCase ("preset1Icon", Icon::preset1Icon),
        iconCase ("preset2Icon", Icon::preset2Icon),
        iconCase ("preset3Icon", Icon::preset3Icon),
        iconCase ("preset4Icon", Icon::preset4Icon),
        iconCase ("preset5Icon", Icon::preset5Icon),
        iconCase ("noteIcon", Icon::noteIcon),
        iconCase ("velocityIcon", Icon::velocityIcon),
        iconCase ("m1Icon", Icon::m1Icon),
        iconCase ("m2Icon", Icon::m2Icon),
        iconCase ("m3Icon", Icon::m3Icon),
        iconCase ("m4Icon", Icon::m4Icon),
        iconCase ("lfoWaveformIcon", Icon::lfoWaveformIcon),
        iconCase ("frequencyIcon", Icon::frequencyIcon),
        iconCase ("egDelayIcon", Icon::egDelayIcon),
        iconCase ("egAttackIcon", Icon::egAttackIcon),
        iconCase ("egDecayIcon", Icon::egDecayIcon),
        iconCase ("egSustainIcon", Icon::egSustainIcon),
        iconCase ("egReleaseIcon", Icon::egReleaseIcon),
        toggleCase ("singleShotToggle", Toggle::singleShotToggle),
        toggleCase ("repeatToggle", Toggle::repeatToggle),
        toggleCase ("restartToggle", Toggle::restartToggle),
    };

    for (int i = 0; i < PanelArtwork::numCaptions; ++i)
        cases.push_back (captionCase (i));

    // The logo has a single colouring: downColour marks on a logoPlate background.
    cases.push_back ({ "logo",
                       { PanelArtwork::logoDocument() },
                       { { downColour, true, logoPlate, {} } } });
    return cases;
}

juce::String textOf (const juce::MemoryBlock& document)
{
    return juce::String::createStringFromData (document.getData(), (int) document.getSize());
}

std::unique_ptr<juce::Drawable> parse (const juce::MemoryBlock& document)
{
    // Returns null for data it cannot recognise; SVG text comes back as a DrawableComposite, which
    // is checked in the first test.
    return juce::Drawable::createFromImageData (document.getData(), document.getSize());
}

/** The document's own width and height attributes, as the SVG parser reads them. */
juce::Point<float> documentSize (const juce::MemoryBlock& document)
{
    // A document that is not XML yields the point (0, 0).
    auto svg = juce::parseXML (textOf (document));

    if (svg == nullptr)
        return {};

    // "10.5mm" becomes 10.5 * mm ≈ 39.7 px. Anything else is read by getFloatValue, which stops at
    // the first non-numeric character, so "45px" reads as 45.
    auto lengthOf = [] (const juce::String& text)
    { return text.endsWith ("mm") ? text.dropLastCharacters (2).getFloatValue() * mm : text.getFloatValue(); };

    return { lengthOf (svg->getStringAttribute ("width")), lengthOf (svg->getStringAttribute ("height")) };
}

/** Draws the document's bounds onto a transparent image at least 100 pixels on its short side. */
juce::Image render (juce::Drawable& drawable)
{
    const auto bounds = drawable.getDrawableBounds();
    // The scale is at least 4 and lifts the short side to 100 px. Bounds of 41.45 × 25.30 give 100
    // / 25.30 ≈ 3.95, so the scale is 4 and the image 166 × 101. Bounds of 10 × 5 give scale 20
    // and a 200 × 100 image.
    const auto scale = juce::jmax (4.0f, 100.0f / juce::jmin (bounds.getWidth(), bounds.getHeight()));
    juce::Image image (juce::Image::ARGB, juce::roundToInt (bounds.getWidth() * scale),
                       juce::roundToInt (bounds.getHeight() * scale), true);
    juce::Graphics g (image);
    // stretchToFit maps the drawable bounds onto the whole image, so the document's edges land on
    // the image's edges.
    drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    return image;
}

// Matches exact ARGB values only, so antialiased pixels blended with the background are not
// counted.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;

    return count;
}

class PanelArtworkTest : public ::testing::TestWithParam<ArtworkCase>
{
};

TEST_P (PanelArtworkTest, everyDocumentParsesIntoADrawing)
{
    for (const auto& document : GetParam().documents)
    {
        ASSERT_GT (document.getSize(), 0u) << "an empty document makes the panel show its fallback text";
        auto drawable = parse (document);
        ASSERT_NE (drawable, nullptr);
        // A raster image would parse as a different Drawable subclass, so this cast separates SVG
        // from other formats.
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr) << "not read as SVG";
        EXPECT_GT (composite->getNumChildComponents(), 0);
    }
}

TEST_P (PanelArtworkTest, colouringsDifferOnlyInTheirColourTokens)
{
    const auto& c = GetParam();

    if (c.documents.size() < 3)
        return; // captions and the logo have one colouring

    const auto& normal = c.documents[0];
    const auto* source = static_cast<const char*> (normal.getData());

    // every colour of the normal drawing is one the colourings overwrite, so none stays behind
    const auto text = textOf (normal);
    // Every '#' in the normal text is treated as the start of a 7-character token that must be one
    // of sourceTokens, including any '#' that is not a colour.
    for (int at = text.indexOfChar ('#'); at >= 0; at = text.indexOfChar (at + 1, '#'))
    {
        const auto token = text.substring (at, at + 7).toStdString();
        EXPECT_NE (std::find (c.sourceTokens.begin(), c.sourceTokens.end(), token), c.sourceTokens.end())
            << "colour " << token << " at " << at;
    }

    for (size_t k = 1; k < 3; ++k)
    {
        const auto& coloured = c.documents[k];
        // Colourings swap tokens of equal length, which keeps byte positions aligned so the
        // documents can be compared index by index.
        ASSERT_EQ (coloured.getSize(), normal.getSize());
        const auto* bytes = static_cast<const char*> (coloured.getData());
        int changedBytes = 0;

        for (size_t i = 0; i < normal.getSize(); ++i)
        {
            if (source[i] == bytes[i])
                continue;

            ++changedBytes;
            bool insideToken = false;

            // A changed byte at i must fall within a source token that starts between i-6 and i,
            // and the coloured document must still have '#' at that start. For a token at 100, a
            // change at 103 tries starts 97 to 103 and matches at 100.
            for (size_t start = i >= 6 ? i - 6 : 0; start <= i && ! insideToken; ++start)
                for (const auto& token : c.sourceTokens)
                    if (start + 7 <= normal.getSize() && std::string (source + start, 7) == token
                        && bytes[start] == '#')
                        insideToken = true;

            EXPECT_TRUE (insideToken) << "colouring " << k << " changes byte " << i << " outside a colour token";
        }

        // Zero changed bytes would mean this colouring is identical to the normal one.
        EXPECT_GT (changedBytes, 0) << "colouring " << k << " equals the normal one";
    }
}

TEST_P (PanelArtworkTest, drawsItsMarksAndPlateInTheColouringsColours)
{
    const auto& c = GetParam();
    // One look per document; the loop below indexes both by k.
    ASSERT_EQ (c.documents.size(), c.looks.size());

    for (size_t k = 0; k < c.documents.size(); ++k)
    {
        SCOPED_TRACE ("colouring " + std::to_string (k));
        auto drawable = parse (c.documents[k]);
        ASSERT_NE (drawable, nullptr);
        const auto image = render (*drawable);
        const auto& look = c.looks[k];

        EXPECT_GT (countPixels (image, look.marks), 20) << "marks missing";

        for (const auto& colour : look.absent)
            EXPECT_EQ (countPixels (image, colour), 0) << "a mark of another colouring: " << colour.toDisplayString (true);

        // Probes 1/30 of the width in from the left, halfway down. A 166 × 101 image gives the
        // pixel (5, 50).
        const auto edge = image.getPixelAt (image.getWidth() / 30, image.getHeight() / 2);

        if (look.hasPlate)
            EXPECT_EQ (edge, look.plate) << edge.toDisplayString (true);
        else
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "background not transparent";
    }
}

TEST_P (PanelArtworkTest, drawableBoundsAreTheDocumentSize)
{
    const auto& c = GetParam();

    for (const auto& document : c.documents)
    {
        const auto size = documentSize (document);
        auto drawable = parse (document);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();

        // The origin must be within 0.01 px of (0, 0) and the size within 1% of the attributes.
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getWidth(), size.x, 0.01f * size.x);
        EXPECT_NEAR (bounds.getHeight(), size.y, 0.01f * size.y);

        // Zero means no laid-out size was given; otherwise the attributes must match it within
        // 0.1%.
        if (c.expectedWidth > 0)
        {
            EXPECT_NEAR (size.x, c.expectedWidth, 0.001f * c.expectedWidth);
            EXPECT_NEAR (size.y, c.expectedHeight, 0.001f * c.expectedHeight);
        }
    }
}

// Each case's name becomes the test's suffix, for example
// Drawings/PanelArtworkTest.everyDocumentParsesIntoADrawing/logo.
INSTANTIATE_TEST_SUITE_P (Drawings, PanelArtworkTest, ::testing::ValuesIn (allCases()),
                          [] (const auto& info) { return info.param.name; });

TEST (PanelArtworkRange, captionsOutsideTheTwelveAreEmpty)
{
    // Both the index just below the valid range and the one just above give empty blocks, while
    // the last valid index does not.
    EXPECT_EQ (PanelArtwork::captionDocument (-1).getSize(), 0u);
    EXPECT_EQ (PanelArtwork::captionDocument (PanelArtwork::numCaptions).getSize(), 0u);
    EXPECT_GT (PanelArtwork::captionDocument (PanelArtwork::numCaptions - 1).getSize(), 0u);
}

TEST (PanelArtworkRange, iconsAndTogglesOutsideTheirListsAreEmpty)
{
    // 33 equals the number of icons listed in allCases and 3 the number of toggles; casting these
    // values must yield empty documents.
    EXPECT_EQ (PanelArtwork::iconDocument (static_cast<Icon> (33), Colouring::over).getSize(), 0u);
    EXPECT_EQ (PanelArtwork::toggleDocument (static_cast<Toggle> (3), Colouring::down).getSize(), 0u);
}

/** Writes every drawing, in each colouring, at about the sizes the panel shows them into
    panel-artwork.png beside the test executable, for a person to look at. */
TEST (PanelArtworkContactSheet, writesEveryDrawingIntoOnePicture)
{
    const auto cases = allCases();
    constexpr int cellWidth = 200, cellHeight = 64, columns = 4;
    // This is a ceiling division: 50 cases would give (50 + 3) / 4 = 13 rows.
    const int rows = ((int) cases.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, rows * cellHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff323e44)); // the window's background behind transparent tabs

    for (size_t i = 0; i < cases.size(); ++i)
    {
        // Case i goes to column i % 4 and row i / 4. reduced(3) leaves a 194 × 58 cell with a 6 px
        // gap between neighbours.
        auto cell = juce::Rectangle<int> ((int) (i % columns) * cellWidth, (int) (i / columns) * cellHeight,
                                                cellWidth, cellHeight)
                              .reduced (3);
        g.setColour (juce::Colour (0xffa0a0a0));
        g.fillRect (cell);
        g.setColour (juce::Colours::black);
        g.setFont (11.0f);
        // removeFromTop takes a 13 px label strip, leaving 45 px of height for the drawings.
        g.drawText (cases[i].name, cell.removeFromTop (13), juce::Justification::centredLeft);

        const auto& documents = cases[i].documents;
        // 194 / 3 = 64 px per colouring, and a single-document case gets all 194 px.
        const int width = cell.getWidth() / (int) documents.size();

        for (size_t k = 0; k < documents.size(); ++k)
            if (auto drawable = parse (documents[k]))
                drawable->drawWithin (g, cell.removeFromLeft (width).reduced (2).toFloat(),
                                      juce::RectanglePlacement::centred, 1.0f);
    }

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("panel-artwork.png");
    // FileOutputStream appends to an existing file, so the old sheet is removed first.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    EXPECT_GT (file.getSize(), 0);
}
} // namespace
} // namespace kelpo
