#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class CustomSlider;

/** One parameter of a panel control, held by value, five per control.

    The wire fields always follow `value`: wireValue = value + 8192 (value alone when
    unsignedWire), wireMsb = wireValue / 128, wireLsb = wireValue % 128. The widget pointers
    only point: the control owns its widgets.
*/
class PanelParameter
{
public:
    static constexpr int wireOffset = 8192;

    /** Shows a value without sending it: clamps it to minValue..maxValue, shows it on its
        slider, combo box or toggle without notification, stores it and renews the wire
        fields. */
    void setValue (int v);

    /** Stores the address and derives the bounds, default and coarse step from it. */
    void setAddress (int newControlNumber, int newModuleNumber, int newParameterNumber);

    /** Renews wireValue, wireMsb and wireLsb from value. */
    void updateWire() noexcept;

    int clamp (int v) const noexcept { return juce::jlimit (minValue, juce::jmax (minValue, maxValue), v); }

    juce::int32 defaultValue = 0;
    juce::int32 coarseStep = 0;
    juce::String name;
    juce::Button* toggleButton = nullptr;
    juce::ComboBox* comboBox = nullptr;
    CustomSlider* slider = nullptr;
    juce::int32 role = 0;
    juce::int32 controlNumber = 0;
    juce::int32 value = 0;
    bool unsignedWire = false;
    juce::int32 maxValue = 4095;
    juce::int32 minValue = 0;
    juce::uint8 wireMsb = 0;
    juce::uint8 wireLsb = 0;
    juce::int32 wireValue = 0;
    juce::int32 moduleNumber = 0;
    juce::int32 parameterNumber = 0;
    bool fixedAddress = false;
};
} // namespace kelpo
