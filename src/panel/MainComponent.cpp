#include "panel/MainComponent.h"

#include "core/PluginState.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "link/StatusLines.h"
#include "librarian/PatchPatternSequence.h"
#include "panel/PanelArtwork.h"
#include "panel/ParameterAddressResolver.h"
#include "panel/ValueDisplayFormatter.h"

#include <cstring>

namespace kelpo
{
static_assert (MainComponent::numPresets == PluginState::numPresets);

namespace
{
void drawSectionLine (juce::Graphics& g, float x1, float y1, float x2, float y2)
{
    g.setColour (juce::Colours::black);
    juce::Path path;
    path.addLineSegment ({ x1, y1, x2, y2 }, 2.0f);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (path);
}

void place (juce::Component& component, const EditTabLayout::Box& box)
{
    component.setBounds (box.x, box.y, box.width, box.height);
}

std::unique_ptr<juce::Drawable> parseDrawing (const juce::MemoryBlock& document)
{
    if (document.isEmpty())
        return {};

    return juce::Drawable::createFromImageData (document.getData(), document.getSize());
}
} // namespace

MainComponent::MainComponent (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* look)
    : juce::Component ("Edit"),
      owner (ownerWindow),
      windowLook (look)
{
    valueText.setTooltip ("Enter new value then press RETURN");

    // The logo: a picture only, nobody listens to it.
    auto logo = parseDrawing (PanelArtwork::logoDocument());

    if (logo == nullptr)
        logo = PanelGraphic::makeFallbackText ("Image N/A!");

    logoButton = std::make_unique<juce::DrawableButton> ("kelpoLogo", juce::DrawableButton::ImageFitted);
    logoButton->setImages (logo.get());
    addAndMakeVisible (*logoButton);

    screenCaptureButton.setButtonText ("SC");
    autoPageChangeButton.setButtonText ("APC");
    addAndMakeVisible (screenCaptureButton);
    addAndMakeVisible (autoPageChangeButton);

    screenshotView = std::make_unique<juce::ImageComponent> ("kelpoScreenshot");
    screenshotView->setImage (screenshotImage);

    screenCaptureButton.addListener (this);
    autoPageChangeButton.addListener (this);

    sendButton.setButtonText ("Send");
    requestButton.setButtonText ("Request");
    addAndMakeVisible (sendButton);
    addAndMakeVisible (requestButton);

    for (int i = 0; i < EditTabLayout::numCaptions; ++i)
    {
        const auto document = PanelArtwork::captionDocument (i);
        const auto& centre = EditTabLayout::captionCentres[i];
        graphics.add (new PanelGraphic (document.getData(), (int) document.getSize(), centre.x, centre.y));
    }

    for (int i = 0; i < PanelCatalogue::numControls; ++i)
    {
        const auto number = PanelCatalogue::controlAtListIndex (i);
        const auto b = PanelCatalogue::panelBounds (number);
        controls.add (new PanelControl (*this, number, { b.x, b.y, b.width, b.height }));
    }

    activeParameter = &controls.getFirst()->parameters[mainSlider];

    // The panel shows the edit buffer once the link has refreshed it.
    requestPanelRefresh();

    for (auto* label : { &valueText, &rawValue, &parameterName })
    {
        label->setLookAndFeel (windowLook);
        label->setJustificationType (juce::Justification::right);
    }

    valueText.setFont (juce::Font (24.0f));
    rawValue.setFont (juce::Font (12.0f));

    for (auto* label : { &valueText, &parameterName, &rawValue })
        addAndMakeVisible (*label);

    sendButton.addListener (this);
    requestButton.addListener (this);
    addAndMakeVisible (*screenshotView);

    requestButton.setTooltip ("Get current patch settings\nfrom Kelpo and update controls");
    sendButton.setTooltip ("Send patch settings to Kelpo");
    screenCaptureButton.setClickingTogglesState (true);
    screenCaptureButton.setTooltip ("Continually request\nlive screenshots from Kelpo.\nCheck Kelpo setup for sysex in and out enabled.");
    autoPageChangeButton.setClickingTogglesState (true);
    autoPageChangeButton.setTooltip ("Send NRPN message so display matches control changes.\n"
                                     "Make sure the Kelpo setting 'EXT. PAGE CHANGE' is ON.");
    screenCaptureButton.setLookAndFeel (windowLook);
    autoPageChangeButton.setLookAndFeel (windowLook);

    plusButton.setButtonText ("+");
    minusButton.setButtonText ("-");
    plusPlusButton.setButtonText ("++");
    minusMinusButton.setButtonText ("--");
    storeButton.setButtonText ("store");
    storeButton.setTooltip ("click to commit changes to the active patch");
    restoreButton.setButtonText ("restore");
    restoreButton.setTooltip ("click to undo changes from the active preset");

    for (auto* button : { &plusButton, &minusButton, &plusPlusButton, &minusMinusButton, &storeButton, &restoreButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    renameButton.setButtonText ("rename");
    renameButton.addListener (this);
    addAndMakeVisible (renameButton);
    renameButton.setTooltip ("Click to rename the current patch");
    renameButton.setClickingTogglesState (true);

    // Held down, the steps repeat every 30 ms: the fine ones soon, the coarse ones later.
    plusButton.setRepeatSpeed (150, 30, -1);
    minusButton.setRepeatSpeed (150, 30, -1);
    plusPlusButton.setRepeatSpeed (400, 30, -1);
    minusMinusButton.setRepeatSpeed (400, 30, -1);

    patchChooser.setLookAndFeel (windowLook);
    addAndMakeVisible (patchChooser);
    patchChooser.addListener (this);

    resetPageButton.setButtonText ("reset page");
    resetPageButton.setTooltip ("Set all values for this page to defaults");
    resetButton.setButtonText ("reset");
    resetButton.setTooltip ("Set the active parameter to the default value");

    for (auto* button : { &resetPageButton, &resetButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    static const char* const sliderTooltips[numControllerSliders] {
        "modulation wheel (controller #1)", "breath (controller #2)", "(controller #3)", "foot (controller #4)"
    };

    for (int n = 0; n < numControllerSliders; ++n)
    {
        auto& slider = controllerSliders[n];
        slider.setSliderStyle (juce::Slider::LinearBarVertical);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, slider.getTextBoxWidth(), slider.getTextBoxHeight());
        slider.addListener (this);
        slider.setPopupMenuEnabled (true);
        slider.setRange (0.0, 127.0, 1.0);
        slider.setTooltip (sliderTooltips[n]);
        addAndMakeVisible (slider);
        // Nothing is sent until a slider is moved.
        slider.setValue (63.0, juce::dontSendNotification);
    }

    keyboard.setName ("MIDI Keyboard");
    addAndMakeVisible (keyboard);
    keyboardState.addListener (this);

    for (auto* control : controls)
    {
        const auto kind = control->getKind();
        const bool redPointer = kind == PanelControlKind::levelKnob || kind == PanelControlKind::modulationAmount
                                || kind == PanelControlKind::depthKnob;
        control->setLookAndFeel (redPointer ? static_cast<juce::LookAndFeel*> (&panelLook) : windowLook);
    }

    updatePatchList (true);

    if (auto* s = state())
        patchChooser.setSelectedId (s->getCurrentIndex() + 1, juce::dontSendNotification);

    // What the edit buffer holds now; the refresh asked for above follows it up.
    updateControlsFromPatch();

    if (auto* s = state())
        applyToggleSettings (s->getBoolSetting (SettingId::liveScreenshot), s->getBoolSetting (SettingId::autoPageChange));
}

MainComponent::~MainComponent()
{
    keyboardState.removeListener (this);

    // The controls' widgets are children of this tab, and some draw with panelLook.
    activeParameter = nullptr;
    controls.clear();

    for (auto* component : std::initializer_list<juce::Component*> { &valueText, &rawValue, &parameterName, &screenCaptureButton,
                                                                    &autoPageChangeButton, &patchChooser })
        component->setLookAndFeel (nullptr);
}

PluginState* MainComponent::state() const noexcept
{
    return owner != nullptr ? &owner->getPluginState() : nullptr;
}

MIDIProcessor* MainComponent::link() const noexcept
{
    return owner != nullptr ? &owner->getMidiProcessor() : nullptr;
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    const EditTabLayout layout (getWidth(), getHeight());
    const auto ux = (float) layout.panelWidth / EditTabLayout::unitsPerSide;
    const auto uy = (float) layout.panelHeight / EditTabLayout::unitsPerSide;

    for (const auto& line : EditTabLayout::sectionLines)
        drawSectionLine (g, line.x1 * ux, line.y1 * uy, line.x2 * ux, line.y2 * uy);

    for (const auto* graphic : graphics)
        graphic->paint (g, ux, uy, panelBackground);
}

void MainComponent::resized()
{
    const EditTabLayout layout (getWidth(), getHeight());

    place (patchChooser, layout.patchChooser);
    place (storeButton, layout.storeButton);
    place (restoreButton, layout.restoreButton);
    place (renameButton, layout.renameButton);

    for (auto* control : controls)
        control->layout (layout.panelWidth, layout.panelHeight);

    place (sendButton, layout.sendButton);
    place (requestButton, layout.requestButton);
    place (minusButton, layout.minusButton);
    place (plusButton, layout.plusButton);
    place (minusMinusButton, layout.minusMinusButton);
    place (plusPlusButton, layout.plusPlusButton);
    place (rawValue, layout.rawValue);
    place (valueText, layout.valueText);
    place (parameterName, layout.parameterName);
    place (resetButton, layout.resetButton);
    place (resetPageButton, layout.resetPageButton);
    place (*screenshotView, layout.screenshotView);
    place (screenCaptureButton, layout.screenCaptureButton);
    place (autoPageChangeButton, layout.autoPageChangeButton);
    place (*logoButton, layout.logoButton);

    for (int n = 0; n < numControllerSliders; ++n)
        place (controllerSliders[n], layout.controllerSliders[n]);

    place (keyboard, layout.keyboard);

    screenCaptureButton.setButtonText (layout.longToggleTexts ? "Screen capture" : "SC");
    autoPageChangeButton.setButtonText (layout.longToggleTexts ? "Auto page change" : "APC");
}

//==============================================================================
void MainComponent::updatePatchList (bool rebuild)
{
    auto* s = state();

    if (s == nullptr)
        return;

    // Only the presets written since the last look are compared again.
    s->findModifiedPresets (modified);
    const auto current = s->getCurrentIndex();

    for (int i = 0; i < numPresets; ++i)
    {
        const auto text = PresetNames::entryText (i, s->getPresetName (i), modified[i]);

        if (rebuild)
        {
            patchChooser.addItem (text, i + 1);
            continue;
        }

        patchChooser.changeItemText (i + 1, text);

        // The text being typed for a new name stays.
        if (i == current && ! renaming)
            patchChooser.setText (text, juce::dontSendNotification);
    }

    // Built after this tab: absent while this tab is being built.
    if (auto* librarian = owner != nullptr ? owner->getLibrarianTab() : nullptr)
        librarian->refreshPresetList();
}

void MainComponent::applyToggleSettings (bool liveScreenshot, bool autoPageChange)
{
    autoPageChangeButton.setToggleState (autoPageChange, juce::dontSendNotification);
    screenCaptureButton.setToggleState (liveScreenshot, juce::dontSendNotification);
}

void MainComponent::setPanelBackground (juce::Colour colour)
{
    panelBackground = colour;
    repaint();
}

//==============================================================================
void MainComponent::renderScreenshot (const juce::uint8* data, int size)
{
    if (data == nullptr || size < ScreenshotPicture::numBytes)
        return;

    const auto foreground = SharedColours::screenshotForeground.getARGB();
    const auto background = SharedColours::screenshotBackground.getARGB();
    const auto s = screenshotPixelSize;

    {
        juce::Graphics g (screenshotImage);
        auto& context = g.getInternalContext();
        int previousBrightness = -1;

        for (int y = 0; y < ScreenshotPicture::height; ++y)
        {
            for (int x = 0; x < ScreenshotPicture::width; ++x)
            {
                const auto brightness = ScreenshotPicture::brightnessOf (ScreenshotPicture::levelAt (data, x, y));

                // The colour changes only with the level: large even areas cost little.
                if (brightness != previousBrightness)
                {
                    context.setFill (juce::Colour (ScreenshotPicture::pixelColour (brightness, foreground, background)));
                    previousBrightness = brightness;
                }

                // Each square replaces what was there, also with a see-through background.
                context.fillRect ({ x * s, y * s, s, s }, true);
            }
        }
    }

    screenshotView->repaint();
}

//==============================================================================
bool MainComponent::selectProgramFromHost (int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets) || link() == nullptr)
        return false;

    // A name being typed would otherwise rename the preset the host chose.
    endRename (false);

    const juce::ScopedValueSetter<bool> forHost (selectingForHost, true);

    if (patchChooser.getSelectedId() == index + 1)
        link()->selectProgram (index);   // no change to notify: made current all the same
    else
        patchChooser.setSelectedId (index + 1, juce::sendNotificationSync);

    return true;
}

void MainComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &patchChooser || renaming)
        return;

