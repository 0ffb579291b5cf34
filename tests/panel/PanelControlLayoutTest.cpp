/*
 * Lays out every control of a built panel at three panel sizes and checks each widget's pixel
 * bounds against a separate calculation of the layout rule. The fixture builds all controls once.
 * layoutAll then resizes the owner and calls layout on each control, so a test must call it before
 * it reads any bounds. expectedLayout turns a control's bounds, given in 1/10000 of the panel,
 * into a centre and size in pixels, and centred places each widget from those values with the same
 * truncation. A second test pins hand-worked numbers, and a third checks that a 0 x 0 panel leaves
 * icons and main knobs without size.
 */
#include <gtest/gtest.h>

#include "panel/PanelControl.h"
#include "support/RecordingPanelOwner.h"

namespace kelpo
{
namespace
{
/** A size a x b centred on (x, y), each truncated to pixels first. */
juce::Rectangle<int> centred (float a, float b, float x, float y)
{
    // The values are truncated before halving, and w / 2 is integer division, so an odd width
    // leaves its extra pixel right of centre: width 37 at centre x 189.58 gives cx 189 and left
    // edge 171. Casting a negative float truncates toward zero, not downward.
    const int w = (int) a, h = (int) b, cx = (int) x, cy = (int) y;
    return { cx - w / 2, cy - h / 2, w, h };
}

// Holds one rectangle per widget role. A role that a case leaves unset stays default-constructed,
// which is the same empty rectangle that boundsOf returns for an absent widget.
struct Expected
{
    juce::Rectangle<int> icon, mainKnob, secondKnob, firstCombo, secondCombo, toggle;
};

/** The layout rule worked out for one control: integer products divided in single
    precision, sizes and centres truncated. */
Expected expectedLayout (int control, juce::Rectangle<int> b, int W, int H)
{
    // The centre uses the integer w / 2 before scaling. For control 3 at 1004 x 748: (1245 + 415)
    // * 1004 = 1666640, and / 10000 gives 166.664. Likewise cy = (1135 + 865) * 748 / 10000 =
    // 149.6.
    const float cx = (float) ((b.getX() + b.getWidth() / 2) * W) / 10000.0f;
    const float cy = (float) ((b.getY() + b.getHeight() / 2) * H) / 10000.0f;
    const float cw = (float) (b.getWidth() * W) / 10000.0f;
    const float ch = (float) (b.getHeight() * H) / 10000.0f;
    // m limits square widgets to the smaller of the height and twice the width. For control 3, ch
    // 129.404 is below 2 * 83.332, so m = ch.
    const float m = std::min (ch, 2.0f * cw);
    // The first kinds centre on sx, half a cell width right of cx: 166.664 + 41.666 = 208.33 for
    // control 3. Its knob is 0.56 * 129.404 = 72.47 across, which truncates to 72.
    const float sx = cx + 0.5f * cw;

    Expected e;

    // Only the sampled control numbers have a case. Any other number falls to default and expects
    // every widget to be empty.
    switch (control)
    {
        case 1:   // knob, no combo box
            e.mainKnob = centred (0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);
            e.icon = centred (0.28f * m, 0.28f * m, sx, cy + 0.55f * ch);
            break;
        case 3:   // knob with both combo boxes, the second on the left
            e.mainKnob = centred (0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);
            e.icon = centred (0.28f * m, 0.28f * m, sx, cy + 0.55f * ch);
            e.secondCombo = centred (0.45f * cw, 0.18f * ch, sx - 0.225f * cw, cy - 0.1875f * ch);
            e.firstCombo = centred (0.45f * cw, 0.18f * ch, sx + 0.225f * cw, cy - 0.1875f * ch);
            break;
        case 17:  // knob with only the second combo box
            e.mainKnob = centred (0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);
            e.icon = centred (0.28f * m, 0.28f * m, sx, cy + 0.55f * ch);
            e.secondCombo = centred (2.0f * cw / 3.0f, 0.18f * ch, sx, cy - 0.1875f * ch);
            break;
        case 2:   // level knob
            e.mainKnob = centred (0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);
            e.icon = centred (6.0f * cw / 20.0f, 6.0f * ch / 20.0f, sx, cy + 0.55f * ch);
            break;
        case 33:  // level knob with one combo box
            e.mainKnob = centred (0.56f * m, 0.56f * m, sx, cy + 0.2f * ch);
            e.icon = centred (6.0f * cw / 20.0f, 6.0f * ch / 20.0f, sx, cy + 0.55f * ch);
            e.firstCombo = centred (2.0f * cw / 3.0f, 0.18f * ch, sx, cy - 0.1875f * ch);
            break;
        case 39:  // modulation amount
            e.mainKnob = centred (0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            e.secondKnob = centred (0.28f * m, 0.28f * m, cx + 0.45f * cw, cy - 0.0625f * ch);
            e.firstCombo = centred (12.0f * cw / 15.0f, 0.24f * ch, cx + cw / 10.0f, cy - 0.3125f * ch);
            e.icon = centred (cw, 5.0f * ch / 30.0f, cx, cy + 0.3125f * ch);
            break;
        case 45:  // waveform with its single-shot toggle
            e.firstCombo = centred (2.0f * cw / 3.0f, 0.24f * ch, cx, cy);
            e.icon = centred (cw, 6.0f * ch / 30.0f, cx, cy + 0.3125f * ch);
            e.toggle = centred (cw, 3.0f * ch / 12.0f, cx, cy - 0.3125f * ch);
            break;
        case 46:  // LFO knob with both combo boxes
            e.mainKnob = centred (0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            // Here the height is truncated before an integer division by 30, unlike the float
            // division in case 45. For ch 126.1128, 6 * ch = 756.68, and (int) 756 / 30 = 25.
            e.icon = centred (cw, (float) ((int) (6.0f * ch) / 30), cx, cy + 0.3125f * ch);
            e.secondCombo = centred (0.45f * cw, 0.24f * ch, cx - 0.225f * cw, cy - 0.3125f * ch);
            e.firstCombo = centred (0.45f * cw, 0.24f * ch, cx + 0.225f * cw, cy - 0.3125f * ch);
            break;
        case 53:  // envelope knob with a toggle
            e.mainKnob = centred (0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            e.icon = centred (cw, (float) ((int) (6.0f * ch) / 30), cx, cy + 0.3125f * ch);
            e.toggle = centred (cw, 3.0f * ch / 12.0f, cx, cy - 0.3125f * ch);
            break;
        case 47:  // depth knob with one combo box
            e.mainKnob = centred (0.45f * m, 0.45f * m, cx, (cy - 0.0625f * ch) + ch / 12.0f);
            e.icon = centred (cw, (float) ((int) (6.0f * ch) / 30), cx, cy + 0.3125f * ch);
            e.firstCombo = centred (2.0f * cw / 3.0f, 0.24f * ch, cx, cy - 0.3125f * ch);
            break;
        case 34:  // preset button
            e.icon = centred (0.5f * cw, 0.5f * ch, cx, cy);
            break;
        default:
            break;
    }

    return e;
}

// A null widget reads as the empty rectangle. Comparing against an unset Expected field therefore
// passes when the widget is absent or has zero bounds.
juce::Rectangle<int> boundsOf (const juce::Component* c) { return c != nullptr ? c->getBounds() : juce::Rectangle<int>(); }

class PanelLayout : public ::testing::Test
{
protected:
    void SetUp() override { owner.buildAllControls(); }

    // The owner is made 20 pixels larger than the panel, 10 on each side, and each control is then
    // laid out for the W x H panel itself.
    void layoutAll (int W, int H)
    {
        owner.setSize (W + 20, H + 20);

        for (auto* c : owner.controls)
            c->layout (W, H);
    }

    PanelControl& control (int n) { return *owner.control (n); }

    test::RecordingPanelOwner owner;
};
} // namespace

TEST_F (PanelLayout, PlacesTheWidgetsOfEveryKindAtTheWindowSizes)
{
    // The bounds of the sampled controls, in 1/10000 of the panel.
    struct Sample
    {
        int control;
        juce::Rectangle<int> bounds;
    };

    const Sample samples[] {
        { 1, { -415, 1135, 830, 1730 } },  { 3, { 1245, 1135, 830, 1730 } },  { 17, { 1245, 4595, 830, 1730 } },
        { 2, { 415, 1135, 830, 1730 } },   { 33, { 4565, 8055, 830, 1730 } }, { 39, { 5883, 3043, 684, 1686 } },
        { 45, { 5883, 4730, 684, 1686 } }, { 46, { 6567, 4730, 684, 1686 } }, { 53, { 7252, 6417, 684, 1686 } },
        { 47, { 7252, 4730, 684, 1686 } }, { 34, { 2563, 90, 684, 1686 } },
    };

    // The panel is the tab less 10 pixels all round: the 1024 x 768 tab, and the tabs of
    // the smallest (640 x 480) and largest (1920 x 1080) window sizes.
    const std::pair<int, int> panels[] { { 1004, 748 }, { 620, 460 }, { 1900, 1060 } };

    for (const auto& [W, H] : panels)
    {
        layoutAll (W, H);

        for (const auto& s : samples)
        {
            SCOPED_TRACE (juce::String (s.control) + " at " + juce::String (W) + " x " + juce::String (H));
            const auto& c = control (s.control);
            // ASSERT ends the whole test at the first mismatch, because every expected rectangle
            // below is derived from s.bounds.
            ASSERT_EQ (c.getBounds(), s.bounds);
            const auto e = expectedLayout (s.control, s.bounds, W, H);

            EXPECT_EQ (boundsOf (&c.getIcon()), e.icon);
            EXPECT_EQ (boundsOf (c.getMainSlider()), e.mainKnob);
            EXPECT_EQ (boundsOf (c.getSecondSlider()), e.secondKnob);
            EXPECT_EQ (boundsOf (c.getFirstCombo()), e.firstCombo);
            EXPECT_EQ (boundsOf (c.getSecondCombo()), e.secondCombo);
            EXPECT_EQ (boundsOf (c.getToggle()), e.toggle);

            // Each combo box that is present must also centre its text.
            for (auto* box : { c.getFirstCombo(), c.getSecondCombo() })
            {
                if (box != nullptr)
                {
                    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
                }
            }
        }
    }
}

TEST_F (PanelLayout, WorkedExamplesAtTheDefaultWindow)
{
    layoutAll (1004, 748);

    // Control 3: cx 166.664, cy 149.6, cw 83.332, ch 129.404, m = ch, knob centre x 208.33.
    EXPECT_EQ (control (3).getMainSlider()->getBounds(), juce::Rectangle<int> (172, 139, 72, 72));
    EXPECT_EQ (control (3).getIcon().getBounds(), juce::Rectangle<int> (190, 202, 36, 36));
    // The combo width is 0.45 * 83.332 = 37.499, so 37, and its height is 0.18 * 129.404 = 23.29,
    // so 23. The left box centres at 208.33 - 18.75 = 189.58, giving x = 189 - 18 = 171.
    EXPECT_EQ (control (3).getSecondCombo()->getBounds(), juce::Rectangle<int> (171, 114, 37, 23));
    EXPECT_EQ (control (3).getFirstCombo()->getBounds(), juce::Rectangle<int> (209, 114, 37, 23));

    // Control 39: cx 624.99, cy 290.6728, cw 68.6736, ch 126.1128.
    EXPECT_EQ (control (39).getMainSlider()->getBounds(), juce::Rectangle<int> (596, 265, 56, 56));
    // m = ch = 126.1128, which is below 2 * 68.6736. The second knob is 0.28 * m = 35.31, so 35,
    // centred on (624.99 + 30.90, 290.67 - 7.88), which truncates to (655, 282).
    EXPECT_EQ (control (39).getSecondSlider()->getBounds(), juce::Rectangle<int> (638, 265, 35, 35));
    EXPECT_EQ (control (39).getFirstCombo()->getBounds(), juce::Rectangle<int> (604, 236, 54, 30));
    EXPECT_EQ (control (39).getIcon().getBounds(), juce::Rectangle<int> (590, 320, 68, 21));

    // Control 46: cx 693.6636, cy 416.8604; the icon is (int) 756.68 / 30 = 25 high.
    EXPECT_EQ (control (46).getMainSlider()->getBounds(), juce::Rectangle<int> (665, 391, 56, 56));
    EXPECT_EQ (control (46).getIcon().getBounds(), juce::Rectangle<int> (659, 444, 68, 25));
    EXPECT_EQ (control (46).getSecondCombo()->getBounds(), juce::Rectangle<int> (663, 362, 30, 30));
    EXPECT_EQ (control (46).getFirstCombo()->getBounds(), juce::Rectangle<int> (694, 362, 30, 30));
}

TEST_F (PanelLayout, AnEmptyPanelLeavesEveryWidgetWithoutSize)
{
    // A 0 x 0 panel makes cw, ch and m zero, so every width and height derived from them is zero.
    // Only the icon and the main knob, where one exists, are checked.
    layoutAll (0, 0);

    for (auto* c : owner.controls)
    {
        SCOPED_TRACE (c->getControlNumber());
        EXPECT_TRUE (c->getIcon().getBounds().isEmpty());

        if (auto* knob = c->getMainSlider())
        {
            EXPECT_TRUE (knob->getBounds().isEmpty());
        }
    }
}
} // namespace kelpo
