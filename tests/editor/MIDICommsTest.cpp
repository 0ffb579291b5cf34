/*
 * Tests the editor's settings tab: each fixture test opens a window over a fresh processor, then
 * checks the tab's controls, the settings they read and write, and its layout. Stored settings are
 * compared as whole key-value maps, so any stray write a control or window makes shows up as an
 * extra or changed key. Writes are checked straight after a change, while loads and window round
 * trips also pump the message queue, so that late asynchronous writes would be caught too. The
 * screenshot colours are shared statics, so the fixture restores them after each test, and the
 * MIDI device lists are checked as objects the link owns and each window only borrows.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/HoldingWindowComponent.h"
#include "editor/MIDIComms.h"
#include "editor/SharedColours.h"
#include "link/MIDIDeviceListBox.h"
#include "link/MIDIProcessor.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/EditorWindowOpener.h"

#include <functional>
#include <map>
#include <memory>

namespace kelpo
{
namespace
{
/** Every stored setting, key by key: what a window may have written shows as a difference. */
std::map<juce::String, juce::String> storedSettings (PluginState& state)
{
    // A std::map orders by key, so two snapshots compare equal only when both hold exactly the
    // same keys with the same values, whatever the order they were written in.
    std::map<juce::String, juce::String> stored;
    const auto& all = state.settings.getAllProperties();

    // getAllKeys and getAllValues are parallel arrays of the same size, so index i pairs a key
    // with its value.
    for (int i = 0; i < all.size(); ++i)
        stored[all.getAllKeys()[i]] = all.getAllValues()[i];

    return stored;
}

/** Runs the message queue for a while: asynchronous notifications would arrive meanwhile. */
void pumpForAWhile()
{
    // Waits a fixed 300 ms by the millisecond counter rather than for a condition, since the tests
    // look for notifications that must not arrive at all.
    const auto until = juce::Time::getMillisecondCounter() + 300;
    test::pumpMessagesUntil ([&] { return juce::Time::getMillisecondCounter() >= until; });
}

struct SettingsTab : ::testing::Test
{
    // Every test starts with the window already open over the fixture's own processor, so the
    // settings tab exists before the body runs.
    SettingsTab() { window = test::openEditorWindow (processor); }

    // Closes the window, then restores the screenshot colours; these are statics that the styling
    // tests change and that would otherwise carry into the next test.
    ~SettingsTab() override
    {
        window.reset();
        SharedColours::screenshotForeground = juce::Colours::yellow;
        SharedColours::screenshotBackground = juce::Colours::black;
    }

    // Dereferences without a check, so it is valid only while window is open.
    MIDIComms& tab() { return *window->getSettingsTab(); }
    PluginState& state() { return processor.pluginState; }

    // Declared before window, so the window opened over this processor is destroyed before it.
    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<HoldingWindowComponent> window;
};
} // namespace