    const auto index = selectedPresetIndex();

    if (selectingForHost)
    {
        // The host's choice is never refused, unlike a job.
        if (index >= 0)
            link()->selectProgram (index);

        return;
    }

    // A text that names no preset (typed while a rename ended) chooses nothing.
    if (index >= 0)
        sendSelectedPreset();
}

int MainComponent::selectedPresetIndex() const
{
    const auto index = patchChooser.getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, numPresets) ? index : -1;
}

//==============================================================================
void MainComponent::buttonClicked (juce::Button* button)
{
    auto* s = state();

    if (s == nullptr || link() == nullptr)
        return;

    if (button == &sendButton)
    {
        sendSelectedPreset();
    }
    else if (button == &requestButton)
    {
        const juce::uint8 unused = 0;
        postOrReport (MidiJob::requestPatch, &unused, 1);
    }
    else if (button == &screenCaptureButton)
    {
        s->setBoolSetting (SettingId::liveScreenshot, screenCaptureButton.getToggleState());
    }
    else if (button == &autoPageChangeButton)
    {
        s->setBoolSetting (SettingId::autoPageChange, autoPageChangeButton.getToggleState());
    }
    else if (button == &storeButton)
    {
        storeSelectedPreset();
    }
    else if (button == &restoreButton)
    {
        restoreSelectedPreset();
    }
    else if (button == &renameButton)
    {
        if (renameButton.getToggleState())
            beginRename();
        else
            endRename (true);
    }
    else if (button == &plusButton || button == &minusButton)
    {
        stepActiveParameter (button == &plusButton ? 1 : -1);
    }
    else if (button == &plusPlusButton || button == &minusMinusButton)
    {
        if (activeParameter != nullptr)
            stepActiveParameter (button == &plusPlusButton ? activeParameter->coarseStep : -activeParameter->coarseStep);
    }
    else if (button == &resetButton)
    {
        resetActiveParameter();
    }
    else if (button == &resetPageButton)
    {
        if (auto* p = activeParameter)
        {
            // The address of its last send: a record that was never sent has a fixed one.
            const juce::uint8 address[4] { (juce::uint8) p->moduleNumber, (juce::uint8) p->parameterNumber,
                                           p->wireMsb, p->wireLsb };
            resetPage (address);
        }
    }
}

