#include <gtest/gtest.h>

#include "panel/PanelGraphic.h"

#include <cstring>

namespace kelpo
{
namespace
{
const char* const captionSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"40\" viewBox=\"0 0 200 40\">"
    "<rect x=\"0\" y=\"0\" width=\"200\" height=\"40\" fill=\"#ff0000\"/></svg>";
} // namespace

TEST (PanelGraphic, TakesHalfItsDrawingsWidthAsItsWidthInUnits)
{
    const PanelGraphic graphic (captionSvg, (int) std::strlen (captionSvg), 3320.0f, 1428.5714f);
    ASSERT_FALSE (graphic.isFallback());
    EXPECT_EQ (graphic.widthUnits, (float) graphic.getDrawable().getWidth() * 0.5f);
    EXPECT_GT (graphic.widthUnits, 0.0f);
    EXPECT_EQ (graphic.heightUnits, 7.5f);
}

TEST (PanelGraphic, ADrawingThatDoesNotParseIsReplacedByItsText)
{
    const char notSvg[] = "<svg this is not";

    for (const auto& [data, size] : { std::pair<const void*, int> { notSvg, (int) sizeof (notSvg) },
                                      std::pair<const void*, int> { nullptr, 0 } })
    {
        const PanelGraphic graphic (data, size, 830.0f, 6618.5713f);
        ASSERT_TRUE (graphic.isFallback());
        auto* text = dynamic_cast<const juce::DrawableText*> (&graphic.getDrawable());
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text->getText(), "Image not found!");
        EXPECT_GT (graphic.widthUnits, 0.0f);
    }
}

// The box is as wide as the drawing (times 20 units, less a quarter) and 7.5 units high
// (times 20, plus a tenth), centred on the caption's centre; the drawing fills its height.
TEST (PanelGraphic, PaintsItsBoxAndTheDrawingCentredInIt)
{
    const PanelGraphic graphic (captionSvg, (int) std::strlen (captionSvg), 500.0f, 500.0f);
    const float ux = 1.0f, uy = 1.0f;
    const auto box = graphic.boxFor (ux, uy);
    EXPECT_FLOAT_EQ (box.getCentreX(), 500.0f);
    EXPECT_FLOAT_EQ (box.getCentreY(), 500.0f);
    EXPECT_FLOAT_EQ (box.getWidth(), graphic.widthUnits * 20.0f * ux * 0.75f);
    EXPECT_FLOAT_EQ (box.getHeight(), 7.5f * 20.0f * uy * 1.1f);

    juce::Image image (juce::Image::ARGB, 1000, 1000, true);
    {
        juce::Graphics g (image);
        graphic.paint (g, ux, uy, juce::Colour (0xFF00FF00u));
    }

    // The red drawing over the middle, the green box at its top and bottom edges, nothing outside.
    EXPECT_EQ (image.getPixelAt (500, 500).getARGB(), 0xFFFF0000u);
    // The drawing is the box's height less a tenth: 7.5 pixels of the box show above and below it.
    EXPECT_EQ (image.getPixelAt (500, (int) box.getY() + 3).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (image.getPixelAt (500, (int) box.getBottom() - 3).getARGB(), 0xFF00FF00u);
    EXPECT_EQ (image.getPixelAt (500, (int) box.getY() - 2).getAlpha(), 0);
}
} // namespace kelpo
