#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/CustomSlider.h"
#include "panel/PanelCatalogue.h"
#include "panel/PanelParameter.h"

namespace kelpo
{
class PanelControlOwner;

/** One control of the panel: not a component itself, it builds an icon button and, by its
    kind, up to two knobs, two combo boxes and a toggle, all children of its owner's panel
    component, and turns each gesture on them into a change of one of its five parameter
    records, which it hands to the owner to send. Built from the catalogue's tables.
    Message thread only.
*/
class PanelControl : public juce::Slider::Listener,
                     public juce::ComboBox::Listener,
                     public juce::Button::Listener,
                     public juce::MouseListener
{
public:
    /** controlNumber 1..56; bounds in 1/10000 units of the panel's width and height. */
    PanelControl (PanelControlOwner& owner, int controlNumber, juce::Rectangle<int> bounds);
    ~PanelControl() override;

    /** Places the widgets for a panel of width by height pixels. */
    void layout (int width, int height);

    /** Gives every widget present the look (main and second knob, combo boxes, icon, toggle). */
    void setLookAndFeel (juce::LookAndFeel* look);

    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    /** A double click on one of its knobs: the stored preset's value is put back and sent. */
    void restoreFromPatch (CustomSlider& slider);

    PanelControlKind getKind() const noexcept { return kind; }
    int getControlNumber() const noexcept { return parameters[mainSlider].controlNumber; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    PanelIconGroup getIconGroup() const noexcept;

    juce::DrawableButton& getIcon() const noexcept { return *icon; }
    CustomSlider* getMainSlider() const noexcept { return mainSliderWidget.get(); }
    CustomSlider* getSecondSlider() const noexcept { return secondSliderWidget.get(); }
    juce::ComboBox* getFirstCombo() const noexcept { return firstComboWidget.get(); }
    juce::ComboBox* getSecondCombo() const noexcept { return secondComboWidget.get(); }
    juce::DrawableButton* getToggle() const noexcept { return toggleWidget.get(); }

    /** True when the icon's drawing could not be made and it reads "Image N/A!". */
    bool showsFallbackIcon() const noexcept { return iconIsFallback; }

    /** Indexed by PanelParameterRole. */
    PanelParameter parameters[numPanelParameterRoles];

private:
    void buildRecord (const PanelCatalogue::RecordEntry&);
    void buildCombo (PanelParameter&, const PanelCatalogue::RecordEntry&, std::unique_ptr<juce::ComboBox>& widget);
    void buildToggle (PanelParameter&, const PanelCatalogue::RecordEntry&);
    void buildIcon (const PanelCatalogue::ControlEntry*);
    std::unique_ptr<CustomSlider> makeSlider (PanelParameter&);
    void store (PanelParameter&, int newValue);
    void selectModule();
    void resendSection();

    PanelControlKind kind = PanelControlKind::inert;
    std::unique_ptr<juce::DrawableButton> icon;
    std::unique_ptr<CustomSlider> mainSliderWidget;
    std::unique_ptr<CustomSlider> secondSliderWidget;
    std::unique_ptr<juce::ComboBox> firstComboWidget;
    std::unique_ptr<juce::ComboBox> secondComboWidget;
    std::unique_ptr<juce::Drawable> iconImage;
    std::unique_ptr<juce::DrawableButton> toggleWidget;
    PanelControlOwner& owner;
    const juce::Rectangle<int> bounds;
    bool iconIsFallback = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelControl)
};
} // namespace kelpo