void MainComponent::stepActiveParameter (int delta)
{
    if (auto* p = activeParameter)
    {
        // At a bound the value stays and is sent all the same.
        p->setValue (p->value + delta);
        sendParameter (*p);
    }
}

void MainComponent::resetActiveParameter()
{
    if (auto* p = activeParameter)
    {
        p->setValue (p->defaultValue);
        sendParameter (*p);
    }
}

void MainComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The label passes the wheel up to this tab; the event names where it turned.
    if (event.originalComponent != &valueText || valueText.getText().isEmpty())
        return;

    stepActiveParameter (wheel.deltaY > 0.0f ? 1 : -1);
}

void MainComponent::sendSelectedPreset()
{
    // No selection (255) sends the current preset as it is.
    const auto index = selectedPresetIndex();
    const auto byte = (juce::uint8) (index >= 0 ? index : 255);

    if (! postOrReport (MidiJob::selectPreset, &byte, 1))
        putChooserOnCurrentPreset();
}

void MainComponent::storeSelectedPreset()
{
    const auto index = selectedPresetIndex();

    if (index >= 0)
        state()->storeWorkingPreset (index);

    // The link refreshes the edit buffer (and whether it differs) and the panel from it.
    link()->postJob (MidiJob::refreshPanel, nullptr, 0);
    updatePatchList (false);
}

