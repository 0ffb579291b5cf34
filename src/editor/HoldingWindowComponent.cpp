/*
 * Builds the plug-in's editor window and serves as the link's view of it. The constructor parses
 * the lamp drawings, makes the lamps and the four tabs, and applies the stored settings. Only then
 * does it register with the link, and the destructor withdraws that registration first. The link's
 * timer calls the status, lamp and reply methods. Per-port and per-lamp hold counters set by
 * showPortMessage and lightActivityLamp are counted down by tickIndicators, which returns each
 * indicator to rest once its hold reaches zero. deliverReply routes each reply kind to the tab
 * that takes it.
 */
#include "editor/HoldingWindowComponent.h"

#include "BinaryData.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/Firmware.h"
#include "editor/JuceDialogSeam.h"
#include "editor/MIDIComms.h"
#include "editor/SharedColours.h"
#include "librarian/PatchPatternSequence.h"
#include "link/MIDIProcessor.h"
#include "link/StatusLines.h"
#include "link/SysExCommand.h"
#include "panel/MainComponent.h"

namespace kelpo
{
namespace
{
// Indexed by TabIndex, so this order must match the enum and the contents array in the
// constructor.
const char* const tabNames[HoldingWindowComponent::numTabs] {
    "Edit", "Settings", "Patch/Pattern/Sequence", "Firmware/Backup/Info"
};

std::unique_ptr<juce::Drawable> parseLamp (const char* data, int size)
{
    // A drawing that fails to parse leaves the lamp without that image.
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
} // namespace

// The link is held to report tab changes; it is told only while publishing is on.
HoldingWindowComponent::Tabs::Tabs (MIDIProcessor& linkToTell)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      link (linkToTell)
{
}

void HoldingWindowComponent::Tabs::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    if (publishing)
        link.setEditorState (true, newCurrentTabIndex);
}

//==============================================================================
HoldingWindowComponent::HoldingWindowComponent (KelpoEditPluginAudioProcessor& owner)
    : HoldingWindowComponent (owner, std::make_unique<JuceDialogSeam>(), nullptr)
{
}

HoldingWindowComponent::HoldingWindowComponent (KelpoEditPluginAudioProcessor& owner, DialogSeam& injected)
    : HoldingWindowComponent (owner, nullptr, &injected)
{
}

HoldingWindowComponent::HoldingWindowComponent (KelpoEditPluginAudioProcessor& owner, std::unique_ptr<DialogSeam> own,
                                                DialogSeam* injected)
    : juce::AudioProcessorEditor (owner),
      pluginState (owner.pluginState),
      ownDialogs (std::move (own)),
      dialogs (injected != nullptr ? *injected : *ownDialogs),
      processor (owner),
      midiProcessor (*owner.midiProcessor),
      tabs (*owner.midiProcessor)
{
    orangeLedImage = parseLamp (KelpoResources::lampOrange_svg, KelpoResources::lampOrange_svgSize);
    darkGreenLedImage = parseLamp (KelpoResources::lampDarkGreen_svg, KelpoResources::lampDarkGreen_svgSize);
    brightGreenLedImage = parseLamp (KelpoResources::lampBrightGreen_svg, KelpoResources::lampBrightGreen_svgSize);

    // The lamps take darkGreenLedImage as their rest image inside makeLamp, so all three drawings
    // must be parsed before any lamp is made.
    pendingLed = makeLamp (orangeLedImage.get(), "Message pending status to Kelpo");
    midiInLed = makeLamp (brightGreenLedImage.get(), "MIDI in activity from Kelpo");
    midiOutLed = makeLamp (brightGreenLedImage.get(), "MIDI out activity to Kelpo");
    sysExOutLed = makeLamp (brightGreenLedImage.get(), "MIDI SysEx out activity to Kelpo");
    sysExInLed = makeLamp (brightGreenLedImage.get(), "MIDI SysEx in activity from Kelpo");

    for (auto* label : { &dawInputLabel, &dawOutputLabel, &synthInputLabel, &synthOutputLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::darkgoldenrod);
        addAndMakeVisible (*label);
    }

    // The settings tab is made first because the tooltip toggle below and applySettings read and
    // write its controls.
    settingsTab = std::make_unique<MIDIComms> (*this);
    editTab = std::make_unique<MainComponent> (this, &look);
    librarianTab = std::make_unique<PatchPatternSequence> (this, &look);
    firmwareTab = std::make_unique<Firmware> (this, &look);

    // Tooltips are switched on or off only as a window opens.
    if (pluginState.getBoolSetting (SettingId::toolTips))
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
        settingsTab->tooltipToggle.setToggleState (true, juce::dontSendNotification);
    }

