#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/CustomLook.h"
#include "link/LinkEditorView.h"

#include <memory>

namespace kelpo
{
class DialogSeam;
class Firmware;
class KelpoEditPluginAudioProcessor;
class MIDIComms;
class MIDIProcessor;
class MainComponent;
class PatchPatternSequence;
class PluginState;

/** The plug-in's editor window: a tabbed component with the four tabs "Edit",
    "Settings", "Patch/Pattern/Sequence" and "Firmware/Backup/Info", in that order (the
    MIDI thread tells the tabs apart by index), above a status strip 16 pixels high with
    the link's four status lines and five lamps.

    While it is open it is the link's editor view: the link's 40 ms timer shows the status
    lines and lamps through it and hands it what the tabs are to take. It tells the link
    that it is open and which tab shows through values the link reads, and withdraws both
    at the start of its destructor, before anything of it goes.

    The window owns its four tabs and its look. Settings are read into the window and its
    tabs without notifications, so opening and closing a window never writes them back.
*/
class HoldingWindowComponent : public juce::AudioProcessorEditor,
                               public LinkEditorView
{
public:
    enum TabIndex { editTabIndex = 0, settingsTabIndex, librarianTabIndex, firmwareTabIndex, numTabs };

    static constexpr int stripHeight = 16;
    static constexpr int lampWidth = 16;
    static constexpr int statusHoldTicks = 20;
    static constexpr int lampHoldTicks = 2;
    static constexpr int tooltipDelayMs = 1200;

    /** The product's window: its dialogs are the framework's. */
    explicit HoldingWindowComponent (KelpoEditPluginAudioProcessor& processor);

    /** A window whose tabs open their dialogs through the given seam (tests pass a fake);
        the seam must outlive the window. */
    HoldingWindowComponent (KelpoEditPluginAudioProcessor& processor, DialogSeam& dialogs);
    ~HoldingWindowComponent() override;

    /** Applies the stored settings to the window and its tabs (not its size nor its
        tooltips, which are taken only when a window opens). */
    void applySettings();

    /** Applies a tab background colour and a screenshot styling index. */
    void applyColours (const juce::Colour& background, int screenshotStyle);

    /** Remembers the folder of a chosen file for the next file dialog, also in the settings. */
    void setDefaultPath (const juce::String& path);

    /** The window size for a pluginGUIsize choice. */
    static juce::Rectangle<int> sizeForGuiChoice (int choice) noexcept;

    /** The screenshot's foreground and background for a styling index. */
    static std::pair<juce::Colour, juce::Colour> screenshotColoursForStyle (int style) noexcept;

    //==============================================================================
    // The link's timer, on the message thread.
    void updateControlsFromPatch() override;
    void updatePatchList() override;
    void showPortMessage (const juce::String& text, int port) override;
    void showJobPending (bool isPending) override;
    void lightActivityLamp (Lamp lamp) override;
    void tickIndicators() override;
    void deliverReply (int kind, const juce::uint8* data, int numBytes) override;
    void updateValueDisplay() override;
    bool selectProgram (int index) override;

    //==============================================================================
    PluginState& getPluginState() noexcept { return pluginState; }
    KelpoEditPluginAudioProcessor& getProcessor() noexcept { return processor; }
    MIDIProcessor& getMidiProcessor() noexcept { return midiProcessor; }
    CustomLook& getLook() noexcept { return look; }
    DialogSeam& getDialogSeam() noexcept { return dialogs; }
    juce::TabbedComponent& getTabs() noexcept { return tabs; }

    MainComponent* getEditTab() const noexcept { return editTab.get(); }
    MIDIComms* getSettingsTab() const noexcept { return settingsTab.get(); }
    PatchPatternSequence* getLibrarianTab() const noexcept { return librarianTab.get(); }
    Firmware* getFirmwareTab() const noexcept { return firmwareTab.get(); }

    const juce::String& getRememberedPath() const noexcept { return rememberedPath; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    juce::DrawableButton& getPendingLamp() noexcept { return *pendingLed; }
    juce::DrawableButton& getActivityLamp (Lamp lamp) noexcept { return *activityLamp (lamp); }
    int getActivityLampHold (Lamp lamp) noexcept { return activityLampHold (lamp); }

    /** The status label of a StatusPort (0..3) and the ticks left before it is cleared. */
    juce::Label& getStatusLabel (int port) noexcept { return statusLabel (port); }
    int getStatusHold (int port) noexcept { return statusHold (port); }

    /** Exists only when tooltips were on as the window opened. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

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

    HoldingWindowComponent (KelpoEditPluginAudioProcessor& processor, std::unique_ptr<DialogSeam> ownDialogs,
                            DialogSeam* injectedDialogs);

    std::unique_ptr<juce::DrawableButton> makeLamp (const juce::Drawable* activeImage, const juce::String& tooltip);
    std::unique_ptr<juce::DrawableButton>& activityLamp (Lamp lamp) noexcept;
    juce::int32& activityLampHold (Lamp lamp) noexcept;
    juce::Label& statusLabel (int port) noexcept;
    juce::int32& statusHold (int port) noexcept;

    PluginState& pluginState;

    // The dialogs outlive the tabs that ask for them.
    std::unique_ptr<DialogSeam> ownDialogs;
    DialogSeam& dialogs;

    // Declared before the lamps and the tabs, which use it, so that it outlives them all.
    CustomLook look { CustomLook::yellowPointer };

    std::unique_ptr<juce::Drawable> orangeLedImage, brightGreenLedImage, darkGreenLedImage;

    // A lamp is a disabled button whose toggle state is its state: off shows activity (or a
    // pending job), on shows rest.
    std::unique_ptr<juce::DrawableButton> pendingLed, midiInLed, midiOutLed, sysExOutLed, sysExInLed;

    std::unique_ptr<MIDIComms> settingsTab;

    KelpoEditPluginAudioProcessor& processor;
    MIDIProcessor& midiProcessor;

    // The tab contents are owned here, not by the tabbed component.
    Tabs tabs;
    std::unique_ptr<MainComponent> editTab;
    std::unique_ptr<PatchPatternSequence> librarianTab;
    std::unique_ptr<Firmware> firmwareTab;

    juce::Colour backgroundColour { 0x00000000 };

    juce::int32 synthInputHold = 0, dawInputHold = 0, dawOutputHold = 0, synthOutputHold = 0;
    juce::int32 midiInLedHold = 0, midiOutLedHold = 0, sysExOutLedHold = 0, sysExInLedHold = 0;

    juce::String rememberedPath;

    juce::Label dawInputLabel, dawOutputLabel, synthInputLabel, synthOutputLabel;

    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldingWindowComponent)
};
} // namespace kelpo
