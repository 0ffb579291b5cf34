/*
 * Computes the pixel boxes of the Edit tab's widgets from the tab size, and defines the panel's
 * section lines and caption centres in panel units. The constructor derives a row height, a button
 * height, a column width and a unit from the panel size. It centres the preset row's widgets on
 * fixed panel-unit points and cuts the lower right widgets from copies of the panel with Area,
 * whose cuts are clamped so that none takes more than what remains. The controller sliders' left
 * edges follow a geometric series.
 */
#include "panel/EditTabLayout.h"

namespace kelpo
{
namespace
{
/** An area that boxes are cut from, each cut limited to what is left of it. */
struct Area
{
    int x, y, width, height;

    EditTabLayout::Box box() const noexcept { return { x, y, width, height }; }

    // Cuts amount pixels off the right and returns them, clamped to 0..width. With x 10 and width
    // 100, a cut of 30 leaves width 70 and returns x 80, width 30; a cut of 150 takes all 100.
    Area removeFromRight (int amount) noexcept
    {
        amount = juce::jlimit (0, width, amount);
        width -= amount;
        return { x + width, y, amount, height };
    }

    Area removeFromBottom (int amount) noexcept
    {
        amount = juce::jlimit (0, height, amount);
        height -= amount;
        return { x, y + height, width, amount };
    }

