/*
 * Renders the whole built panel into an image and checks what each control draws: knob bodies,
 * combo-box backgrounds and text, pointer colours for each look, and icon and toggle colours in
 * the normal, hover, pressed and on states. SetUp sizes the owner to the 1024 x 768 tab and gives
 * each control one of two CustomLook styles chosen by its kind. It then lays each control out for
 * the 1004 x 748 panel inside the tab. snapshot grabs the owner's whole area. Pixel checks go
 * through isNear, which also requires the sampled pixel to be fully opaque, and through
 * hasPixelNear, which scans a rectangle for any matching pixel.
 */
#include <gtest/gtest.h>

#include "editor/CustomLook.h"
#include "panel/PanelArtwork.h"
#include "panel/PanelControl.h"
#include "support/RecordingPanelOwner.h"

namespace kelpo
{
namespace
{
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    // Any pixel in a that is not fully opaque fails, whatever its colour, and b's alpha is never
    // checked. The tolerance applies per channel, so 0xFF424242 counts as near 0xFF404040 at
    // tolerance 2.
    return a.getAlpha() == 0xFF && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

bool hasPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    // Clipping first keeps getPixelAt inside the image. An area wholly outside the image gives an
    // empty loop and returns false.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                return true;

    return false;
}

/** The whole panel in a 1024 x 768 tab, with the Edit tab's looks: style 1 for the level,
    modulation-amount and depth knobs, style 0 for the rest. */
class RenderedPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.setSize (1024, 768);
        owner.buildAllControls();

        for (auto* c : owner.controls)
        {
            const auto kind = c->getKind();
            const bool panelLook = kind == PanelControlKind::levelKnob || kind == PanelControlKind::modulationAmount
                                   || kind == PanelControlKind::depthKnob;
            // The same kind test picks the look again in EveryWidgetOfAControlTakesItsLook, which
            // expects every widget of a control to report that look.
            c->setLookAndFeel (panelLook ? &redLook : &yellowLook);
            c->layout (1004, 748);
        }
    }

    void TearDown() override
    {
        // Resets each control to the default look, so no control still refers to the fixture's
        // CustomLook members.
        for (auto* c : owner.controls)
            c->setLookAndFeel (nullptr);
    }

    juce::Image snapshot() { return owner.createComponentSnapshot (owner.getLocalBounds(), false); }

    CustomLook yellowLook { 0 }, redLook { 1 };
    test::RecordingPanelOwner owner;
};
} // namespace

TEST_F (RenderedPanel, DrawsEveryKnobAndComboBox)
{
    const auto image = snapshot();
    int knobs = 0, boxes = 0;

    for (auto* c : owner.controls)
    {
        SCOPED_TRACE (c->getControlNumber());

        for (auto* knob : { c->getMainSlider(), c->getSecondSlider() })
        {
            if (knob == nullptr)
                continue;

            // The knob's body at its centre; on its own, nothing at its corner outside the round.
            const auto area = knob->getBounds();
            EXPECT_TRUE (isNear (image.getPixelAt (area.getCentreX(), area.getCentreY()), juce::Colour (0xFF404040u), 2));
            EXPECT_EQ (knob->createComponentSnapshot (knob->getLocalBounds(), false).getPixelAt (0, 0).getAlpha(), 0);
            ++knobs;
        }

        for (auto* box : { c->getFirstCombo(), c->getSecondCombo() })
        {
            if (box == nullptr)
                continue;

            const auto area = box->getBounds();
            const auto background = box->findColour (juce::ComboBox::backgroundColourId);
            // The pixel five in from the left edge, at mid-height, must match the box's background
            // colour within 6 per channel.
            EXPECT_TRUE (isNear (image.getPixelAt (area.getX() + 5, area.getCentreY()), background, 6));
            // Its text is drawn somewhere inside, in another colour than the background.
            bool textDrawn = false;

            // Scans inside the box, 2 pixels in from the left, top and bottom and 4 from the
            // right, and stops at the first pixel more than 30 off the background in any channel.
            for (int x = area.getX() + 2; x < area.getRight() - 4 && ! textDrawn; ++x)
                for (int y = area.getY() + 2; y < area.getBottom() - 2 && ! textDrawn; ++y)
                    textDrawn = ! isNear (image.getPixelAt (x, y), background, 30);

            EXPECT_TRUE (textDrawn);
            ++boxes;
        }
    }

    EXPECT_EQ (knobs, 33 + 16 + 6);  // the module knobs, the knobs of 39..56 but 45 and 48, the second knobs
    EXPECT_EQ (boxes, 14 + 16);     // the module options, the boxes of 39..56
}

