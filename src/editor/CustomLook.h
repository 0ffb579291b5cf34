#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
/** The plug-in's look and feel: LookAndFeel_V4 with its default dark scheme, with rounded
    buttons, text editors and combo boxes whose corner grows with the widget's width, a
    yellow highlight for toggled-on and pressed buttons and for the front tab, a slim bar in
    place of the combo-box arrow, drawable buttons without background (the lamps and icons
    show only their image) and a knob of its own for rotary sliders.

    Style 0 (the editor window's) gives rotary sliders a yellow pointer, style 1 (the Edit
    tab's level, amount and depth knobs) a red one; nothing else differs between them.
    Message boxes and file dialogs are not given this look.
*/
class CustomLook : public juce::LookAndFeel_V4
{
public:
    enum Style { yellowPointer = 0, redPointer = 1 };

    explicit CustomLook (int style);
    ~CustomLook() override;

    int getStyle() const noexcept { return style; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOverButton, bool isButtonDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** Corner radii for a widget of the given width, in pixels. */
    float buttonCorner (int width) const noexcept;
    float textEditorCorner (int width) const noexcept;
    float comboBoxCorner (int width) const noexcept;

private:
    const int style;
    const float cornerFraction = 0.01f;
    const float maxCorner = 4.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLook)
};
} // namespace kelpo