    // Runs before any tab is added, so its colour loop finds no tabs and only backgroundColour is
    // kept for the addTab calls below.
    applySettings();

    tabs.setLookAndFeel (&look);

    juce::Component* const contents[numTabs] { editTab.get(), settingsTab.get(), librarianTab.get(), firmwareTab.get() };

    // Passing false leaves ownership with the unique_ptr members, which is why the destructor must
    // clear the tabs before those members are destroyed.
    for (int i = 0; i < numTabs; ++i)
        tabs.addTab (tabNames[i], backgroundColour, contents[i], false);

    // The size is read only here: a new choice shows when the window is next opened.
    const auto size = sizeForGuiChoice (settingsTab->guiSizeCombo.getSelectedId());
    // For example, an unset combo returns id 0 and takes the default 800 x 600.
    setSize (size.getWidth(), size.getHeight());

    for (auto* label : { &dawInputLabel, &dawOutputLabel, &synthInputLabel, &synthOutputLabel })
        label->setFont (juce::Font (10.0f, juce::Font::plain));

    addAndMakeVisible (tabs);

    // Reported only after all tabs exist, so the index names a real tab; the view is set last so
    // the timer never reaches a half-built window.
    midiProcessor.setEditorState (true, tabs.getCurrentTabIndex());
    midiProcessor.setEditorView (this);
}

HoldingWindowComponent::~HoldingWindowComponent()
{
    // The link stops calling and looking at this window before any of it goes.
    midiProcessor.setEditorView (nullptr);
    // Publishing stops before the link is told the window is closed, so any tab change caused by
    // clearTabs is not reported afterwards.
    tabs.stopPublishing();
    midiProcessor.setEditorState (false, -1);
    // The tab contents are declared after tabs and so are destroyed before it; clearing here drops
    // the tabbed component's pointers to them first.
    tabs.clearTabs();
}

std::unique_ptr<juce::DrawableButton> HoldingWindowComponent::makeLamp (const juce::Drawable* activeImage,
                                                                        const juce::String& tooltip)
{
    auto lamp = std::make_unique<juce::DrawableButton> ("button", juce::DrawableButton::ImageFitted);
    // The lamp is disabled, so only the disabled images are drawn: toggle off shows the active
    // image, toggle on shows dark green.
    lamp->setImages (activeImage, nullptr, nullptr, activeImage, nullptr, nullptr, nullptr, darkGreenLedImage.get());
    lamp->setLookAndFeel (&look);
    addAndMakeVisible (*lamp);
    lamp->setTooltip (tooltip);
    // Disabling also keeps clicks from changing the toggle state that the timer controls.
    lamp->setEnabled (false);
    return lamp;
}

//==============================================================================
juce::Rectangle<int> HoldingWindowComponent::sizeForGuiChoice (int choice) noexcept
{
    // Choice ids are the GUI size combo's item ids; 0 (nothing selected) and any unknown id fall
    // back to 800 x 600.
    switch (choice)
    {
        case 1: return { 640, 480 };
        case 2: return { 800, 600 };
        case 3: return { 1024, 768 };
        case 4: return { 1200, 900 };
        case 5: return { 1280, 720 };
        case 6: return { 1600, 900 };
        case 7: return { 1920, 1080 };
        default: return { 800, 600 };
    }
}

std::pair<juce::Colour, juce::Colour> HoldingWindowComponent::screenshotColoursForStyle (int style) noexcept
{
    const juce::Colour black = juce::Colours::black;

    // Styles 1 to 4 draw on black; 5 and 6 derive the background from the foreground; 0 and any
    // other value give yellow on black.
    switch (style)
    {
        case 1: return { juce::Colours::red, black };
        case 2: return { juce::Colours::green, black };
        case 3: return { juce::Colours::blue, black };
        case 4: return { juce::Colours::white, black };
        case 5: return { juce::Colours::blue, juce::Colours::blue.contrasting (0.5f) };
        case 6:
        {
            const juce::Colour monoLcd (0xFF585B4Fu);
            return { monoLcd, monoLcd.contrasting (0.5f) };
        }
        default: return { juce::Colours::yellow, black };
    }
}