    // Unlike the other two cuts, this one moves the remaining area's top edge down by the cut.
    Area removeFromTop (int amount) noexcept
    {
        amount = juce::jlimit (0, height, amount);
        const Area top { x, y, width, amount };
        y += amount;
        height -= amount;
        return top;
    }
};
} // namespace

const EditTabLayout::Line EditTabLayout::sectionLines[numSectionLines] {
    { 830.0f, 1428.5714f, 5810.0f, 1428.5714f },
    { 207.5f, 3158.5713f, 5810.0f, 3158.5713f },
    { 207.5f, 4888.5713f, 5810.0f, 4888.5713f },
    { 207.5f, 6618.5713f, 5810.0f, 6618.5713f },
    { 1660.0f, 8348.5713f, 5810.0f, 8348.5713f },
    { 1660.0f, 1428.5714f, 1660.0f, 1728.5714f },
    { 1660.0f, 6618.5713f, 1660.0f, 6918.5713f },
    { 4150.0f, 6618.5713f, 4150.0f, 6918.5713f },
    { 1660.0f, 8348.5713f, 1660.0f, 8648.5713f },
    { 4150.0f, 8348.5713f, 4150.0f, 8648.5713f },
    { 7936.875f, 4730.125f, 7936.875f, 5030.125f },
    { 6225.0f, 3043.375f, 9648.75f, 3043.375f },
    { 6225.0f, 4730.125f, 9648.75f, 4730.125f },
    { 6225.0f, 6416.8745f, 9648.75f, 6416.8745f },
    { 6225.0f, 8103.6245f, 9648.75f, 8103.6245f },
};

const EditTabLayout::Centre EditTabLayout::captionCentres[numCaptions] {
    { 3320.0f, 1428.5714f }, { 3320.0f, 3158.5713f }, { 3320.0f, 4888.5713f },
    { 830.0f, 6618.5713f }, { 2905.0f, 6618.5713f }, { 4980.0f, 6618.5713f },
    { 2905.0f, 8348.5713f }, { 4980.0f, 8348.5713f },
    { 7936.875f, 3043.375f }, { 6909.75f, 4730.125f }, { 8964.0f, 4730.125f }, { 7936.875f, 6416.8745f },
};

EditTabLayout::Box EditTabLayout::centred (int width, int height, int centreX, int centreY) noexcept
{
    // The halves use integer division, so a 5-wide box centred at 10 starts at 8.
    return { centreX - width / 2, centreY - height / 2, width, height };
}

EditTabLayout::EditTabLayout (int tabWidth, int tabHeight) noexcept
    : panelWidth (juce::jmax (tabWidth - 2 * margin, 0)),
      panelHeight (juce::jmax (tabHeight - 2 * margin, 0))
{
    const auto W = panelWidth, H = panelHeight;
    const auto fW = (float) W, fH = (float) H;

    // With a 500-pixel-high tab, H is 480 and a row is 20 pixels. Buttons are 0.7 of a row, and
    // widths and units scale with W.
    const float rowH = fH / 24.0f;
    const int row = (int) rowH;
    const float btnH = 0.7f * rowH;
    const int btn = (int) btnH;
    const int unit = (int) (622.5f * fW / unitsPerSide);
    const float cx0 = 3527.5f * fW / unitsPerSide;
    const int cy0 = (int) (0.038f * fH);
    const int col = (int) (0.138f * fW);
    const int half = col / 2, quarter = col / 4, eighth = col / 8;

    // The preset row at the top.
    patchChooser = centred ((int) (0.18f * fW), 2 * btn, (int) cx0, cy0);
    // The chooser is two buttons tall around cy0. Store and restore take its lower half and rename
    // its upper half, and rename's two units span both one-unit buttons, which sit 2 and 3 units
    // right of cx0.
    const int y1 = (int) ((float) cy0 + 0.5f * btnH);
    storeButton = centred (unit, btn, (int) ((float) (2 * unit) + cx0), y1);
    restoreButton = centred (unit, btn, (int) ((float) (3 * unit) + cx0), y1);
    renameButton = centred (2 * unit, btn, (int) (cx0 + 2.5f * (float) unit), (int) ((float) cy0 - 0.5f * btnH));

    // The lower right corner: columns from the right edge, buttons stacked from the bottom.
    const Area panel { margin, margin, W, H };
    auto area = panel;
    // The right block is col wide and holds three stacks built right to left: send under request,
    // minus under plus, and minus-minus under plus-plus. A half plus two quarters can fall short
    // of col by the integer remainders.
    auto block = area.removeFromRight (col);

    auto column = block.removeFromRight (half);
    sendButton = column.removeFromBottom (row).box();
    requestButton = column.removeFromBottom (row).box();

    column = block.removeFromRight (quarter);
    minusButton = column.removeFromBottom (row).box();
    plusButton = column.removeFromBottom (row).box();

    column = block.removeFromRight (quarter);
    minusMinusButton = column.removeFromBottom (row).box();
    plusPlusButton = column.removeFromBottom (row).box();

    column = area.removeFromRight ((3 * col) / 2);
    rawValue = column.removeFromBottom ((int) (0.5f * rowH)).box();
    valueText = column.removeFromBottom (row).box();
    parameterName = column.removeFromBottom ((int) (0.5f * rowH)).box();

    auto leftOfValues = panel;
    // Truncated 2.5 col equals col plus (3 col)/2 for any col, so the reset column sits right
    // against the value column's left edge.
    leftOfValues.removeFromRight ((int) (2.5f * (float) col));
    column = leftOfValues.removeFromRight (half);
    resetButton = column.removeFromBottom (row).box();
    resetPageButton = column.removeFromBottom (row).box();

    screenshotView = { (int) (6225.0f * fW * 0.975f / unitsPerSide), margin, (int) (0.3f * fW), (int) (0.25f * fH) };

    auto toggles = panel;
    toggles.removeFromTop (2 * row);
    toggles.removeFromRight (eighth);
    column = toggles.removeFromRight (half);
    screenCaptureButton = column.removeFromTop (row).box();
    column.removeFromTop (row / 2);
    autoPageChangeButton = column.removeFromTop (row).box();

    logoButton = centred ((int) (0.2f * fW), (int) (0.25f * fH), (int) (0.12f * fW), (int) (0.075f * fH));

    // Each slider's left edge is the previous one's, unrounded, times 1.035.
    const int sliderWidth = (int) (0.05f * (0.38f * fW));
    const int sliderHeight = (int) (0.1f * fH);
    const int sliderTop = (int) (0.825f * fH);
    float sliderX = 0.605f * fW;

    for (auto& slider : controllerSliders)
    {
        slider = { (int) sliderX, sliderTop, sliderWidth, sliderHeight };
        // The edge is not rounded between steps, so with W 1000 the left edges are about 605, 626,
        // 648 and 670.
        sliderX = sliderX * 1.035f;
    }

    keyboard = { (int) (0.69500005f * fW), sliderTop, (int) ((0.38f * fW) * 0.78f), sliderHeight };

    longToggleTexts = W >= longToggleTextsFromPanelWidth;
}
} // namespace kelpo
