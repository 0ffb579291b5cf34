/*
 * Checks CustomLook by drawing real JUCE widgets and reading back pixels. Styled attaches the look
 * to a component for one scope and detaches it in its destructor; declared after the look, it is
 * destroyed first, so the component never points at a destroyed look. Three helpers compare a
 * pixel with the highlight yellow, find the darkest well-covered pixel of an area, and detect
 * whether an image has any visible pixel. Each test draws either through a component snapshot or
 * by calling a draw method into a transparent ARGB image, then checks corner radii, button fills,
 * outlines and text, lamp pictures, the combo box bar, editor outlines, rotary sliders and tabs,
 * and that every SVG resource is compiled in and draws.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "editor/CustomLook.h"
#include "editor/SharedColours.h"

namespace kelpo
{
namespace
{
/** Gives a component the look for the test's lifetime and takes it away before the look goes. */
template <typename ComponentType>
struct Styled
{
    // Extra arguments go to the component's own constructor, such as the tab orientation of a
    // TabbedComponent.
    template <typename... Args>
    Styled (CustomLook& look, int width, int height, Args&&... args) : component (std::forward<Args> (args)...)
    {
        component.setLookAndFeel (&look);
        component.setSize (width, height);
    }
    // Detaching before the look is destroyed keeps the component from holding a pointer to a look
    // that no longer exists.
    ~Styled() { component.setLookAndFeel (nullptr); }

    // Renders the component's whole local area into an image the tests can read pixels from.
    juce::Image snapshot() { return component.createComponentSnapshot (component.getLocalBounds(), false); }

    ComponentType component;
};

bool isHighlightYellow (juce::Colour c)
{
    const auto y = SharedColours::highlightYellow;
    // Full opacity and within 2 per channel of the shared yellow, which allows for antialiasing
    // and rounding.
    return c.getAlpha() == 0xFF && std::abs (c.getRed() - y.getRed()) <= 2 && std::abs (c.getGreen() - y.getGreen()) <= 2
           && std::abs (c.getBlue() - y.getBlue()) <= 2;
}

/** The darkest opaque-enough pixel of an area: where text was drawn in black. */
float darkestBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts at full brightness, so an area with no pixel above alpha 200 returns 1.0.
    float darkest = 1.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 200)
                darkest = std::min (darkest, c.getBrightness());

    return darkest;
}

// Any alpha above zero counts, so even faint antialiased edges count as visible.
bool hasVisiblePixels (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}
} // namespace