void HoldingWindowComponent::applySettings()
{
    // Settings are only read here, so a window that opens never writes them back.
    rememberedPath = pluginState.getStringSetting (SettingId::defaultPath);

    if (settingsTab != nullptr)
        settingsTab->loadSettings();

    if (editTab != nullptr)
        editTab->applyToggleSettings (pluginState.getBoolSetting (SettingId::liveScreenshot),
                                      pluginState.getBoolSetting (SettingId::autoPageChange));

    // Six hex digits read as ARGB with alpha 0: the default leaves the tabs transparent.
    backgroundColour = juce::Colour::fromString (pluginState.getStringSetting (SettingId::bgColour));

    applyColours (backgroundColour, pluginState.getIntSetting (SettingId::screenShotColour));
}

void HoldingWindowComponent::applyColours (const juce::Colour& background, int screenshotStyle)
{
    // With amount 1.0 the text colour is fully black or white, whichever contrasts with the
    // background's brightness.
    const auto text = background.contrasting (1.0f);

    for (auto id : { (int) juce::Label::textColourId, (int) juce::ToggleButton::textColourId,
                     (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId })
        look.setColour (id, text);

    // During construction no tab exists yet: the tabs take the colour as they are added.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        tabs.setTabBackgroundColour (i, background);

    if (editTab != nullptr)
        editTab->setPanelBackground (background);

    // The screenshot colours are written to static members rather than to the edit tab.
    const auto colours = screenshotColoursForStyle (screenshotStyle);
    SharedColours::screenshotForeground = colours.first;
    SharedColours::screenshotBackground = colours.second;

    // Components that use the look draw with its new colours.
    if (settingsTab != nullptr)
        settingsTab->repaint();
}

void HoldingWindowComponent::setDefaultPath (const juce::String& path)
{
    rememberedPath = path;
    // Unlike applySettings, this writes the setting at once, so the folder is kept for windows
    // opened later.
    pluginState.setStringSetting (SettingId::defaultPath, path);
}

//==============================================================================
void HoldingWindowComponent::updateControlsFromPatch()
{
    if (editTab != nullptr)
        editTab->updateControlsFromPatch();
}

void HoldingWindowComponent::updatePatchList()
{
    if (editTab != nullptr)
        editTab->updatePatchList (false);
}

void HoldingWindowComponent::showPortMessage (const juce::String& text, int port)
{
    static const char* const prefixes[numStatusPorts] { "KELPO INPUT: ", "KELPO OUTPUT: ", "DAW INPUT: ", "DAW OUTPUT: " };

    // A port outside 0..3 is dropped rather than written to the default label.
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts))
        return;

    statusLabel (port).setText (prefixes[port] + text, juce::dontSendNotification);
    // With the link's 40 ms timer, 20 ticks keep a message for about 800 ms before tickIndicators
    // clears it.
    statusHold (port) = statusHoldTicks;
}

void HoldingWindowComponent::showJobPending (bool isPending)
{
    // The pending lamp rests (toggle on) while the job slot is empty.
    pendingLed->setToggleState (! isPending, juce::dontSendNotification);
}

void HoldingWindowComponent::lightActivityLamp (Lamp lamp)
{
    // This check keeps numLamps and invalid casts from lighting the default midiIn lamp.
    if (! juce::isPositiveAndBelow ((int) lamp, (int) numLamps))
        return;

    activityLamp (lamp)->setToggleState (false, juce::dontSendNotification);
    // With a hold of 2, the next two ticks count 2 to 1 and 1 to 0, and the third tick returns the
    // lamp to rest.
    activityLampHold (lamp) = lampHoldTicks;
}

void HoldingWindowComponent::tickIndicators()
{
    for (auto port : { synthInput, dawInput, dawOutput, synthOutput })
    {
        auto& hold = statusHold (port);

        // The label is cleared only on the tick after its hold reaches zero, and it is cleared
        // again on every tick while it stays at zero.
        if (hold != 0)
            --hold;
        else
            statusLabel (port).setText ({}, juce::dontSendNotification);
    }

    for (auto lamp : { midiInLamp, midiOutLamp, sysExOutLamp, sysExInLamp })
    {
        auto& hold = activityLampHold (lamp);

        if (hold != 0)
            --hold;
        else
            activityLamp (lamp)->setToggleState (true, juce::dontSendNotification);
    }
}

