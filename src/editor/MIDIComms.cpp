/*
 * Builds the settings tab's controls, fills them from the plug-in state and writes every user
 * change straight back into that state. The constructor sets looks, items, tooltips and listeners,
 * then calls loadSettings last. The three listener callbacks each find which control fired and
 * store its value under a SettingId. Styling and colour changes also repaint the open window
 * through owner.applyColours. The two device lists are borrowed from the owner's MIDI processor:
 * the destructor detaches them but never deletes them.
 */
#include "editor/MIDIComms.h"

#include "core/PluginState.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIDeviceListBox.h"
#include "link/MIDIProcessor.h"

namespace kelpo
{
namespace
{
// Shared by the send-rate label and combo box; the combo box's tooltip adds a further sentence
// about hardware ports after it.
const juce::String sendRateTooltip ("A faster setting speeds up data transfer to Kelpo but uses more CPU overhead "
                                    "and data may not be received by Kelpo correctly");

// Ids start at 1 because a JUCE ComboBox reserves id 0 for "nothing selected": "fastest" gets id 1
// and "slowest" id 7.
void addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}
} // namespace

// Built once on first call. Its order fixes the stored setting, which is the id: "tiny" is 1 and
// "x-large" is 7, so reordering changes what saved settings mean.
const juce::StringArray& MIDIComms::guiSizeItems()
{
    static const juce::StringArray items {
        "tiny (640 x 480 pixels)", "small (800 x 600 pixels)", "medium (1024 x 768 pixels)",
        "large (1200 x 900 pixels)", "large wide (1280 x 720 pixels)", "large x-wide (1600 x 900 pixels)",
        "x-large (1920 x 1080 pixels)"
    };
    return items;
}

// Unlike the other two lists, this one is stored by zero-based item index ("yellow" is 0), as
// loadSettings and comboBoxChanged both use the index.
const juce::StringArray& MIDIComms::screenshotStyleItems()
{
    static const juce::StringArray items { "yellow", "red", "green", "blue", "white", "blue LCD", "mono LCD" };
    return items;
}

// Stored by id, so "fastest" is saved as 1 and "slowest" as 7.
const juce::StringArray& MIDIComms::sendRateItems()
{
    static const juce::StringArray items { "fastest", "very fast", "fast", "average", "slow", "very slow", "slowest" };
    return items;
}