TEST (CustomLookCorners, GrowWithTheWidgetWidthUpToFourPixels)
{
    CustomLook look (0);

    struct Case { int width; float button, textEditor, comboBox; };
    // Button corners work out to (width - 1) / 25, editor corners to width / 25 and combo box
    // corners to width / 12.5, each capped at 4; at width 50 that is 1.96, 2.0 and 4.0, and a
    // button reaches the cap only at 101.
    const Case cases[] {
        { 50, 1.96f, 2.0f, 4.0f },
        { 40, 1.56f, 1.6f, 3.2f },
        { 100, 3.96f, 4.0f, 4.0f },
        { 101, 4.0f, 4.0f, 4.0f },
        { 400, 4.0f, 4.0f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        EXPECT_NEAR (look.buttonCorner (c.width), c.button, 1.0e-4f);
        EXPECT_NEAR (look.textEditorCorner (c.width), c.textEditor, 1.0e-4f);
        EXPECT_NEAR (look.comboBoxCorner (c.width), c.comboBox, 1.0e-4f);
    }
}

TEST (CustomLookButtons, WideButtonsHaveRoundCornersUnlessConnectedOnThatSide)
{
    CustomLook look (0);

    auto cornerAlpha = [&look] (int width, int connectedEdges)
    {
        // A green fill and transparent text leave only the background to be measured at the corner
        // pixel.
        Styled<juce::TextButton> button (look, width, 30);
        button.component.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
        button.component.setColour (juce::TextButton::textColourOffId, juce::Colours::transparentBlack);
        button.component.setConnectedEdges (connectedEdges);
        return button.snapshot().getPixelAt (1, 1).getAlpha();
    };

    // A corner of radius 4 leaves the pixel at (1, 1) nearly empty; a square corner fills it.
    EXPECT_LT (cornerAlpha (120, 0), 100);
    // Connecting either the left or the top side squares off the top-left corner.
    EXPECT_GT (cornerAlpha (120, juce::Button::ConnectedOnLeft), 200);
    EXPECT_GT (cornerAlpha (120, juce::Button::ConnectedOnTop), 200);
    // Connecting only the right and bottom sides leaves the top-left corner round.
    EXPECT_LT (cornerAlpha (120, juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom), 100);
    // A narrow button has a corner well under a pixel.
    EXPECT_GT (cornerAlpha (11, 0), 200);
}

TEST (CustomLookButtons, ToggledOnIsYellowWithoutOutlineAndPressedKeepsItsOutline)
{
    CustomLook look (0);

    struct Case { const char* name; bool toggledOn; bool down; bool yellowFill; bool outline; };
    const Case cases[] {
        { "toggled on", true, false, true, false },
        { "pressed", false, true, true, true },
        { "at rest", false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Styled<juce::TextButton> button (look, 120, 30);
        auto& b = button.component;
        b.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
        // The on colour is also green, so a yellow fill can come only from the look, not from the
        // button's colours.
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
        b.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);
        b.setToggleState (c.toggledOn, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 120, 30, true);
        {
            juce::Graphics g (image);
            // Draws the background directly, not highlighted, with the pressed state from the
            // case.
            look.drawButtonBackground (g, b, b.findColour (juce::TextButton::buttonColourId), false, c.down);
        }

        // A toggled-on button and a pressed button are both filled yellow; one at rest keeps its
        // green.
        EXPECT_EQ (isHighlightYellow (image.getPixelAt (60, 15)), c.yellowFill);

        // The top edge row holds the 0.4-pixel outline in the off-text colour (blue here).
        const auto edge = image.getPixelAt (60, 0);
        EXPECT_EQ (edge.getBlue() > edge.getGreen(), c.outline) << edge.toDisplayString (true);
    }
}

TEST (CustomLookButtons, HighlightedButtonIsItsColourDesaturatedFadedAndContrasted)
{
    CustomLook look (0);
    Styled<juce::TextButton> button (look, 120, 30);
    const juce::Colour colour (0xFF3060C0u);

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        look.drawButtonBackground (g, button.component, colour, true, false);
    }

    // The expected fill: saturation times 0.9, alpha times 0.9, then contrasted by 0.1; a
    // tolerance of 2 absorbs rounding.
    const auto expected = colour.withMultipliedSaturation (0.9f).withMultipliedAlpha (0.9f).contrasting (0.1f);
    const auto inside = image.getPixelAt (60, 15);
    EXPECT_NEAR (inside.getAlpha(), expected.getAlpha(), 2);
    EXPECT_NEAR (inside.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (inside.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (inside.getBlue(), expected.getBlue(), 2);
}

TEST (CustomLookButtons, AButtonOnePixelWideOrHighGetsNoBackground)
{
    CustomLook look (0);

    for (auto [w, h] : { std::pair { 1, 30 }, std::pair { 30, 1 } })
    {
        Styled<juce::TextButton> button (look, w, h);
        // Toggled on, so even the yellow fill must not be drawn at 1 pixel wide or 1 pixel high.
        button.component.setToggleState (true, juce::dontSendNotification);
        EXPECT_FALSE (hasVisiblePixels (button.snapshot())) << w << " x " << h;
    }
}

TEST (CustomLookButtons, TextIsBlackWhenToggledOnAndTheOffColourOtherwise)
{
    CustomLook look (0);

    for (bool toggledOn : { true, false })
    {
        Styled<juce::TextButton> button (look, 160, 40);
        auto& b = button.component;
        b.setButtonText ("MMMM");
        // Background and every text colour are white, so only text drawn in black can darken the
        // area.
        b.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
        b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        b.setToggleState (toggledOn, juce::dontSendNotification);

        // The area the text covers, inside the 160 x 40 button.
        const float darkest = darkestBrightness (button.snapshot(), { 30, 8, 100, 24 });

        if (toggledOn)
            EXPECT_LT (darkest, 0.15f);
        else
            EXPECT_GT (darkest, 0.6f);
    }
}

TEST (CustomLookDrawableButtons, ALampShowsOnlyItsPictureWithNoSquareBehindIt)
{
    CustomLook look (0);
    auto dark = juce::Drawable::createFromImageData (KelpoResources::lampDarkGreen_svg, (size_t) KelpoResources::lampDarkGreen_svgSize);
    auto bright = juce::Drawable::createFromImageData (KelpoResources::lampBrightGreen_svg, (size_t) KelpoResources::lampBrightGreen_svgSize);
    ASSERT_NE (dark, nullptr);
    ASSERT_NE (bright, nullptr);

    struct Case { bool toggledOn; juce::Colour centre; };
    // The expected centre colours are the exact pixels of the two lamp pictures, so any tint would
    // fail the check.
    for (const auto& c : { Case { true, juce::Colour (0xFF027800u) }, Case { false, juce::Colour (0xFF02FF00u) } })
    {
        juce::DrawableButton lamp ("button", juce::DrawableButton::ImageFitted);
        lamp.setLookAndFeel (&look);
        // The bright picture is the disabled image and the dark one the disabled-on image; the
        // lamp is disabled, so the toggle state alone picks the picture.
        lamp.setImages (bright.get(), nullptr, nullptr, bright.get(), nullptr, nullptr, nullptr, dark.get());
        lamp.setSize (16, 16);
        lamp.setEnabled (false);
        lamp.setToggleState (c.toggledOn, juce::dontSendNotification);

        const auto image = lamp.createComponentSnapshot (lamp.getLocalBounds(), false);
        // Transparent corners show that no button square is drawn behind the picture.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "toggle " << c.toggledOn;
        EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0);

        const auto centre = image.getPixelAt (8, 8);
        EXPECT_EQ (centre.getARGB(), c.centre.getARGB()) << centre.toDisplayString (true);
        // Detached before the look goes out of scope, as Styled does elsewhere.
        lamp.setLookAndFeel (nullptr);
    }
}

TEST (CustomLookComboBox, ADarkRedBarStandsWhereTheArrowWas)
{
    CustomLook look (0);

    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        Styled<juce::ComboBox> box (look, 40, 20);
        box.component.setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
        box.component.setColour (juce::ComboBox::outlineColourId, juce::Colours::white);
        box.component.setEnabled (enabled);

        juce::Image image (juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g (image);
            // The button area given is the whole 40 x 20 box.
            look.drawComboBox (g, 40, 20, false, 0, 0, 40, 20, box.component);
        }

        // The bar is centred on x = 37, 3 pixels thick, from y = 3 to 17.
        for (int y = 3; y < 17; ++y)
        {
            const auto c = image.getPixelAt (37, y);
            if (enabled)
                EXPECT_TRUE (c.getRed() > 150 && c.getGreen() < 60) << y << " " << c.toDisplayString (true);
            else
                EXPECT_TRUE (c.getGreen() > 150 && c.getGreen() < 250) << y << " " << c.toDisplayString (true);
        }

        // Rows 1 and 18 lie outside the bar and stay near the white background.
        for (int y : { 1, 18 })
            EXPECT_GT (image.getPixelAt (37, y).getGreen(), 240) << y;

        // Nothing of an arrow left of the bar.
        for (int x = 20; x < 34; ++x)
            EXPECT_GT (image.getPixelAt (x, 10).getGreen(), 240) << x;
    }
}