TEST_F (RenderedPanel, APointerShowsTheKnobsLook)
{
    // Style 1 draws a red pointer, style 0 a yellow one; both point straight up at the
    // middle of their range.
    owner.control (2)->parameters[mainSlider].setValue (2048);
    owner.control (4)->parameters[mainSlider].setValue (2048);
    const auto image = snapshot();

    const auto red = owner.control (2)->getMainSlider()->getBounds();
    const auto yellow = owner.control (4)->getMainSlider()->getBounds();
    // Only the top half of each knob's bounds is searched. The red-styled knob must also hold no
    // pixel near yellow, so style 0's pointer cannot be present there.
    EXPECT_TRUE (hasPixelNear (image, red.withHeight (red.getHeight() / 2), juce::Colour (0xFFFF0000u)));
    EXPECT_FALSE (hasPixelNear (image, red.withHeight (red.getHeight() / 2), juce::Colour (0xFFFFFF00u)));
    EXPECT_TRUE (hasPixelNear (image, yellow.withHeight (yellow.getHeight() / 2), juce::Colour (0xFFFFFF00u)));
}

TEST_F (RenderedPanel, EveryWidgetOfAControlTakesItsLook)
{
    for (auto* c : owner.controls)
    {
        SCOPED_TRACE (c->getControlNumber());
        const auto kind = c->getKind();
        const bool panelLook = kind == PanelControlKind::levelKnob || kind == PanelControlKind::modulationAmount
                               || kind == PanelControlKind::depthKnob;
        juce::LookAndFeel* expected = panelLook ? &redLook : &yellowLook;

        for (juce::Component* widget : { (juce::Component*) c->getMainSlider(), (juce::Component*) c->getSecondSlider(),
                                         (juce::Component*) c->getFirstCombo(), (juce::Component*) c->getSecondCombo(),
                                         (juce::Component*) &c->getIcon(), (juce::Component*) c->getToggle() })
        {
            if (widget != nullptr)
            {
                EXPECT_EQ (&widget->getLookAndFeel(), expected);
            }
        }
    }
}

TEST_F (RenderedPanel, NoControlShowsTheFallbackIcon)
{
    for (auto* c : owner.controls)
        EXPECT_FALSE (c->showsFallbackIcon()) << c->getControlNumber();
}

TEST_F (RenderedPanel, IconsAndTogglesShowTheirThreeColourings)
{
    const juce::Colour white (0xFFFFFFFFu), levelRed (0xFFD11F00u), over (0xFFD1BE32u), down (0xFFFFF12Du),
        black (0xFF000000u);

    // Sets the toggle state without notifying listeners and forces the button state. It then
    // snapshots the whole owner and crops to the button, so each call repaints at the states just
    // set.
    auto iconImage = [this] (juce::Button& b, juce::Button::ButtonState state, bool on)
    {
        b.setToggleState (on, juce::dontSendNotification);
        b.setState (state);
        return snapshot().getClippedImage (b.getBounds());
    };

    struct Case
    {
        int control;
        juce::Colour normal;
    };

    // A level icon has white marks on a red plate, every other icon white marks on black. (Thin
    // lettering, as on the pitch knobs, is too small here to reach a pure colour.)
    const Case icons[] { { 2, levelRed }, { 47, levelRed }, { 4, white }, { 39, white }, { 45, white }, { 51, white }, { 36, white } };

    for (const auto& c : icons)
    {
        SCOPED_TRACE (c.control);
        auto& icon = owner.control (c.control)->getIcon();
        auto normalImage = iconImage (icon, juce::Button::buttonNormal, false);
        EXPECT_TRUE (hasPixelNear (normalImage, normalImage.getBounds(), c.normal));
        auto overImage = iconImage (icon, juce::Button::buttonOver, false);
        EXPECT_TRUE (hasPixelNear (overImage, overImage.getBounds(), over));
        auto downImage = iconImage (icon, juce::Button::buttonDown, false);
        EXPECT_TRUE (hasPixelNear (downImage, downImage.getBounds(), down));
        auto onImage = iconImage (icon, juce::Button::buttonNormal, true);
        // A button that is toggled on must show the pressed colour even in the normal state.
        EXPECT_TRUE (hasPixelNear (onImage, onImage.getBounds(), down));
    }

    // Each toggle is checked in three states: off must contain black, hover the over colour, and
    // on the pressed colour.
    for (int control : { 45, 48, 53, 54 })
    {
        SCOPED_TRACE (control);
        auto& t = *owner.control (control)->getToggle();
        auto offImage = iconImage (t, juce::Button::buttonNormal, false);
        EXPECT_TRUE (hasPixelNear (offImage, offImage.getBounds(), black));
        auto overImage = iconImage (t, juce::Button::buttonOver, false);
        EXPECT_TRUE (hasPixelNear (overImage, overImage.getBounds(), over));
        auto onImage = iconImage (t, juce::Button::buttonNormal, true);
        EXPECT_TRUE (hasPixelNear (onImage, onImage.getBounds(), down));
    }
}
} // namespace kelpo