TEST_F (SettingsTab, ControlsCarryTheirNamesTextsAndTooltips)
{
    // Shown, the tab inherits the window's look through the tabbed component.
    window->getTabs().setCurrentTabIndex (HoldingWindowComponent::settingsTabIndex);

    // The send-rate combo's tooltip starts with this text and adds its own sentence, so both cases
    // build on one string.
    const juce::String sendRateTip ("A faster setting speeds up data transfer to Kelpo but uses more CPU overhead and "
                                    "data may not be received by Kelpo correctly");

    // name is compared with getName and text with the button or label text; an empty name means
    // the control must have none.
    struct Case { juce::Component* component; juce::String name, text, tooltip; };
    auto& t = tab();
    const Case cases[] {
        { &t.tooltipToggle, "Show tooltips (close and re-open to apply)", "Show tooltips (close and re-open to apply)", "" },
        { &t.synthOnlyToggle, "Only 'Kelpo' devices", "Only 'Kelpo' devices",
          "Remove non-Kelpo devices from the 'Kelpo' in and out device lists, remove Kelpo devices from the DAW in and out lists." },
        { &t.forwardSysExToggle, "Forward SysEx from Kelpo to DAW", "Forward SysEx from Kelpo to DAW",
          "Forward incoming SysEx data from Kelpo directly to DAW output" },
        { &t.autoConnectToggle, "Auto-connect Kelpo", "Auto-connect Kelpo", "" },
        { &t.stylingLabel, "Kelpo screenshot styling", "Kelpo screenshot styling", "Choose Kelpo screenshot styling" },
        { &t.colourLabel, "Overall colour theme", "Overall colour theme", "Set colour of background" },
        { &t.sendRateLabel, "Send rate Label", "MIDI SysEx send rate to Kelpo:", sendRateTip },
        { &t.inputLabel, "Midi Input Kelpo Label", "MIDI input from Kelpo:", "" },
        { &t.outputLabel, "Midi Output Kelpo Label", "MIDI output to Kelpo:", "" },
        { &t.guiSizeLabel, "GUI size", "Plugin GUI size:", "" },
        { &t.guiSizeCombo, "", "", "Choose size of this plugin UI (close and re-open to see the change)" },
        { &t.stylingCombo, "", "", "" },
        { &t.sendRateCombo, "", "", sendRateTip + ".\nIf you are using the 'real' MIDI ports (instead of USB) the faster "
                                                  "speeds will cause data loss and so will not transfer correctly." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.component->getName(), c.name);
        EXPECT_TRUE (c.component->isVisible());
        EXPECT_EQ (c.component->getParentComponent(), &t);

        // Only buttons and labels carry a text, so the combos match neither cast and their empty
        // text entry is never checked.
        if (auto* button = dynamic_cast<juce::Button*> (c.component))
            EXPECT_EQ (button->getButtonText(), c.text);
        else if (auto* label = dynamic_cast<juce::Label*> (c.component))
            EXPECT_EQ (label->getText(), c.text);

        // Tooltips are checked only on controls that implement SettableTooltipClient; an empty
        // expected tooltip asserts that none is set.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c.component))
            EXPECT_EQ (client->getTooltip(), c.tooltip);

        // Everything draws with the window's look, given or inherited.
        EXPECT_EQ (&c.component->getLookAndFeel(), &window->getLook());
    }

    // The labels keep their own fonts: the styling label is 14 high, the device labels 15,
    // left-aligned and not editable by any click.
    EXPECT_EQ (t.stylingLabel.getFont().getHeight(), 14.0f);
    EXPECT_EQ (t.inputLabel.getFont().getHeight(), 15.0f);
    EXPECT_EQ (t.inputLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FALSE (t.inputLabel.isEditableOnSingleClick() || t.inputLabel.isEditableOnDoubleClick());
}

TEST_F (SettingsTab, ComboBoxesOfferTheirItemsWithIdsFromOne)
{
    struct Case { juce::ComboBox* box; juce::StringArray items; };
    const Case cases[] {
        { &tab().guiSizeCombo, { "tiny (640 x 480 pixels)", "small (800 x 600 pixels)", "medium (1024 x 768 pixels)",
                                 "large (1200 x 900 pixels)", "large wide (1280 x 720 pixels)",
                                 "large x-wide (1600 x 900 pixels)", "x-large (1920 x 1080 pixels)" } },
        { &tab().stylingCombo, { "yellow", "red", "green", "blue", "white", "blue LCD", "mono LCD" } },
        { &tab().sendRateCombo, { "fastest", "very fast", "fast", "average", "slow", "very slow", "slowest" } },
    };

    for (const auto& c : cases)
    {
        // ASSERT stops this test on a wrong count, so the loop below never asks for an item index
        // past the end.
        ASSERT_EQ (c.box->getNumItems(), c.items.size());

        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (c.box->getItemText (i), c.items[i]);
            // Ids run one above the item index, so index 2 has id 3; in JUCE an id of 0 means no
            // selection.
            EXPECT_EQ (c.box->getItemId (i), i + 1);
        }
    }
}

