/*
 * Checks the box arithmetic of EditTabLayout against figures worked out by hand. Each case builds
 * a layout from a tab size and compares public fields and boxes. `is` compares two boxes and, on a
 * mismatch, reports both as (x, y, width, height). The tests cover a full-size tab, the panel
 * width at which the toggles switch to long texts, a tab smaller than its margins, and the static
 * centring helper.
 */
#include <gtest/gtest.h>

#include "panel/EditTabLayout.h"

namespace kelpo
{
namespace
{
using Box = EditTabLayout::Box;

::testing::AssertionResult is (const Box& actual, const Box& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();

    // Printing all four figures of both boxes shows at once whether a mismatch is in position or
    // in size.
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << ") instead of (" << expected.x << ", " << expected.y << ", "
                                         << expected.width << ", " << expected.height << ")";
}
} // namespace

// The figures worked out by hand for a tab of 1024 x 768 (a panel of 1004 x 748): row 31,
// button 21, unit 62, column 138.
TEST (EditTabLayout, ATabOf1024By768)
{
    // The panel is the tab less 20 in each dimension: 1024 - 20 = 1004 and 768 - 20 = 748.
    const EditTabLayout layout (1024, 768);
    EXPECT_EQ (layout.panelWidth, 1004);
    EXPECT_EQ (layout.panelHeight, 748);

    struct Case { const char* what; Box actual, expected; };
    // A box may start above the tab: the logo's top is 56 - 187 / 2 = 56 - 93 = -37. Each case's
    // text goes into the failure message, so a wrong box is named.
    const Case cases[] {
        { "chooser, 180 x 42 centred at (354, 28)", layout.patchChooser, { 264, 7, 180, 42 } },
        { "store, 62 x 21 centred at (478, 38)", layout.storeButton, { 447, 28, 62, 21 } },
        { "restore, centred at (540, 38)", layout.restoreButton, { 509, 28, 62, 21 } },
        { "rename, 124 x 21 centred at (509, 17)", layout.renameButton, { 447, 7, 124, 21 } },
        { "screenshot view", layout.screenshotView, { 609, 10, 301, 187 } },
        { "slider 1", layout.controllerSliders[0], { 607, 617, 19, 74 } },
        { "slider 2", layout.controllerSliders[1], { 628, 617, 19, 74 } },
        { "slider 3", layout.controllerSliders[2], { 650, 617, 19, 74 } },
        { "slider 4", layout.controllerSliders[3], { 673, 617, 19, 74 } },
        { "keyboard", layout.keyboard, { 697, 617, 297, 74 } },
        // The lower right corner: 69 + 34 + 34 of the 138-wide block, then 207 for the value
        // display; the reset column left of the rightmost 345 pixels.
        { "send", layout.sendButton, { 945, 727, 69, 31 } },
        { "request", layout.requestButton, { 945, 696, 69, 31 } },
        { "minus", layout.minusButton, { 911, 727, 34, 31 } },
        { "plus", layout.plusButton, { 911, 696, 34, 31 } },
        { "minus minus", layout.minusMinusButton, { 877, 727, 34, 31 } },
        { "plus plus", layout.plusPlusButton, { 877, 696, 34, 31 } },
        { "raw value", layout.rawValue, { 669, 743, 207, 15 } },
        { "value text", layout.valueText, { 669, 712, 207, 31 } },
        { "parameter name", layout.parameterName, { 669, 697, 207, 15 } },
        { "reset", layout.resetButton, { 600, 727, 69, 31 } },
        { "reset page", layout.resetPageButton, { 600, 696, 69, 31 } },
        // Below the top two rows, left of the right eighth (17 pixels).
        { "screen capture", layout.screenCaptureButton, { 928, 72, 69, 31 } },
        { "auto page change", layout.autoPageChangeButton, { 928, 118, 69, 31 } },
        { "logo, 200 x 187 centred at (120, 56)", layout.logoButton, { 20, -37, 200, 187 } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (is (c.actual, c.expected)) << c.what;

    // At this width the panel is 1004, past the 1000 at which the long texts begin.
    EXPECT_TRUE (layout.longToggleTexts);
}

TEST (EditTabLayout, TheTogglesTakeTheirLongTextsFromAPanelWidthOf1000)
{
    struct Case { int tabWidth; bool longTexts; };
    // The threshold is on the panel width, not the tab width. A tab of 1020 gives a panel of
    // exactly 1000 and long texts, while 1019 gives 999 and short texts.
    const Case cases[] { { 1019, false }, { 1020, true }, { 640, false }, { 1920, true }, { 0, false } };

    for (const auto& c : cases)
        EXPECT_EQ (EditTabLayout (c.tabWidth, 700).longToggleTexts, c.longTexts) << c.tabWidth;
}

TEST (EditTabLayout, ATabSmallerThanItsMarginsGivesEmptyBoxesInsideTheMargin)
{
    // Both tab dimensions are below the 20 of margins, so the panel clamps to 0 rather than going
    // negative, and every box listed below comes out empty.
    const EditTabLayout layout (15, 5);
    EXPECT_EQ (layout.panelWidth, 0);
    EXPECT_EQ (layout.panelHeight, 0);

    for (const auto& box : { layout.sendButton, layout.requestButton, layout.rawValue, layout.resetButton,
                             layout.screenCaptureButton, layout.keyboard, layout.patchChooser })
    {
        EXPECT_EQ (box.width, 0);
        EXPECT_EQ (box.height, 0);
    }
}

TEST (EditTabLayout, CentringPutsTheTopLeftHalfTheSizeBeforeTheCentre)
{
    // The top left is the centre less half the size, with integer division. Here 354 - 90 = 264
    // and 28 - 21 = 7; for the 5 x 3 box, 5 / 2 = 2 and 3 / 2 = 1, giving 8 and 9.
    EXPECT_TRUE (is (EditTabLayout::centred (180, 42, 354, 28), { 264, 7, 180, 42 }));
    EXPECT_TRUE (is (EditTabLayout::centred (5, 3, 10, 10), { 8, 9, 5, 3 }));
}
} // namespace kelpo
