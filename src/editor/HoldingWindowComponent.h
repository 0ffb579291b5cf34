#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;
class MIDIProcessor;
class PluginState;

/** The plug-in's editor window: a tabbed component with the four tabs "Edit",
    "Settings", "Patch/Pattern/Sequence" and "Firmware/Backup/Info", in that order.

    It tells the link that it is open and which tab shows, through values the link
    reads; it withdraws them in its destructor before the tabs go.
*/
class HoldingWindowComponent : public juce::AudioProcessorEditor
{
public:
    enum TabIndex { editTabIndex = 0, settingsTabIndex, librarianTabIndex, firmwareTabIndex, numTabs };

    explicit HoldingWindowComponent (KelpoEditPluginAudioProcessor& processor);
    ~HoldingWindowComponent() override;

    /** Applies the stored settings to the window and its tabs. */
    void applySettings();

    /** The window size for a pluginGUIsize choice. */
    static juce::Rectangle<int> sizeForGuiChoice (int choice) noexcept;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    const juce::String& getRememberedPath() const noexcept { return rememberedPath; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class Tabs : public juce::TabbedComponent
    {
    public:
        explicit Tabs (MIDIProcessor& link);
        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

        /** From now on tab changes are no longer told to the link. */
        void stopPublishing() noexcept { publishing = false; }

    private:
        MIDIProcessor& link;
        bool publishing = true;
    };

    KelpoEditPluginAudioProcessor& processor;
    PluginState& pluginState;
    MIDIProcessor& midiProcessor;

    // The tab contents are owned here, not by the tabbed component.
    std::array<std::unique_ptr<juce::Component>, numTabs> tabContents;
    Tabs tabs;

    juce::Colour backgroundColour { 0x00000000 };
    juce::String rememberedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldingWindowComponent)
};
} // namespace kelpo
