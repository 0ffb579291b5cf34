#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace kelpo
{
class HoldingWindowComponent;
class MIDIDeviceListBox;

/** The "Settings" tab: the synthesizer's MIDI devices, the link's options, the send rate,
    the window size, the screenshot styling and the tabs' background colour.

    Every change the user makes is written at once into the plug-in's settings; colours
    reach the open window at once, the size and the tooltips when a window next opens.
    loadSettings sets the controls without notifications, so loading never writes back.

    The two device lists belong to the link and outlive every window: the tab shows them
    and takes them out of itself when it goes, never deleting them.

    The controls are public so that the window (and tests) reach them as the user would.
*/
class MIDIComms : public juce::Component,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener,
                  public juce::ChangeListener
{
public:
    explicit MIDIComms (HoldingWindowComponent& owner);
    ~MIDIComms() override;

    /** Sets every control from the settings, without notifications. */
    void loadSettings();

    /** The combo box items: item i has the id i + 1. */
    static const juce::StringArray& guiSizeItems();
    static const juce::StringArray& screenshotStyleItems();
    static const juce::StringArray& sendRateItems();

    void paint (juce::Graphics&) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    juce::ToggleButton tooltipToggle { "Show tooltips (close and re-open to apply)" };
    juce::ToggleButton synthOnlyToggle { "Only 'Kelpo' devices" };
    juce::ToggleButton forwardSysExToggle { "Forward SysEx from Kelpo to DAW" };

private:
    HoldingWindowComponent& owner;

public:
    MIDIDeviceListBox* const inputDeviceList;
    MIDIDeviceListBox* const outputDeviceList;

    juce::ColourSelector colourSelector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showColourspace, 2, 8 };
    juce::Label stylingLabel { "Kelpo screenshot styling", "Kelpo screenshot styling" };
    juce::Label colourLabel { "Overall colour theme", "Overall colour theme" };
    juce::ComboBox stylingCombo;
    juce::ComboBox sendRateCombo;
    juce::Label sendRateLabel { "Send rate Label", "MIDI SysEx send rate to Kelpo:" };
    juce::Label inputLabel { "Midi Input Kelpo Label", "MIDI input from Kelpo:" };
    juce::Label outputLabel { "Midi Output Kelpo Label", "MIDI output to Kelpo:" };
    juce::ToggleButton autoConnectToggle { "Auto-connect Kelpo" };
    juce::Label guiSizeLabel { "GUI size", "Plugin GUI size:" };
    juce::ComboBox guiSizeCombo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIComms)
};
} // namespace kelpo
