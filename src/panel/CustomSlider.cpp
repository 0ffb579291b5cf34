/*
 * Wraps juce::Slider's mouse handling: a press is recorded and turns the linked button on before
 * the slider takes it, and a double click first has the owner restore this slider from the patch.
 */
#include "panel/CustomSlider.h"

#include "panel/PanelControl.h"

namespace kelpo
{
CustomSlider::CustomSlider (PanelControl& ownerToUse, juce::Button& buttonToLink)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      owner (ownerToUse),
      linkedButton (buttonToLink)
{
}

void CustomSlider::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    linkedButton.setToggleState (true, juce::sendNotification);
    juce::Slider::mouseDown (e);
}

void CustomSlider::mouseUp (const juce::MouseEvent& e)
{
    mouseIsDown = false;
    juce::Slider::mouseUp (e);
}

void CustomSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    owner.restoreFromPatch (*this);

    // The enabled state is read only after the restore has run.
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);
}
} // namespace kelpo
