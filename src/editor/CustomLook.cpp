/*
 * Paints the plug-in's widgets on top of LookAndFeel_V4. Each override takes a widget's size,
 * state and colour IDs from JUCE, and the three corner helpers size the rounded outlines. The
 * style given at construction is read only by drawRotarySlider, for the pointer colour. Toggled-on
 * buttons, pressed buttons and the front tab share SharedColours::highlightYellow.
 */
#include "editor/CustomLook.h"

#include "editor/SharedColours.h"

namespace kelpo
{
CustomLook::CustomLook (int styleToUse) : style (styleToUse)
{
}

CustomLook::~CustomLook() = default;

// Grows by 0.04 pixel per pixel of width minus one, up to maxCorner: width 51 gives 2.0, and width
// 101 and up gives 4.0.
float CustomLook::buttonCorner (int width) const noexcept
{
    return juce::jmin (maxCorner, 4.0f * cornerFraction * (float) (width - 1));
}

// Width 50 gives 2.0; the 4.0 cap is reached at width 100.
float CustomLook::textEditorCorner (int width) const noexcept
{
    return juce::jmin (maxCorner, 4.0f * cornerFraction * (float) width);
}

// Twice the text-editor rate: width 25 gives 2.0, and width 50 and up gives 4.0.
float CustomLook::comboBoxCorner (int width) const noexcept
{
    return juce::jmin (maxCorner, 8.0f * cornerFraction * (float) width);
}

void CustomLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                       bool isMouseOverButton, bool isButtonDown)
{
    // Focus raises saturation and a disabled button gets a lower alpha; hover or press then pushes
    // the colour toward its contrast, press more than hover.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if (isMouseOverButton || isButtonDown)
        base = base.contrasting (isButtonDown ? 0.2f : 0.1f);

    const bool toggledOn = button.getToggleState();
    // Toggled-on and pressed buttons take the highlight, so the adjustments above show only on
    // buttons that are off and not held down.
    const auto fill = (toggledOn || isButtonDown) ? SharedColours::highlightYellow : base;

    const int w1 = button.getWidth() - 1;
    const int h1 = button.getHeight() - 1;

    if (w1 <= 0 || h1 <= 0)
        return;

    const float corner = buttonCorner (button.getWidth());
    // The stroke is a tenth of the corner, and the rectangle is inset by half of it plus half a
    // pixel to keep the stroke inside: corner 4 gives a 0.4 line starting at 0.7.
    const float line = 0.1f * corner;
    const float origin = 0.5f + line / 2.0f;

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only when neither of its two sides joins a neighbour, so connected
    // buttons meet with square edges.
    outline.addRoundedRectangle (origin, origin, (float) w1 - line, (float) h1 - line, corner, corner,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (fill);
    g.fillPath (outline);

    // Toggled-on buttons get the fill without an outline.
    if (! toggledOn)
    {
        g.setColour (button.findColour (juce::TextButton::textColourOffId));
        g.strokePath (outline, juce::PathStrokeType (line, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void CustomLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    if (button.getToggleState() || isButtonDown)
        g.setColour (juce::Colours::black);
    else
        g.setColour (button.findColour (juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // For a 100 by 20 button, yIndent is min(4, 6) = 4 and cornerSize is 10. Each side indent is
    // then at most 2 + 10/2 = 7, or 4 on a joined side, and never more than six tenths of the font
    // height.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2, 0.0f);
}

void CustomLook::drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool, bool)
{
    // The button's drawable is a child component and draws itself; no background and no
    // label, so a lamp or an icon shows only its picture.
}

void CustomLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, textEditorCorner (width));
}

void CustomLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    // A focused read-only editor keeps the plain outline; the focus colour marks only editors that
    // can be typed into.
    const bool focusedAndEditable = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focusedAndEditable ? juce::TextEditor::focusedOutlineColourId
                                                       : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, textEditorCorner (width), 2.0f);
}

void CustomLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float corner = comboBoxCorner (width);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Inset by one pixel, with sizes clamped at zero so a tiny box still gives a valid rectangle.
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 2), corner, 1.0f);

    // A slim dark red bar stands where the arrow would be.
    g.setColour (juce::Colour (box.isEnabled() ? 0xE6A00000u : 0x33A00000u));
    g.drawLine ((float) (width - 3), 3.0f, (float) (width - 3), (float) (height - 3), 3.0f);
}

void CustomLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void CustomLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The radius is half the smaller side less four pixels: 60 by 40 gives 16, and any side under
    // 10 pixels draws nothing.
    const float radius = (float) (juce::jmin (width / 2, height / 2) - 4);

    if (radius <= 0.0f)
        return;

    const float cx = (float) x + 0.5f * (float) width;
    const float cy = (float) y + 0.5f * (float) height;
    // Position 0.5 between a start of -2.4 and an end of 2.4 gives angle 0, pointing straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();

    g.setColour (juce::Colours::black);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    juce::Path body;
    body.addPolygon ({ cx, cy }, 14, 0.8f * radius, 0.0f);
    g.setColour (juce::Colour (enabled ? 0xFF404040u : 0xFF606060u));
    g.fillPath (body, juce::AffineTransform::rotation (angle, cx, cy));

    const float length = 0.88f * radius;
    // Radius 16 gives a pointer 14.08 long and about 3.4 thick; the thickness never drops below 2.
    const float thickness = juce::jmax (0.24f * length, 2.0f);

    juce::Path pointer;
    // Built around the origin pointing up, from a tip at -length to a base at a tenth of the
    // length and narrower at the tip, then rotated and moved to the centre.
    pointer.startNewSubPath (-0.25f * thickness, -length);
    pointer.lineTo (-0.5f * thickness, -0.1f * length);
    pointer.lineTo (0.5f * thickness, -0.1f * length);
    pointer.lineTo (0.25f * thickness, -length);
    pointer.closeSubPath();

    juce::Colour pointerColour (0xFF808080u);

    // A disabled pointer has one colour whatever the style.
    if (enabled)
        pointerColour = style == redPointer ? juce::Colour (0xFFFF0000u) : juce::Colour (0xFFFFFF00u);

    g.setColour (pointerColour);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

void CustomLook::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto activeArea = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const auto bkg = button.getTabBackgroundColour();
    const bool front = button.getToggleState();

    // Back tabs get a gradient from a brighter to a darker shade across the tab's depth.
    if (front)
    {
        g.setColour (SharedColours::highlightYellow);
    }
    else
    {
        juce::Point<int> p1, p2;

        switch (orientation)
        {
            case juce::TabbedButtonBar::TabsAtBottom: p1 = activeArea.getBottomLeft(); p2 = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtTop:    p1 = activeArea.getTopLeft(); p2 = activeArea.getBottomLeft(); break;
            case juce::TabbedButtonBar::TabsAtRight:  p1 = activeArea.getTopRight(); p2 = activeArea.getTopLeft(); break;
            case juce::TabbedButtonBar::TabsAtLeft:   p1 = activeArea.getTopLeft(); p2 = activeArea.getTopRight(); break;
            default: break;
        }

        g.setGradientFill (juce::ColourGradient (bkg.brighter (0.2f), p1.toFloat(), bkg.darker (0.1f), p2.toFloat(), false));
    }

    g.fillRect (activeArea);

    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    auto r = activeArea;

    // Every side except the one facing the content gets a one-pixel line; removeFrom shrinks r, so
    // the lines do not overlap at the corners.
    if (orientation != juce::TabbedButtonBar::TabsAtBottom) g.fillRect (r.removeFromTop (1));
    if (orientation != juce::TabbedButtonBar::TabsAtTop)    g.fillRect (r.removeFromBottom (1));
    if (orientation != juce::TabbedButtonBar::TabsAtRight)  g.fillRect (r.removeFromLeft (1));
    if (orientation != juce::TabbedButtonBar::TabsAtLeft)   g.fillRect (r.removeFromRight (1));

    juce::Colour textColour (juce::Colours::black);

    if (! front)
    {
        // Back-tab text contrasts with the background, with alpha multiplied by 1 on hover or
        // press, 0.8 when idle and 0.3 when disabled. When a parent bar is found, a colour set on
        // it, or else on this look, replaces that colour whole.
        const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
        textColour = bkg.contrasting().withMultipliedAlpha (alpha);

        if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
        {
            if (bar->isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
                textColour = bar->findColour (juce::TabbedButtonBar::tabTextColourId);
            else if (isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
                textColour = findColour (juce::TabbedButtonBar::tabTextColourId);
        }
    }

    const auto area = button.getTextArea().toFloat();
    float length = area.getWidth();
    float depth = area.getHeight();

    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    juce::TextLayout textLayout;
    createTabTextLayout (button, length, depth, textColour, textLayout);

    juce::AffineTransform t;

    // Vertical tabs lay their text out along the tab's height and then turn it. Left tabs turn a
    // quarter turn anticlockwise from the bottom-left so the text reads upward; right tabs turn
    // clockwise from the top-right, reading downward.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::pi * 0.5f).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            t = t.translated (area.getX(), area.getY());
            break;
    }

    g.addTransform (t);
    textLayout.draw (g, juce::Rectangle<float> (length, depth));
}
} // namespace kelpo