void HoldingWindowComponent::deliverReply (int kind, const juce::uint8* data, int numBytes)
{
    // A null buffer or a negative length is dropped; a zero length is still passed on.
    if (data == nullptr || numBytes < 0)
        return;

    // Screenshots need only the edit tab, so they are handled before the check on the other two
    // tabs.
    if (kind == screenshot)
    {
        if (editTab != nullptr)
            editTab->renderScreenshot (data, numBytes);

        return;
    }

    if (firmwareTab == nullptr || librarianTab == nullptr)
        return;

    switch (kind)
    {
        case singlePatch: librarianTab->singleRecordReceived (RecordKind::patch, data, numBytes); break;
        case singlePattern: librarianTab->singleRecordReceived (RecordKind::pattern, data, numBytes); break;
        case singleSequence: librarianTab->singleRecordReceived (RecordKind::sequence, data, numBytes); break;
        case patchBank: librarianTab->patchBankReceived (data, numBytes); break;
        case patternBank: librarianTab->patternBankReceived (data, numBytes); break;
        case sequenceBank: librarianTab->sequenceBankReceived (data, numBytes); break;
        // Both dump kinds go to the same method, which tells setup and bulk apart by the kind
        // number passed.
        case setup: firmwareTab->saveDumpToFile (Firmware::setupDumpKind, data, numBytes); break;
        case info: firmwareTab->showInfo (data, numBytes); break;
        case bulk: firmwareTab->saveDumpToFile (Firmware::bulkDumpKind, data, numBytes); break;
        default: break;
    }
}

bool HoldingWindowComponent::selectProgram (int index)
{
    // Reports false when there is no edit tab, and otherwise returns whatever the edit tab
    // reports.
    return editTab != nullptr && editTab->selectProgramFromHost (index);
}

void HoldingWindowComponent::updateValueDisplay()
{
    if (editTab != nullptr)
        editTab->updateValueDisplay();
}

//==============================================================================
std::unique_ptr<juce::DrawableButton>& HoldingWindowComponent::activityLamp (Lamp lamp) noexcept
{
    // numLamps and any out-of-range value map to the midiIn lamp, so the caller must range-check
    // first as lightActivityLamp does.
    switch (lamp)
    {
        case midiOutLamp: return midiOutLed;
        case sysExOutLamp: return sysExOutLed;
        case sysExInLamp: return sysExInLed;
        case midiInLamp:
        case numLamps:
        default: return midiInLed;
    }
}

juce::int32& HoldingWindowComponent::activityLampHold (Lamp lamp) noexcept
{
    switch (lamp)
    {
        case midiOutLamp: return midiOutLedHold;
        case sysExOutLamp: return sysExOutLedHold;
        case sysExInLamp: return sysExInLedHold;
        case midiInLamp:
        case numLamps:
        default: return midiInLedHold;
    }
}

juce::Label& HoldingWindowComponent::statusLabel (int port) noexcept
{
    // Out-of-range ports fall to the synth input label; showPortMessage checks the range before
    // writing.
    switch (port)
    {
        case synthOutput: return synthOutputLabel;
        case dawInput: return dawInputLabel;
        case dawOutput: return dawOutputLabel;
        case synthInput:
        default: return synthInputLabel;
    }
}

juce::int32& HoldingWindowComponent::statusHold (int port) noexcept
{
    switch (port)
    {
        case synthOutput: return synthOutputHold;
        case dawInput: return dawInputHold;
        case dawOutput: return dawOutputHold;
        case synthInput:
        default: return synthInputHold;
    }
}

//==============================================================================
void HoldingWindowComponent::paint (juce::Graphics& g)
{
    // The window itself draws with the framework's look, not with its own.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void HoldingWindowComponent::resized()
{
    auto area = getLocalBounds();
    // jmin keeps the strip from exceeding a window shorter than 16 pixels.
    auto strip = area.removeFromBottom (juce::jmin (area.getHeight(), stripHeight));
    tabs.setBounds (area);

    // Lamps are taken from the right edge in list order, so pendingLed sits rightmost and
    // midiInLed leftmost of the five.
    for (auto* lamp : { pendingLed.get(), sysExOutLed.get(), midiOutLed.get(), sysExInLed.get(), midiInLed.get() })
        lamp->setBounds (strip.removeFromRight (lampWidth));

    // Each quarter is a quarter of the whole width, not of the strip. At 800 wide the lamps take
    // 80, three labels take 200 each, and the DAW output label gets the remaining 120.
    const auto quarter = getWidth() / 4;

    for (auto* label : { &synthInputLabel, &dawInputLabel, &synthOutputLabel })
        label->setBounds (strip.removeFromLeft (quarter));

    dawOutputLabel.setBounds (strip);
}
} // namespace kelpo