// getSelector (true) gives the input list and false the output list; the pointers stay fixed for
// the tab's lifetime.
MIDIComms::MIDIComms (HoldingWindowComponent& ownerWindow)
    : owner (ownerWindow),
      inputDeviceList (&ownerWindow.getMidiProcessor().getSelector (true)),
      outputDeviceList (&ownerWindow.getMidiProcessor().getSelector (false))
{
    auto& look = owner.getLook();

    guiSizeLabel.setLookAndFeel (&look);
    addAndMakeVisible (guiSizeLabel);
    guiSizeCombo.setLookAndFeel (&look);
    guiSizeCombo.setTooltip ("Choose size of this plugin UI (close and re-open to see the change)");
    addAndMakeVisible (guiSizeCombo);
    addItems (guiSizeCombo, guiSizeItems());
    guiSizeCombo.addListener (this);

    addItems (stylingCombo, screenshotStyleItems());

    // Both device-list captions share the same 15-point, left-centred, non-editable style.
    for (auto* label : { &inputLabel, &outputLabel })
    {
        label->setFont (juce::Font (15.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*label);
    }

    autoConnectToggle.setLookAndFeel (&look);
    inputLabel.setLookAndFeel (&look);
    outputLabel.setLookAndFeel (&look);
    addAndMakeVisible (autoConnectToggle);

    // The link's lists: shown here, owned there.
    addAndMakeVisible (inputDeviceList);
    addAndMakeVisible (outputDeviceList);

    addItems (sendRateCombo, sendRateItems());
    addAndMakeVisible (sendRateCombo);
    addAndMakeVisible (sendRateLabel);
    sendRateLabel.setLookAndFeel (&look);

    colourLabel.setTooltip ("Set colour of background");
    stylingLabel.setTooltip ("Choose Kelpo screenshot styling");
    sendRateLabel.setTooltip (sendRateTooltip);
    sendRateCombo.setTooltip (sendRateTooltip
                              + ".\nIf you are using the 'real' MIDI ports (instead of USB) the faster speeds will "
                                "cause data loss and so will not transfer correctly.");
    sendRateCombo.addListener (this);

    autoConnectToggle.addListener (this);
    tooltipToggle.addListener (this);
    addAndMakeVisible (tooltipToggle);
    addAndMakeVisible (synthOnlyToggle);
    addAndMakeVisible (forwardSysExToggle);
    synthOnlyToggle.setTooltip ("Remove non-Kelpo devices from the 'Kelpo' in and out device lists, "
                                "remove Kelpo devices from the DAW in and out lists.");
    forwardSysExToggle.setTooltip ("Forward incoming SysEx data from Kelpo directly to DAW output");
    synthOnlyToggle.addListener (this);
    forwardSysExToggle.addListener (this);

    for (auto* toggle : { &tooltipToggle, &synthOnlyToggle, &forwardSysExToggle })
        toggle->setLookAndFeel (&look);

    addAndMakeVisible (colourSelector);
    colourSelector.addChangeListener (this);

    stylingCombo.addListener (this);
    addAndMakeVisible (stylingCombo);

    for (auto* label : { &stylingLabel, &colourLabel })
    {
        label->setFont (juce::Font (14.0f));
        label->setLookAndFeel (&look);
        addAndMakeVisible (*label);
    }

    // Runs only after every combo box has its items, so the stored ids and indices find their
    // entries. It sends no notifications, so the listeners attached above write nothing while it
    // runs.
    loadSettings();
}

MIDIComms::~MIDIComms()
{
    // Detached first so the selector, a member destroyed after this body, cannot call back into a
    // half-destroyed tab.
    colourSelector.removeChangeListener (this);

    // The lists live on with the link and show again in the next window.
    removeChildComponent (inputDeviceList);
    removeChildComponent (outputDeviceList);
}

void MIDIComms::loadSettings()
{
    // Each control is restored the way its callback stores it. GUI size and send rate use ids,
    // styling uses an index, and the colour is parsed from the hex text that
    // changeListenerCallback writes.
    const auto& state = owner.getPluginState();

    guiSizeCombo.setSelectedId (state.getIntSetting (SettingId::pluginGUIsize), juce::dontSendNotification);
    colourSelector.setCurrentColour (juce::Colour::fromString (state.getStringSetting (SettingId::bgColour)),
                                     juce::dontSendNotification);
    stylingCombo.setSelectedItemIndex (state.getIntSetting (SettingId::screenShotColour), juce::dontSendNotification);
    tooltipToggle.setToggleState (state.getBoolSetting (SettingId::toolTips), juce::dontSendNotification);
    forwardSysExToggle.setToggleState (state.getBoolSetting (SettingId::forwardSysExtoDAW), juce::dontSendNotification);
    synthOnlyToggle.setToggleState (state.getBoolSetting (SettingId::hideNonKelpo), juce::dontSendNotification);
    autoConnectToggle.setToggleState (state.getBoolSetting (SettingId::autoConnectKelpo), juce::dontSendNotification);
    sendRateCombo.setSelectedId (state.getIntSetting (SettingId::MIDIsendRate), juce::dontSendNotification);
}

// Draws nothing itself; only the child controls paint.
void MIDIComms::paint (juce::Graphics&)
{
}

// Works inside a 10-pixel margin. Example for a 800 x 600 tab: the area is 780 x 580, r is 34.8,
// rows are 34, lists are 72 pixels tall, half is 390 and c is 260.
void MIDIComms::resized()
{
    auto area = getLocalBounds().reduced (10);
    const auto W = area.getWidth();
    const auto H = area.getHeight();

    // Rows of 6 % of the height; a tall tab gets 30-pixel rows, not 40.
    auto r = 0.06f * (float) H;

    // The cap makes rows shrink as the tab grows. An area 666 pixels high gives r 39.96 and
    // 39-pixel rows, while 667 gives 40.02 and 30-pixel rows.
    if (r > 40.0f)
        r = 30.0f;

    const auto rowHeight = (int) r;
    const auto listHeight = (int) (0.125f * (float) H);
    const auto half = W / 2;
    // Each side column is two thirds of a half, so the two lists sit at the edges with a gap of c
    // between them: 0..260 and 520..780 for W 780.
    const auto c = (half * 2) / 3;

    auto row = area.removeFromTop (rowHeight);
    synthOnlyToggle.setBounds (row.removeFromLeft (c));
    autoConnectToggle.setBounds (row);

    row = area.removeFromTop (rowHeight);
    inputLabel.setBounds (row.removeFromLeft (c));
    outputLabel.setBounds (row.removeFromRight (c));

    row = area.removeFromTop (listHeight);
    inputDeviceList->setBounds (row.removeFromLeft (c));
    outputDeviceList->setBounds (row.removeFromRight (c));

    // Between the two lists, over no row of its own.
    const auto toggleHeight = (float) (int) (2.0f * r);
    const auto centreY = (float) (int) (2.0f * r + 0.125f * (float) H - 0.05f * (float) H);
    forwardSysExToggle.setBounds (juce::Rectangle<float> ((float) c / 2.0f, toggleHeight)
                                      .withCentre ({ (float) c + (float) c / 2.0f, centreY })
                                      .toNearestInt());

    // The label and the combo box each use a whole row but only its left half.
    sendRateLabel.setBounds (area.removeFromTop (rowHeight).removeFromLeft (half));
    sendRateCombo.setBounds (area.removeFromTop (rowHeight).removeFromLeft (half));

    row = area.removeFromTop (rowHeight);
    guiSizeLabel.setBounds (row.removeFromLeft (half));
    stylingLabel.setBounds (row);

    row = area.removeFromTop (rowHeight);
    guiSizeCombo.setBounds (row.removeFromLeft (half));
    stylingCombo.setBounds (row);

    // This takes eight rows, or whatever height remains if less, since removeFromTop never takes
    // more than the area has. The tooltip toggle fills the left half's full height, and the colour
    // label tops the right half above the selector.
    row = area.removeFromTop (8 * rowHeight);
    tooltipToggle.setBounds (row.removeFromLeft (half));
    colourLabel.setBounds (row.removeFromTop (rowHeight));
    colourSelector.setBounds (row);
}

// Send rate and GUI size are saved as ids and styling as an item index, matching loadSettings.
void MIDIComms::comboBoxChanged (juce::ComboBox* box)
{
    auto& state = owner.getPluginState();

    if (box == &sendRateCombo)
    {
        state.setIntSetting (SettingId::MIDIsendRate, sendRateCombo.getSelectedId());
    }
    else if (box == &guiSizeCombo)
    {
        // The window keeps its size until it is reopened.
        state.setIntSetting (SettingId::pluginGUIsize, guiSizeCombo.getSelectedId());
    }
    else if (box == &stylingCombo)
    {
        const auto style = stylingCombo.getSelectedItemIndex();
        state.setIntSetting (SettingId::screenShotColour, style);
        // The selector's colour is opaque: the tabs become opaque even while the stored
        // background is still the transparent default.
        owner.applyColours (colourSelector.getCurrentColour(), style);
    }
}

void MIDIComms::buttonClicked (juce::Button* button)
{
    // Maps the clicked toggle to its setting. numSettingIds means "no match", so a button outside
    // these four stores nothing.
    const auto id = button == &tooltipToggle        ? SettingId::toolTips
                  : button == &forwardSysExToggle   ? SettingId::forwardSysExtoDAW
                  : button == &synthOnlyToggle      ? SettingId::hideNonKelpo
                  : button == &autoConnectToggle    ? SettingId::autoConnectKelpo
                                                    : SettingId::numSettingIds;

    if (id != SettingId::numSettingIds)
        owner.getPluginState().setBoolSetting (id, button->getToggleState());
}

// Only the colour selector is handled; any other broadcaster is ignored.
void MIDIComms::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &colourSelector)
        return;

    // Alpha is forced to 0xFF so the stored background is opaque. The top hex digit is therefore
    // never zero, and toHexString always gives eight digits for Colour::fromString to read back.
    const auto colour = colourSelector.getCurrentColour().withAlpha ((juce::uint8) 0xFF);
    owner.getPluginState().setStringSetting (SettingId::bgColour, juce::String::toHexString ((int) colour.getARGB()));
    // The current styling index goes along with the colour, so a colour change keeps the chosen
    // screenshot styling.
    owner.applyColours (colour, stylingCombo.getSelectedItemIndex());
}
} // namespace kelpo