void MainComponent::restoreSelectedPreset()
{
    const auto index = selectedPresetIndex();

    if (index >= 0)
        state()->restoreWorkingPreset (index);

    // The current preset's restored values reach the host parameters even when the send
    // below is refused.
    link()->presetRewritten (index);
    updatePatchList (false);
    sendSelectedPreset();
}

void MainComponent::resetPage (const juce::uint8 (&lastSentAddress)[4])
{
    postOrReport (MidiJob::resetModule, lastSentAddress, 4);
}

void MainComponent::putChooserOnCurrentPreset()
{
    if (auto* s = state())
        patchChooser.setSelectedId (s->getCurrentIndex() + 1, juce::dontSendNotification);
}

bool MainComponent::postOrReport (int type, const juce::uint8* data, int numBytes)
{
    auto* midi = link();

    if (midi == nullptr)
        return false;

    if (midi->postJob (type, data, numBytes))
        return true;

    reportBusy();
    return false;
}

void MainComponent::reportBusy()
{
    // Shown by the link's timer, like the refusals of the link's own sends.
    if (auto* midi = link())
        midi->statusLines.write (synthOutput, busyText);
}

//==============================================================================
void MainComponent::beginRename()
{
    renaming = true;

    if (! patchChooser.isTextEditable())
        patchChooser.setEditableText (true);

    // The chooser's own change notification would be ignored while renaming: none is sent.
    patchChooser.setText (state()->getPresetName (state()->getCurrentIndex()), juce::dontSendNotification);
    patchChooser.showEditor();
}

