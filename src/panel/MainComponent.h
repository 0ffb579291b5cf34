#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/CustomLook.h"
#include "editor/SharedColours.h"
#include "panel/EditTabLayout.h"
#include "panel/PanelControl.h"
#include "panel/PanelControlOwner.h"
#include "panel/PanelEditChoices.h"
#include "panel/PanelGraphic.h"
#include "panel/PanelPatchReader.h"
#include "panel/PresetNames.h"
#include "panel/ScreenshotPicture.h"

#include <memory>

namespace kelpo
{
class HoldingWindowComponent;
class MIDIProcessor;
class PluginState;

/** The "Edit" tab: the synthesizer's front panel on screen, its preset chooser with
    store, restore and rename, Send and Request, the picture of the synthesizer's screen,
    four controller sliders and an on-screen keyboard. The window owns it; it reaches the
    plug-in state and the link through the window.

    Every job it posts may be refused while another one is pending; a refusal is shown on
    the output's status line, and the chooser is put back on the current preset, so that
    what the chooser shows is always what store and restore act on.
*/
class MainComponent : public juce::Component,
                      public PanelControlOwner,
                      private juce::Button::Listener,
                      private juce::ComboBox::Listener,
                      private juce::MidiKeyboardStateListener,
                      private juce::Slider::Listener
{
public:
    static constexpr int numPresets = 50;
    static constexpr int numControllerSliders = EditTabLayout::numControllerSliders;
    static constexpr int keyboardVelocity = 64;
    static constexpr const char* busyText = "Already busy sending!";

    MainComponent (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~MainComponent() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }

    /** The wheel over the value display steps the active parameter by one and sends it. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // The panel controls' owner.
    juce::Component& getPanelComponent() override { return *this; }

    /** Resolves the record's address (active module, chosen LFO and envelope, the mode
        flags of the envelope toggles) unless it is fixed, writes it back into the record,
        makes the record the active parameter and sends it as the editor's NRPN. A rename in
        progress ends without being posted. A record that addresses nothing now (controls 45
        and 46 while a patch chooses an LFO the panel cannot reach) sends nothing. */
    void sendParameter (PanelParameter&) override;

    /** Puts one record back to the stored copy of the current preset (the LFO and envelope
        stay those the panel shows); a clock-sync division is restored, and sent, as the
        division. */
    void restoreParameterFromPatch (PanelParameter&, bool second) override;

    /** The active parameter's name, raw value and value in the synthesizer's units. */
    void updateValueDisplay() override;

    int getActiveModule() const override { return activeModule; }
    void setActiveModule (int moduleNumber) override { activeModule = moduleNumber; }
    PanelParameter* getActiveParameter() const override { return activeParameter; }
    void setActiveParameter (PanelParameter* p) override { activeParameter = p; }
    bool postProgramChange (juce::uint8 program) override;
    void requestPanelRefresh() override;
    int getNumPanelControls() const override { return controls.size(); }
    PanelControl* getPanelControl (int index) const override { return controls[index]; }

    /** The control of a number 1..56, or nullptr. */
    PanelControl* findControl (int controlNumber) const noexcept;

    /** Sets every control from the edit buffer (a copy taken whole under the preset lock),
        with the LFO and envelope choices and every envelope's mode flags of the active
        module's block. */
    void updateControlsFromPatch();

    /** The LFO, envelope and mode flags the shared controls edit now. */
    PanelEditChoices editChoices() const noexcept;

    //==============================================================================
    /** The chooser's texts, "[07] name", with "*" for a preset whose working copy differs
        from its stored copy. rebuild only on the empty chooser, at construction. */
    void updatePatchList (bool rebuild);

    /** Paints a picture of the synthesizer's screen (4096 bytes) into screenshotImage in
        the screenshot colours of now; a shorter one is not drawn. */
    void renderScreenshot (const juce::uint8* data, int size);

    /** The host's program change, on the message thread: selected through the chooser,
        whose change then makes the preset current. Never refused (a job would be while
        another one is pending); a rename in progress ends without being posted. */
    bool selectProgramFromHost (int index);

    /** Ends a rename, the one place that does: posts the chooser's text as the current
        preset's new name when asked to and when it changes the name, then shows the
        list again. Nothing happens when no rename is in progress. */
    void endRename (bool postTheName);

    /** Posts the module reset of the page of the parameter last sent (module, parameter
        number and wire value bytes), or reports the refusal. */
    void resetPage (const juce::uint8 (&lastSentAddress)[4]);

    /** Takes the two settings of the toggles without notification. */
    void applyToggleSettings (bool liveScreenshot, bool autoPageChange);

    /** The fill of the caption boxes. */
    void setPanelBackground (juce::Colour colour);
    juce::Colour getPanelBackground() const noexcept { return panelBackground; }

    bool isRenaming() const noexcept { return renaming; }

private:
    HoldingWindowComponent* const owner;

public:
    //==============================================================================
    // The panel controls' state (they are created with this tab and read and set these).
    juce::int32 activeModule = 1;
    char renameBuffer[PresetNames::renameBufferSize] {};

private:
    CustomLook panelLook { CustomLook::redPointer };

public:
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard { keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };

private:
    juce::LookAndFeel_V4* const windowLook;
    juce::Colour panelBackground { SharedColours::neutralGrey };

public:
    /** The panel control's record last selected or sent. */
    PanelParameter* activeParameter = nullptr;

    // The value display of the active parameter (the controls fill it).
    juce::Label parameterName, rawValue, valueText;
    juce::uint8 egModeFlags[5] {};
    juce::TextButton sendButton, requestButton;

    const int screenshotPixelSize = 4;
    /** The one picture the screenshot view shows; drawn into, never replaced. */
    juce::Image screenshotImage { juce::Image::ARGB, ScreenshotPicture::width * screenshotPixelSize,
                                  ScreenshotPicture::height * screenshotPixelSize, true };

    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<juce::ImageComponent> screenshotView;
    juce::uint8 egChoice = 255;
    juce::uint8 lfoChoice = 0;
    juce::TextButton screenCaptureButton, autoPageChangeButton;

    /** The 56 panel controls in the catalogue's list order. Their widgets are children of
        this tab and some take panelLook: they go first as the tab goes. */
    juce::OwnedArray<PanelControl> controls;

    juce::OwnedArray<PanelGraphic> graphics;
    juce::TextButton plusButton, minusButton, plusPlusButton, minusMinusButton;
    juce::TextButton renameButton;
    juce::TextButton storeButton, restoreButton;
    juce::TextButton resetPageButton, resetButton;
    juce::ComboBox patchChooser;

private:
    bool renaming = false;

public:
    juce::Slider controllerSliders[numControllerSliders];

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void sliderValueChanged (juce::Slider*) override;

    void stepActiveParameter (int delta);
    void resetActiveParameter();
    void setEditChoices (const PanelEditChoices&) noexcept;
    static void applyValues (PanelControl&, const PanelPatchReader::ControlValues&);

    void beginRename();
    juce::String typedText() const;
    void sendSelectedPreset();
    void storeSelectedPreset();
    void restoreSelectedPreset();
    /** Posts a job; a refusal is reported on the output's status line. */
    bool postOrReport (int type, const juce::uint8* data, int numBytes);
    void reportBusy();
    void putChooserOnCurrentPreset();
    void queueChannelMessage (juce::uint8 status, int data1, int data2);
    int selectedPresetIndex() const;

    PluginState* state() const noexcept;
    MIDIProcessor* link() const noexcept;

    bool selectingForHost = false;
    bool modified[numPresets] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace kelpo