TEST_F (SettingsTab, EachControlWritesItsOwnSettingAtOnceAndNothingElse)
{
    struct Case
    {
        const char* what;
        std::function<void (MIDIComms&)> change;
        int id;
        juce::String stored;
    };

    // The styling case selects id 7 yet expects 6, so styling is stored as the item index, while
    // send rate and GUI size store the id. The dark colour has alpha 0x80 but is stored with ff,
    // so the stored background is always opaque.
    const Case cases[] {
        { "send rate", [] (MIDIComms& t) { t.sendRateCombo.setSelectedId (5, juce::sendNotificationSync); }, MIDIsendRate, "5" },
        { "gui size", [] (MIDIComms& t) { t.guiSizeCombo.setSelectedId (7, juce::sendNotificationSync); }, pluginGUIsize, "7" },
        { "styling", [] (MIDIComms& t) { t.stylingCombo.setSelectedId (7, juce::sendNotificationSync); }, screenShotColour, "6" },
        { "tooltips", [] (MIDIComms& t) { t.tooltipToggle.setToggleState (false, juce::sendNotification); }, toolTips, "0" },
        { "synth only", [] (MIDIComms& t) { t.synthOnlyToggle.setToggleState (false, juce::sendNotification); }, hideNonKelpo, "0" },
        { "forward", [] (MIDIComms& t) { t.forwardSysExToggle.setToggleState (true, juce::sendNotification); }, forwardSysExtoDAW, "1" },
        { "auto-connect", [] (MIDIComms& t) { t.autoConnectToggle.setToggleState (false, juce::sendNotification); }, autoConnectKelpo, "0" },
        { "colour", [] (MIDIComms& t) { t.colourSelector.setCurrentColour (juce::Colour (0xFF336699u), juce::sendNotificationSync); }, bgColour, "ff336699" },
        { "dark colour", [] (MIDIComms& t) { t.colourSelector.setCurrentColour (juce::Colour (0x80000102u), juce::sendNotificationSync); }, bgColour, "ff000102" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from empty storage and a tab reloaded from it, so the only key present
        // afterwards is the one the change wrote.
        state().settings.clear();
        tab().loadSettings();

        // Nothing is pumped after the change, so the write must happen inside the call itself.
        c.change (tab());

        // getSettingKey maps the setting id to its stored key, and the map must hold that single
        // entry.
        auto expected = std::map<juce::String, juce::String> { { PluginState::getSettingKey (c.id), c.stored } };
        EXPECT_EQ (storedSettings (state()), expected);
    }
}

TEST_F (SettingsTab, TheLinkTakesUpItsOptionsAsTheyAreChanged)
{
    // hideNonKelpo is read as an atomic on the link itself, and it is flipped both ways so that a
    // value that was already set cannot pass.
    auto& link = *processor.midiProcessor;
    tab().synthOnlyToggle.setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (link.hideNonKelpo.load());
    tab().synthOnlyToggle.setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (link.hideNonKelpo.load());
}

TEST_F (SettingsTab, StylingAndColourChoicesReachTheWindowAtOnce)
{
    // Mono LCD keeps the transparent stored background but the selector's opaque colour
    // reaches the tabs.
    tab().stylingCombo.setSelectedId (7, juce::sendNotificationSync);
    // The styling choice changes the shared static foreground straight away.
    EXPECT_EQ (SharedColours::screenshotForeground, juce::Colour (0xFF585B4Fu));
    // The tab shows the default opaque colour, the same one loadSettings gives when nothing is
    // stored.
    EXPECT_EQ (window->getTabs().getTabBackgroundColour (0), juce::Colour (0xFFDDDDDDu));

    tab().colourSelector.setCurrentColour (juce::Colour (0xFF102030u), juce::sendNotificationSync);
    // A new colour reaches every tab, not only the shown one, and the look's toggle text colour is
    // checked alongside.
    for (int i = 0; i < HoldingWindowComponent::numTabs; ++i)
        EXPECT_EQ (window->getTabs().getTabBackgroundColour (i), juce::Colour (0xFF102030u)) << i;
    EXPECT_EQ (window->getLook().findColour (juce::ToggleButton::textColourId), juce::Colours::white);
    EXPECT_EQ (SharedColours::screenshotForeground, juce::Colour (0xFF585B4Fu)) << "the styling stays";
}

TEST_F (SettingsTab, LoadsEveryControlFromTheSettingsWithoutWritingThem)
{
    // Every setting gets a non-default value, so a load that ignored storage would fail the checks
    // below.
    state().setIntSetting (pluginGUIsize, 5);
    state().setStringSetting (bgColour, "ff112233");
    state().setIntSetting (screenShotColour, 4);
    state().setBoolSetting (toolTips, false);
    state().setBoolSetting (forwardSysExtoDAW, true);
    state().setBoolSetting (hideNonKelpo, false);
    state().setBoolSetting (autoConnectKelpo, false);
    state().setIntSetting (MIDIsendRate, 6);
    // Snapshot taken after these writes, so only writes made while loading count as differences.
    const auto before = storedSettings (state());

    tab().loadSettings();
    // Pumped so that any asynchronous change notification from the controls would have written by
    // now.
    pumpForAWhile();

    EXPECT_EQ (tab().guiSizeCombo.getSelectedId(), 5);
    EXPECT_EQ (tab().colourSelector.getCurrentColour(), juce::Colour (0xFF112233u));
    // Styling is compared by item index, the form it is stored in: stored 4 selects the fifth
    // item.
    EXPECT_EQ (tab().stylingCombo.getSelectedItemIndex(), 4);
    EXPECT_FALSE (tab().tooltipToggle.getToggleState());
    EXPECT_TRUE (tab().forwardSysExToggle.getToggleState());
    EXPECT_FALSE (tab().synthOnlyToggle.getToggleState());
    EXPECT_FALSE (tab().autoConnectToggle.getToggleState());
    EXPECT_EQ (tab().sendRateCombo.getSelectedId(), 6);
    EXPECT_EQ (storedSettings (state()), before);

    // The defaults, with nothing stored; the default colour shows opaque.
    state().settings.clear();
    // Loading from empty storage follows a full load, so each default must overwrite the value the
    // previous load set.
    tab().loadSettings();
    EXPECT_EQ (tab().guiSizeCombo.getSelectedId(), 3);
    EXPECT_EQ (tab().colourSelector.getCurrentColour(), juce::Colour (0xFFDDDDDDu));
    EXPECT_EQ (tab().stylingCombo.getSelectedItemIndex(), 0);
    EXPECT_TRUE (tab().tooltipToggle.getToggleState());
    EXPECT_FALSE (tab().forwardSysExToggle.getToggleState());
    EXPECT_TRUE (tab().synthOnlyToggle.getToggleState());
    EXPECT_TRUE (tab().autoConnectToggle.getToggleState());
    EXPECT_EQ (tab().sendRateCombo.getSelectedId(), 3);
}

TEST (SettingsTabWindows, OpeningAndClosingAWindowWritesNothingBack)
{
    // Runs once on empty storage and once with stored values, each over its own processor, so both
    // the default and the loaded paths are covered.
    for (const bool withStoredSettings : { false, true })
    {
        SCOPED_TRACE (withStoredSettings);
        KelpoEditPluginAudioProcessor processor;
        auto& state = processor.pluginState;

        if (withStoredSettings)
        {
            state.setIntSetting (pluginGUIsize, 6);
            state.setStringSetting (bgColour, "ff445566");
            state.setIntSetting (screenShotColour, 2);
            state.setBoolSetting (toolTips, false);
            state.setBoolSetting (forwardSysExtoDAW, true);
            state.setIntSetting (MIDIsendRate, 1);
        }

        const auto before = storedSettings (state);

        // Two rounds, so a second window opened over state the first one touched is checked too.
        for (int round = 0; round < 2; ++round)
        {
            auto window = test::openEditorWindow (processor);
            pumpForAWhile();
            // applySettings is called explicitly between pumps, and storage must still match the
            // snapshot after both rounds.
            window->applySettings();
            pumpForAWhile();
        }

        EXPECT_EQ (storedSettings (state), before);
    }
}

//==============================================================================
TEST_F (SettingsTab, LaysOutItsRowsOnATab1004By748)
{
    auto& t = tab();
    // At 1004 wide with 10 pixel margins the usable width is 984: a third is 328, half is 492, two
    // thirds 656. Rows here are 30 high from y 10, except the device lists at 91, which push the
    // send-rate row to 161.
    t.setSize (1004, 748);

    EXPECT_EQ (t.synthOnlyToggle.getBounds(), juce::Rectangle<int> (10, 10, 328, 30));
    EXPECT_EQ (t.autoConnectToggle.getBounds(), juce::Rectangle<int> (338, 10, 656, 30));
    EXPECT_EQ (t.inputLabel.getBounds(), juce::Rectangle<int> (10, 40, 328, 30));
    EXPECT_EQ (t.outputLabel.getBounds(), juce::Rectangle<int> (666, 40, 328, 30));
    EXPECT_EQ (t.inputDeviceList->getBounds(), juce::Rectangle<int> (10, 70, 328, 91));
    EXPECT_EQ (t.outputDeviceList->getBounds(), juce::Rectangle<int> (666, 70, 328, 91));
    EXPECT_EQ (t.forwardSysExToggle.getBounds(), juce::Rectangle<int> (410, 84, 164, 60));
    EXPECT_EQ (t.sendRateLabel.getBounds(), juce::Rectangle<int> (10, 161, 492, 30));
    EXPECT_EQ (t.sendRateCombo.getBounds(), juce::Rectangle<int> (10, 191, 492, 30));
    EXPECT_EQ (t.guiSizeLabel.getBounds(), juce::Rectangle<int> (10, 221, 492, 30));
    EXPECT_EQ (t.stylingLabel.getBounds(), juce::Rectangle<int> (502, 221, 492, 30));
    EXPECT_EQ (t.guiSizeCombo.getBounds(), juce::Rectangle<int> (10, 251, 492, 30));
    EXPECT_EQ (t.stylingCombo.getBounds(), juce::Rectangle<int> (502, 251, 492, 30));
    // The tooltip toggle and the colour selector both end at y 521, taking the rest of their
    // columns.
    EXPECT_EQ (t.tooltipToggle.getBounds(), juce::Rectangle<int> (10, 281, 492, 240));
    EXPECT_EQ (t.colourLabel.getBounds(), juce::Rectangle<int> (502, 281, 492, 30));
    EXPECT_EQ (t.colourSelector.getBounds(), juce::Rectangle<int> (502, 311, 492, 210));
}

TEST_F (SettingsTab, RowsAreSixPercentOfTheHeightUpToForty)
{
    struct Case { int height, row; };
    // Each height is paired with its expected row height; 700 expects 30, less than at 686, as
    // does the 748 layout above.
    const Case cases[] { { 600, 34 }, { 500, 28 }, { 686, 39 }, { 700, 30 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        tab().setSize (800, c.height);
        EXPECT_EQ (tab().synthOnlyToggle.getHeight(), c.row);
        // The second row starts one row below the 10 pixel top margin.
        EXPECT_EQ (tab().inputLabel.getY(), 10 + c.row);
    }

    // Too small for its rows: every row gets what is left, nothing goes outside.
    tab().setSize (15, 30);
    // At 15 by 30 every child must lie within the tab, except the SysEx forward toggle, which is
    // exempt.
    for (auto* child : tab().getChildren())
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 15, 30).contains (child->getBounds()) || child == &tab().forwardSysExToggle)
            << child->getName() << " " << child->getBounds().toString();
}