void MainComponent::endRename (bool postTheName)
{
    if (! renaming)
        return;

    renaming = false;

    if (postTheName)
    {
        auto* s = state();
        PresetNames::fillRenameBuffer (typedText(), renameBuffer);

        // Skipped only when the name would stay as it is; any other name is posted, also
        // one that an earlier rename gave another preset.
        if (PresetNames::nameAsStored (renameBuffer) != s->getPresetName (s->getCurrentIndex()))
            postOrReport (MidiJob::renamePreset, reinterpret_cast<const juce::uint8*> (renameBuffer),
                          PresetNames::renameBufferSize);
    }

    if (patchChooser.isTextEditable())
        patchChooser.setEditableText (false);

    updatePatchList (false);
    renameButton.setToggleState (false, juce::dontSendNotification);
}

juce::String MainComponent::typedText() const
{
    // What the chooser's editor holds, also when the user has not pressed return: a click
    // on the rename button leaves the editor open.
    for (auto* child : patchChooser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText (true);

    return patchChooser.getText();
}

//==============================================================================
PanelControl* MainComponent::findControl (int controlNumber) const noexcept
{
    for (auto* control : controls)
        if (control->getControlNumber() == controlNumber)
            return control;

    return nullptr;
}

PanelEditChoices MainComponent::editChoices() const noexcept
{
    PanelEditChoices choices;
    choices.lfoChoice = lfoChoice;
    choices.egChoice = egChoice;
    std::copy (std::begin (egModeFlags), std::end (egModeFlags), choices.egModeFlags.begin());
    return choices;
}

void MainComponent::setEditChoices (const PanelEditChoices& choices) noexcept
{
    lfoChoice = choices.lfoChoice;
    egChoice = choices.egChoice;
    std::copy (choices.egModeFlags.begin(), choices.egModeFlags.end(), std::begin (egModeFlags));
}

void MainComponent::applyValues (PanelControl& control, const PanelPatchReader::ControlValues& values)
{
    // Control 46's sync combo must follow its frequency knob, which it may disable.
    for (auto role : { mainSlider, secondSlider, firstCombo, secondCombo, toggle })
        if (values.has (role))
            control.parameters[role].setValue (values.get (role));
}

void MainComponent::sendParameter (PanelParameter& record)
{
    // An edit ends a rename; the name typed so far is not posted.
    const bool endsARename = renaming;

    if (endsARename)
    {
        endRename (false);   // shows the list again
    }
    else
    {
        if (patchChooser.isTextEditable())
            patchChooser.setEditableText (false);

        renameButton.setToggleState (false, juce::dontSendNotification);
    }

    ParameterAddressResolver::Record plain;
    plain.controlNumber = record.controlNumber;
    plain.role = record.role;
    plain.fixedAddress = record.fixedAddress;
    plain.unsignedWire = record.unsignedWire;
    plain.moduleNumber = record.moduleNumber;
    plain.parameterNumber = record.parameterNumber;
    plain.value = record.value;

    auto choices = editChoices();
    const auto resolved = ParameterAddressResolver::resolve (plain, activeModule, choices);
    setEditChoices (choices);

    if (! resolved.send)
    {
        if (! endsARename)
            updatePatchList (false);

        return;
    }

    if (! record.fixedAddress)
    {
        record.moduleNumber = resolved.moduleNumber;
        record.parameterNumber = resolved.parameterNumber;

        // An envelope toggle carries the whole flags byte; its button keeps showing its own bit.
        if (resolved.value != record.value)
        {
            record.value = resolved.value;
            record.updateWire();
        }
    }

    activeParameter = &record;

    if (auto* midi = link())
        midi->sendParameterChange (MidiJob::queueEditorNrpn, resolved.message.data());

    // After the send, so that the edit leaves at once: the list takes a while, and the
    // working copy (with its "*") follows only once the MIDI thread has taken the edit.
    if (! endsARename)
        updatePatchList (false);
}

void MainComponent::updateControlsFromPatch()
{
    auto* s = state();

    if (s == nullptr)
        return;

    // Whole, under the lock its writers hold: the link may be refreshing it right now when
    // this runs outside its hand-over.
    juce::uint8 patch[PluginState::patchSize];

    {
        const juce::ScopedLock lock (s->getPresetLock());
        std::memcpy (patch, s->getEditBuffer(), sizeof (patch));
    }

    // The toggles send both mode bits at once: the flags must be the patch's own.
    const auto choices = PanelPatchReader::choicesOf (patch, sizeof (patch), activeModule, editChoices());
    setEditChoices (choices);

    const PanelPatchReader reader (patch, sizeof (patch), activeModule, choices);

    for (auto* control : controls)
    {
        const auto& main = control->parameters[mainSlider];
        applyValues (*control, reader.refreshValues (control->getControlNumber(), main.moduleNumber, main.parameterNumber));
    }
}

void MainComponent::restoreParameterFromPatch (PanelParameter& record, bool second)
{
    auto* s = state();
    auto* control = findControl (record.controlNumber);

    if (s == nullptr || control == nullptr)
        return;

    juce::uint8 patch[PluginState::patchSize];

    {
        const juce::ScopedLock lock (s->getPresetLock());
        std::memcpy (patch, s->getStoredPreset (s->getCurrentIndex()), sizeof (patch));
    }

    // The values put back are those of the LFO and envelope the panel shows, not of the
    // ones the stored copy may choose.
    const PanelPatchReader reader (patch, sizeof (patch), activeModule, editChoices());
    const auto& main = control->parameters[mainSlider];
    const auto values = reader.restoreValues (control->getControlNumber(), main.fixedAddress, main.moduleNumber,
                                              main.parameterNumber, second);

    if (values.isEmpty())
        return;

    applyValues (*control, values);

    // The caller sends the knob's record; a restored clock division is sent here, as the
    // division (the knob then sends nothing while the division shows).
    if (values.roleToSend >= 0 && values.roleToSend != record.role)
        sendParameter (control->parameters[values.roleToSend]);
}

void MainComponent::updateValueDisplay()
{
    const auto* p = activeParameter;

    if (p == nullptr)
        return;

    const auto itemText = p->comboBox != nullptr ? p->comboBox->getText() : juce::String();
    const auto texts = ValueDisplayFormatter::format (p->value, p->moduleNumber, p->parameterNumber, itemText, p->name);

    valueText.setText (texts.value, juce::dontSendNotification);
    rawValue.setText (texts.rawValue, juce::dontSendNotification);
    parameterName.setText (texts.name, juce::dontSendNotification);
}

bool MainComponent::postProgramChange (juce::uint8 program)
{
    return postOrReport (MidiJob::sendProgramChange, &program, 1);
}

void MainComponent::requestPanelRefresh()
{
    // Sets the link's two refresh flags and wakes its thread; never refused.
    if (auto* midi = link())
        midi->postJob (MidiJob::refreshPanel, nullptr, 0);
}

//==============================================================================
void MainComponent::queueChannelMessage (juce::uint8 status, int data1, int data2)
{
    // The link ORs its channel byte into the status and wakes its thread; a full FIFO
    // drops the message.
    const juce::uint8 message[3] { status, (juce::uint8) (data1 & 0x7F), (juce::uint8) (data2 & 0x7F) };

    if (auto* midi = link())
        midi->postJob (MidiJob::queueEditorMessage, message, 3);
}

void MainComponent::handleNoteOn (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    queueChannelMessage (0x90, midiNoteNumber, keyboardVelocity);
}

void MainComponent::handleNoteOff (juce::MidiKeyboardState*, int, int midiNoteNumber, float)
{
    queueChannelMessage (0x80, midiNoteNumber, keyboardVelocity);
}

void MainComponent::sliderValueChanged (juce::Slider* slider)
{
    int controller = 1;

    for (int n = 0; n < numControllerSliders; ++n)
        if (slider == &controllerSliders[n])
            controller = n + 1;

    queueChannelMessage (0xB0, controller, (int) slider->getValue());
}
} // namespace kelpo