TEST (CustomLookComboBox, TheTextLabelCoversTheBoxButForItsBorder)
{
    CustomLook look (0);
    Styled<juce::ComboBox> box (look, 120, 24);
    juce::Label label;
    look.positionComboBoxText (box.component, label);
    // The label fills a 120 x 24 box inset by one pixel on every side: (1, 1, 118, 22).
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 118, 22));
}

TEST (CustomLookTextEditor, ADisabledEditorHasNoOutline)
{
    CustomLook look (0);

    for (bool enabled : { true, false })
    {
        Styled<juce::TextEditor> editor (look, 120, 30);
        editor.component.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
        editor.component.setEnabled (enabled);

        juce::Image image (juce::Image::ARGB, 120, 30, true);
        {
            juce::Graphics g (image);
            look.drawTextEditorOutline (g, 120, 30, editor.component);
        }

        // The red outline on the top row shows only when the editor is enabled.
        EXPECT_EQ (image.getPixelAt (60, 0).getRed() > 100, enabled) << enabled;
    }
}

TEST (CustomLookRotarySlider, PointerColourFollowsTheStyleAndGoesGreyWhenDisabled)
{
    struct Case { const char* name; int style; bool enabled; juce::Colour pointer; };
    const Case cases[] {
        { "style 0", 0, true, juce::Colour (0xFFFFFF00u) },
        { "style 1", 1, true, juce::Colour (0xFFFF0000u) },
        { "style 0 disabled", 0, false, juce::Colour (0xFF808080u) },
        { "style 1 disabled", 1, false, juce::Colour (0xFF808080u) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The look is built per case because the style is a constructor argument.
        CustomLook look (c.style);
        Styled<juce::Slider> slider (look, 60, 60);
        auto& s = slider.component;
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // With value 0 and a start angle of 0, the pointer points straight up from the centre.
        s.setRotaryParameters (0.0f, juce::MathConstants<float>::pi, true);
        s.setRange (0.0, 1.0);
        s.setValue (0.0, juce::dontSendNotification);
        s.setEnabled (c.enabled);

        const auto image = slider.snapshot();
        // 60 x 60: disc radius 26, body radius 20.8, pointer 22.88 long from the centre (30, 30).
        EXPECT_EQ (image.getPixelAt (30, 14).getARGB(), c.pointer.getARGB()) << image.getPixelAt (30, 14).toDisplayString (true);
        // (30, 45) lies 15 pixels below the centre, inside the 20.8 body: dark grey enabled,
        // lighter grey disabled.
        EXPECT_EQ (image.getPixelAt (30, 45).getARGB(), c.enabled ? 0xFF404040u : 0xFF606060u);
        // (30, 53) lies 23 pixels below the centre, between the body and the 26-pixel disc, so it
        // is the black disc.
        EXPECT_EQ (image.getPixelAt (30, 53).getARGB(), 0xFF000000u);
        // (30, 57) lies 27 pixels out, beyond the disc, so it stays transparent.
        EXPECT_EQ (image.getPixelAt (30, 57).getAlpha(), 0);
    }
}

TEST (CustomLookRotarySlider, PointerTurnsWithTheValue)
{
    CustomLook look (1);
    Styled<juce::Slider> slider (look, 60, 60);
    auto& s = slider.component;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRotaryParameters (0.0f, juce::MathConstants<float>::pi, true);
    s.setRange (0.0, 1.0);
    // Value 1 turns the pointer by pi, so it now points straight down.
    s.setValue (1.0, juce::dontSendNotification);

    const auto image = slider.snapshot();
    // The red style-1 pointer now covers the point 16 pixels below the centre, and the point above
    // shows the grey body.
    EXPECT_EQ (image.getPixelAt (30, 46).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (30, 14).getARGB(), 0xFF404040u);
}

TEST (CustomLookTabs, TheFrontTabIsYellowWithBlackTextWhateverItsOwnColour)
{
    CustomLook look (0);
    Styled<juce::TabbedComponent> tabs (look, 400, 200, juce::TabbedButtonBar::TabsAtTop);
    // Both tabs ask for blue; the tabs take ownership of the new components and delete them.
    tabs.component.addTab ("WWWW", juce::Colours::blue, new juce::Component(), true);
    tabs.component.addTab ("WWWW", juce::Colours::blue, new juce::Component(), true);
    tabs.component.setCurrentTabIndex (0);

    const auto image = tabs.snapshot();
    auto* front = tabs.component.getTabbedButtonBar().getTabButton (0);
    auto* other = tabs.component.getTabbedButtonBar().getTabButton (1);
    const auto frontArea = front->getBounds();
    const auto otherArea = other->getBounds();

    EXPECT_TRUE (isHighlightYellow (image.getPixelAt (frontArea.getX() + 4, frontArea.getCentreY())))
        << image.getPixelAt (frontArea.getX() + 4, frontArea.getCentreY()).toDisplayString (true);
    // The front tab's text is drawn in black whatever the tab's own colour.
    EXPECT_LT (darkestBrightness (image, frontArea.reduced (4)), 0.15f);

    const auto otherPixel = image.getPixelAt (otherArea.getX() + 4, otherArea.getCentreY());
    EXPECT_FALSE (isHighlightYellow (otherPixel));
    // The tab behind keeps its own blue rather than the yellow.
    EXPECT_GT (otherPixel.getBlue(), otherPixel.getRed());
}

TEST (Resources, EveryShippedDrawingLoadsAndDrawsSomething)
{
    juce::StringArray drawingsInBinary;

    for (int i = 0; i < KelpoResources::namedResourceListSize; ++i)
    {
        const juce::String file (KelpoResources::originalFilenames[i]);

        // Only resources whose source file name ends in .svg are checked.
        if (! file.endsWithIgnoreCase (".svg"))
            continue;

        SCOPED_TRACE (file.toStdString());
        drawingsInBinary.add (file);

        int size = 0;
        const char* data = KelpoResources::getNamedResource (KelpoResources::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);

        auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawable, nullptr);

        juce::Image image (juce::Image::ARGB, 32, 32, true);
        {
            juce::Graphics g (image);
            // Each drawing is drawn centred into a transparent 32 x 32 image and must leave
            // visible pixels.
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }
        EXPECT_TRUE (hasVisiblePixels (image));
    }

    // Every drawing in the resources folder and its sub-folders is compiled in.
    juce::StringArray drawingsInFolder;
    // Searches the source folder's resources directory, sub-folders included, for SVG files.
    for (const auto& f : juce::File (KELPO_SOURCE_DIR).getChildFile ("resources").findChildFiles (juce::File::findFiles, true, "*.svg"))
        drawingsInFolder.add (f.getFileName());

    // Both lists are sorted case-sensitively so they can be compared element by element, by file
    // name only.
    drawingsInBinary.sort (false);
    drawingsInFolder.sort (false);
    EXPECT_FALSE (drawingsInFolder.isEmpty());
    EXPECT_EQ (drawingsInBinary, drawingsInFolder);
}
} // namespace kelpo
