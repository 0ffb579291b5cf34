#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class PanelControl;

/** The panel's rotary knob. Pressing it turns its control's icon on with notification, so a
    press selects the control as a click on its icon would; a double click puts back the
    value of the stored preset and sends it.
*/
class CustomSlider : public juce::Slider
{
public:
    CustomSlider (PanelControl& owner, juce::Button& linkedButton);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** True between a press and the release on this slider. */
    bool isMouseDown() const noexcept { return mouseIsDown; }

private:
    PanelControl& owner;
    juce::Button& linkedButton;
    bool mouseIsDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSlider)
};
} // namespace kelpo