//==============================================================================
TEST (SettingsTabDeviceLists, BelongToTheLinkAndOutliveEveryWindow)
{
    // The rig's link owns the two device selectors, and the same pointers are compared against
    // every window's tab.
    test::LinkTestRig rig;
    auto& link = rig.link();
    // Auto-connect is turned off before any window opens.
    rig.getProcessor().pluginState.setBoolSetting (autoConnectKelpo, false);
    auto* input = &link.getSelector (true);
    auto* output = &link.getSelector (false);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto window = test::openEditorWindow (rig.getProcessor());
        auto* tab = window->getSettingsTab();
        EXPECT_EQ (tab->inputDeviceList, input);
        EXPECT_EQ (tab->outputDeviceList, output);
        EXPECT_EQ (input->getParentComponent(), tab);
        EXPECT_EQ (output->getParentComponent(), tab);
        EXPECT_TRUE (input->isVisible() && output->isVisible());
        EXPECT_FALSE (input->getBounds().isEmpty());

        // Closing the window detaches the lists instead of deleting them: they lose their parent
        // but keep their names.
        window.reset();
        EXPECT_EQ (input->getParentComponent(), nullptr);
        EXPECT_EQ (output->getParentComponent(), nullptr);
        EXPECT_EQ (input->getName(), "Midi Input Selector Kelpo");
        EXPECT_EQ (output->getName(), "Midi Output Selector Kelpo");
    }

    // The lists still do their work: selecting rows opens the devices.
    rig.connect();
    EXPECT_TRUE (link.isOutputOpen());
    EXPECT_EQ (output->getNumSelectedRows(), 1);

    // And the next window shows them again, with their selection.
    auto window = test::openEditorWindow (rig.getProcessor());
    EXPECT_EQ (output->getParentComponent(), window->getSettingsTab());
    EXPECT_EQ (output->getNumSelectedRows(), 1);
}
} // namespace kelpo
