/*
 * Tests the plug-in's editor window: its size, tabs, bottom status strip, activity and pending
 * lamps, colours, stored settings and tooltips, and how it serves as the link's view. The
 * EditorWindow fixture opens a window on a plain processor through test::openEditorWindow. Tests
 * that need a fresh stored setting per case build their own processor instead. Most tests drive
 * the indicators by calling tickIndicators by hand. The EditorWindowAsTheLinksView tests pump the
 * message loop, so the link's own timer feeds the window. Every fixture test ends with the global
 * screenshot colours reset to yellow on black.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "editor/Firmware.h"
#include "editor/HoldingWindowComponent.h"
#include "editor/MIDIComms.h"
#include "editor/SharedColours.h"
#include "librarian/PatchPatternSequence.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "panel/MainComponent.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/EditorWindowOpener.h"

#include <memory>

namespace kelpo
{
namespace
{
using Lamp = LinkEditorView::Lamp;

/** A window on a plain plug-in instance; the screenshot colours, which are global, are put
    back afterwards. */
struct EditorWindow : ::testing::Test
{
    // The window goes first, then the two global screenshot colours are set back to yellow on
    // black. applyColours writes these globals, so without this one test's style would leak into
    // the next.
    ~EditorWindow() override
    {
        window.reset();
        SharedColours::screenshotForeground = juce::Colours::yellow;
        SharedColours::screenshotBackground = juce::Colours::black;
    }

    // Replaces any window the fixture already holds. The returned reference lasts only until
    // window is reset or reassigned.
    HoldingWindowComponent& open()
    {
        window = test::openEditorWindow (processor);
        return *window;
    }

    PluginState& state() { return processor.pluginState; }

    // Declared before window, so it is destroyed after it: the window never outlives the processor
    // it was opened on.
    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<HoldingWindowComponent> window;
};

/** The colour at the centre of a lamp as it draws now. */
juce::Colour lampCentre (juce::DrawableButton& lamp)
{
    // Renders the lamp as it would draw now, at its own size. The pixel read is the integer
    // centre, for example (8, 8) on a 16 by 16 lamp.
    const auto image = lamp.createComponentSnapshot (lamp.getLocalBounds(), false);
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}

bool near (juce::Colour actual, juce::uint32 expectedRgb)
{
    // The expected RGB gets full alpha OR-ed in. A match needs near-opaque alpha (above 0xF0) and
    // each channel within 3. For example 0x03FC00 counts as near brightGreen 0x02FF00, since the
    // red and green channels differ by 1 and 3.
    const juce::Colour expected (0xFF000000u | expectedRgb);
    return actual.getAlpha() > 0xF0 && std::abs (actual.getRed() - expected.getRed()) <= 3
           && std::abs (actual.getGreen() - expected.getGreen()) <= 3 && std::abs (actual.getBlue() - expected.getBlue()) <= 3;
}

// The colours the lamps are expected to draw: orange for a pending job, bright green for a lit
// activity lamp and dark green for a lamp at rest.
constexpr juce::uint32 orange = 0xD46A00, brightGreen = 0x02FF00, darkGreen = 0x027800;
} // namespace

// With no size stored, the window opens at 1024 by 768. Its background colour has zero alpha, so
// the tabs show through until a colour is chosen.
TEST_F (EditorWindow, OpensWithItsFourOwnTabsInTheirOrderAtTheDefaultSize)
{
    auto& w = open();

    EXPECT_EQ (w.getWidth(), 1024);
    EXPECT_EQ (w.getHeight(), 768);
    EXPECT_EQ (w.getTabs().getTabNames(),
               juce::StringArray ({ "Edit", "Settings", "Patch/Pattern/Sequence", "Firmware/Backup/Info" }));

    // Listed in tab order, so index i must be the content of tab i.
    juce::Component* const contents[] { w.getEditTab(), w.getSettingsTab(), w.getLibrarianTab(), w.getFirmwareTab() };

    for (int i = 0; i < HoldingWindowComponent::numTabs; ++i)
    {
        ASSERT_NE (contents[i], nullptr) << i;
        EXPECT_EQ (w.getTabs().getTabContentComponent (i), contents[i]) << i;
    }

    EXPECT_EQ (w.getEditTab()->getOwner(), &w);
    EXPECT_EQ (w.getLibrarianTab()->getLook(), &w.getLook());
    EXPECT_EQ (w.getFirmwareTab()->getOwner(), &w);
    EXPECT_EQ (&w.getTabs().getLookAndFeel(), &w.getLook());
    EXPECT_EQ (w.getBackgroundColour(), juce::Colour (0x00DDDDDDu));
}

// The link learns of the window's opening and closing and of the current tab. It reports tab index
// -1 once no window is open.
TEST_F (EditorWindow, TellsTheLinkWhileItIsOpenAndWhichTabShows)
{
    auto& link = *processor.midiProcessor;
    EXPECT_FALSE (link.isEditorOpen());

    auto& w = open();
    EXPECT_TRUE (link.isEditorOpen());
    EXPECT_EQ (link.getEditorTabIndex(), 0);

    w.getTabs().setCurrentTabIndex (HoldingWindowComponent::librarianTabIndex);
    EXPECT_EQ (link.getEditorTabIndex(), 2);

    window.reset();
    EXPECT_FALSE (link.isEditorOpen());
    EXPECT_EQ (link.getEditorTabIndex(), -1);
}

// Choices 1 to 7 each pick a size. Any other value, shown by 0 and 9, falls back to 800 by 600.
TEST (EditorWindowSize, FollowsTheStoredChoiceOnlyWhenTheWindowOpens)
{
    struct Case { int choice; int width, height; };
    const Case cases[] { { 1, 640, 480 }, { 2, 800, 600 }, { 3, 1024, 768 }, { 4, 1200, 900 }, { 5, 1280, 720 },
                         { 6, 1600, 900 }, { 7, 1920, 1080 }, { 0, 800, 600 }, { 9, 800, 600 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        KelpoEditPluginAudioProcessor processor;
        processor.pluginState.setIntSetting (pluginGUIsize, c.choice);
        auto window = test::openEditorWindow (processor);
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);

        // A new choice in the Settings tab waits for the next window.
        window->getSettingsTab()->guiSizeCombo.setSelectedId (c.choice == 1 ? 7 : 1, juce::sendNotificationSync);
        EXPECT_EQ (window->getWidth(), c.width);
        EXPECT_EQ (window->getHeight(), c.height);
    }
}

//==============================================================================
// The strip, left to right: the status labels of the synthesizer's input, the DAW's
// input, the synthesizer's output and the DAW's output, then the lamps MIDI in, SysEx in,
// MIDI out, SysEx out and pending.
TEST_F (EditorWindow, LaysOutTabsAndStripAtEverySize)
{
    auto& w = open();

    for (int choice = 1; choice <= 7; ++choice)
    {
        const auto size = HoldingWindowComponent::sizeForGuiChoice (choice);
        SCOPED_TRACE (size.toString());
        w.setSize (size.getWidth(), size.getHeight());
        const auto width = size.getWidth(), height = size.getHeight();

        EXPECT_EQ (w.getTabs().getBounds(), juce::Rectangle<int> (0, 0, width, height - 16));
        auto* settings = w.getSettingsTab();
        EXPECT_FALSE (settings->getBounds().isEmpty());
        EXPECT_TRUE (w.getTabs().getLocalBounds().contains (settings->getBounds()));

        juce::Component* const strip[] {
            &w.getStatusLabel (synthInput), &w.getStatusLabel (dawInput), &w.getStatusLabel (synthOutput),
            &w.getStatusLabel (dawOutput), &w.getActivityLamp (LinkEditorView::midiInLamp),
            &w.getActivityLamp (LinkEditorView::sysExInLamp), &w.getActivityLamp (LinkEditorView::midiOutLamp),
            &w.getActivityLamp (LinkEditorView::sysExOutLamp), &w.getPendingLamp()
        };

        int x = 0;

        for (size_t i = 0; i < std::size (strip); ++i)
        {
            const auto bounds = strip[i]->getBounds();
            EXPECT_EQ (bounds.getX(), x) << i;
            EXPECT_EQ (bounds.getY(), height - 16) << i;
            EXPECT_EQ (bounds.getHeight(), 16) << i;

            // Index 3, the DAW output label, is checked only through the running x and the final
            // check that the strip ends at the window's right edge.
            if (i < 3)
                EXPECT_EQ (bounds.getWidth(), width / 4) << i;
            else if (i > 3)
                EXPECT_EQ (bounds.getWidth(), 16) << i;

            x = bounds.getRight();
        }

        EXPECT_EQ (x, width);
    }
}

TEST_F (EditorWindow, StripOfAWindow1024WideAndOfATinyOne)
{
    auto& w = open();
    w.setSize (1024, 768);

    // The five 16-pixel lamps fill the right end: 1024 - 5 * 16 = 944.
    EXPECT_EQ (w.getActivityLamp (LinkEditorView::midiInLamp).getX(), 944);
    EXPECT_EQ (w.getPendingLamp().getBounds(), juce::Rectangle<int> (1008, 752, 16, 16));
    EXPECT_EQ (w.getStatusLabel (synthInput).getBounds(), juce::Rectangle<int> (0, 752, 256, 16));
    EXPECT_EQ (w.getStatusLabel (dawInput).getBounds(), juce::Rectangle<int> (256, 752, 256, 16));
    EXPECT_EQ (w.getStatusLabel (synthOutput).getBounds(), juce::Rectangle<int> (512, 752, 256, 16));
    EXPECT_EQ (w.getStatusLabel (dawOutput).getBounds(), juce::Rectangle<int> (768, 752, 176, 16));

    // Lamps and labels shrink to what is left; the strip never exceeds the window.
    w.setSize (40, 10);
    // At 10 pixels high, the 16-pixel strip is clamped to the window and leaves the tabs no height
    // at all.
    EXPECT_EQ (w.getTabs().getBounds(), juce::Rectangle<int> (0, 0, 40, 0));
    // Space goes to the rightmost items first. Pending takes 24 to 40 and SysEx out 8 to 24, MIDI
    // out gets the last 8 pixels, and everything to their left gets width 0.
    EXPECT_EQ (w.getPendingLamp().getBounds(), juce::Rectangle<int> (24, 0, 16, 10));
    EXPECT_EQ (w.getActivityLamp (LinkEditorView::sysExOutLamp).getBounds(), juce::Rectangle<int> (8, 0, 16, 10));
    EXPECT_EQ (w.getActivityLamp (LinkEditorView::midiOutLamp).getBounds(), juce::Rectangle<int> (0, 0, 8, 10));
    EXPECT_EQ (w.getActivityLamp (LinkEditorView::midiInLamp).getWidth(), 0);

    for (int port = 0; port < numStatusPorts; ++port)
        EXPECT_EQ (w.getStatusLabel (port).getWidth(), 0) << port;
}

//==============================================================================
TEST_F (EditorWindow, AStatusLineShowsForTwentyTicksAndASecondOneRestartsTheCount)
{
    // Each port's label adds its own prefix. A new message restarts the count, so here "second"
    // arrives 10 ticks after "first", survives the next 20 ticks and is cleared on the 21st.
    auto& w = open();

    struct Case { int port; const char* prefix; };
    const Case cases[] { { synthInput, "KELPO INPUT: " }, { synthOutput, "KELPO OUTPUT: " },
                         { dawInput, "DAW INPUT: " }, { dawOutput, "DAW OUTPUT: " } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.port);
        auto& label = w.getStatusLabel (c.port);

        w.showPortMessage ("first", c.port);
        EXPECT_EQ (label.getText(), juce::String (c.prefix) + "first");

        // Ten ticks, short of the 20 that would clear "first", so the restart is what the later
        // loop proves.
        for (int tick = 1; tick <= 10; ++tick)
            w.tickIndicators();

        w.showPortMessage ("second", c.port);
        EXPECT_EQ (label.getText(), juce::String (c.prefix) + "second");

        for (int tick = 1; tick <= 20; ++tick)
        {
            w.tickIndicators();
            ASSERT_EQ (label.getText(), juce::String (c.prefix) + "second") << "tick " << tick;
        }

        w.tickIndicators();
        EXPECT_EQ (label.getText(), "");

        // The other labels were never touched.
        for (int other = 0; other < numStatusPorts; ++other)
            EXPECT_EQ (w.getStatusLabel (other).getText(), "") << other;
    }

    // A port outside the four shows nothing.
    w.showPortMessage ("lost", -1);
    w.showPortMessage ("lost", numStatusPorts);

    for (int port = 0; port < numStatusPorts; ++port)
        EXPECT_EQ (w.getStatusLabel (port).getText(), "") << port;
}

// Lamps are disabled, so they only display. Their toggle state is inverted: false means lit, true
// means at rest.
TEST_F (EditorWindow, AnActivityLampIsLitForTheTickThatLitItAndTheNextAndRestsOnTheSecondAfter)
{
    auto& w = open();

    for (int lamp = 0; lamp < LinkEditorView::numLamps; ++lamp)
    {
        SCOPED_TRACE (lamp);
        auto& button = w.getActivityLamp ((Lamp) lamp);
        EXPECT_FALSE (button.isEnabled());

        // As the timer does: light, then tick, in the same tick.
        w.lightActivityLamp ((Lamp) lamp);
        EXPECT_FALSE (button.getToggleState());
        // Lighting sets the hold to 2. Each tick counts it down, and the lamp returns to rest on
        // the tick after the hold reaches 0.
        EXPECT_EQ (w.getActivityLampHold ((Lamp) lamp), 2);
        EXPECT_TRUE (near (lampCentre (button), brightGreen)) << lampCentre (button).toString();

        // In timer terms, the light plus this tick form tick one; the next call is tick two.
        w.tickIndicators();
        EXPECT_FALSE (button.getToggleState());
        w.tickIndicators();
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (w.getActivityLampHold ((Lamp) lamp), 0);

        w.tickIndicators();
        EXPECT_TRUE (button.getToggleState());
        EXPECT_TRUE (near (lampCentre (button), darkGreen)) << lampCentre (button).toString();

        // Lamps handled in earlier iterations must still be at rest, so lighting one lamp never
        // disturbs another.
        for (int other = 0; other < LinkEditorView::numLamps; ++other)
            EXPECT_TRUE (w.getActivityLamp ((Lamp) other).getToggleState()) << other;
    }
}

TEST_F (EditorWindow, ThePendingLampIsOrangeWhileAJobIsPendingAndDarkGreenOtherwise)
{
    auto& w = open();
    auto& lamp = w.getPendingLamp();
    EXPECT_FALSE (lamp.isEnabled());

    // Only showJobPending moves this lamp: toggle false with orange while a job waits, true with
    // dark green otherwise.
    w.showJobPending (true);
    EXPECT_FALSE (lamp.getToggleState());
    EXPECT_TRUE (near (lampCentre (lamp), orange)) << lampCentre (lamp).toString();

    // The holds do not touch it: it follows the job slot alone.
    for (int tick = 0; tick < 5; ++tick)
        w.tickIndicators();

    EXPECT_FALSE (lamp.getToggleState());

    w.showJobPending (false);
    EXPECT_TRUE (lamp.getToggleState());
    EXPECT_TRUE (near (lampCentre (lamp), darkGreen)) << lampCentre (lamp).toString();
}

TEST_F (EditorWindow, LampsCarryTheirNamesAndTooltips)
{
    auto& w = open();

    struct Case { juce::DrawableButton* lamp; const char* tooltip; };
    const Case cases[] {
        { &w.getPendingLamp(), "Message pending status to Kelpo" },
        { &w.getActivityLamp (LinkEditorView::midiInLamp), "MIDI in activity from Kelpo" },
        { &w.getActivityLamp (LinkEditorView::midiOutLamp), "MIDI out activity to Kelpo" },
        { &w.getActivityLamp (LinkEditorView::sysExOutLamp), "MIDI SysEx out activity to Kelpo" },
        { &w.getActivityLamp (LinkEditorView::sysExInLamp), "MIDI SysEx in activity from Kelpo" },
    };

    for (const auto& c : cases)
    {
        // All five lamps share the component name "button". They differ only by tooltip, and each
        // is a direct child of the window using the window's look.
        EXPECT_EQ (c.lamp->getName(), "button");
        EXPECT_EQ (c.lamp->getTooltip(), c.tooltip);
        EXPECT_EQ (c.lamp->getParentComponent(), &w);
        EXPECT_EQ (&c.lamp->getLookAndFeel(), &w.getLook());
    }
}

//==============================================================================
TEST_F (EditorWindow, ScreenshotStylingChoosesTheScreenshotColours)
{
    auto& w = open();

    struct Case { int style; juce::uint32 foreground, background; };
    // Styles 0 to 6 each give a foreground and background pair. Style 7 and style -1 both produce
    // yellow on black, which matches style 0.
    const Case cases[] {
        { 0, 0xFFFFFF00, 0xFF000000 }, { 1, 0xFFFF0000, 0xFF000000 }, { 2, 0xFF008000, 0xFF000000 },
        { 3, 0xFF0000FF, 0xFF000000 }, { 4, 0xFFFFFFFF, 0xFF000000 }, { 5, 0xFF0000FF, 0xFF8080FF },
        { 6, 0xFF585B4F, 0xFFACADA7 }, { 7, 0xFFFFFF00, 0xFF000000 }, { -1, 0xFFFFFF00, 0xFF000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        // Start from colours that no style gives, so a style that sets nothing shows.
        SharedColours::screenshotForeground = juce::Colour (0xFF123456u);
        SharedColours::screenshotBackground = juce::Colour (0xFF654321u);
        // The background colour passed here is irrelevant; only the style index sets the
        // screenshot colours.
        w.applyColours (juce::Colours::grey, c.style);
        EXPECT_EQ (SharedColours::screenshotForeground, juce::Colour (c.foreground));
        EXPECT_EQ (SharedColours::screenshotBackground, juce::Colour (c.background));
    }
}

TEST_F (EditorWindow, TheBackgroundColourReachesEveryTabAndTheTextOfTheLookContrastsWithIt)
{
    auto& w = open();
    auto& look = w.getLook();
    const int textIds[] { juce::Label::textColourId, juce::ToggleButton::textColourId,
                          juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId };

    // Nothing chosen yet: transparent tabs and black text.
    for (int i = 0; i < HoldingWindowComponent::numTabs; ++i)
        EXPECT_EQ (w.getTabs().getTabBackgroundColour (i), juce::Colour (0x00DDDDDDu)) << i;

    for (auto id : textIds)
        EXPECT_EQ (look.findColour (id), juce::Colours::black) << id;

    struct Case { juce::uint32 background, text; };
    // Dark backgrounds (0x202020 and navy 0x000080) get white text and the light 0xEEEEEE gets
    // black. Every listed label and toggle colour id follows the same choice.
    const Case cases[] { { 0xFF202020, 0xFFFFFFFF }, { 0xFFEEEEEE, 0xFF000000 }, { 0xFF000080, 0xFFFFFFFF } };

    for (const auto& c : cases)
    {
        w.applyColours (juce::Colour (c.background), 0);

        for (int i = 0; i < HoldingWindowComponent::numTabs; ++i)
            EXPECT_EQ (w.getTabs().getTabBackgroundColour (i), juce::Colour (c.background)) << i;

        for (auto id : textIds)
            EXPECT_EQ (look.findColour (id), juce::Colour (c.text)) << id;
    }
}

TEST_F (EditorWindow, StoredColoursAndPathReachTheWindowAsItOpensAndWhenTheHostRestoresSettings)
{
    // Stored as a hex string with alpha first. Style 5 later gives the 0xFF8080FF screenshot
    // background listed in the styling cases.
    state().setStringSetting (bgColour, "ff336699");
    state().setIntSetting (screenShotColour, 5);
    state().setStringSetting (defaultPath, "/tmp/first");
    auto& w = open();

    EXPECT_EQ (w.getBackgroundColour(), juce::Colour (0xFF336699u));
    EXPECT_EQ (w.getTabs().getTabBackgroundColour (HoldingWindowComponent::librarianTabIndex), juce::Colour (0xFF336699u));
    EXPECT_EQ (SharedColours::screenshotBackground, juce::Colour (0xFF8080FFu));
    EXPECT_EQ (w.getRememberedPath(), "/tmp/first");

    // Settings restored while the window is open, as setStateInformation hands them on.
    state().setStringSetting (bgColour, "ffeeeeee");
    state().setIntSetting (screenShotColour, 1);
    state().setStringSetting (defaultPath, "/tmp/second");
    state().setIntSetting (pluginGUIsize, 7);
    // Reapplies the colours, screenshot style, path and the size combo from the stored settings.
    // The window keeps its current size, as the last check shows.
    w.applySettings();

    EXPECT_EQ (w.getTabs().getTabBackgroundColour (HoldingWindowComponent::editTabIndex), juce::Colour (0xFFEEEEEEu));
    EXPECT_EQ (w.getLook().findColour (juce::Label::textColourId), juce::Colours::black);
    EXPECT_EQ (SharedColours::screenshotForeground, juce::Colours::red);
    EXPECT_EQ (w.getRememberedPath(), "/tmp/second");
    EXPECT_EQ (w.getSettingsTab()->guiSizeCombo.getSelectedId(), 7);
    EXPECT_EQ (w.getWidth(), 1024) << "the size is taken only when a window opens";
}

TEST_F (EditorWindow, AChosenFileFolderIsRememberedAndStored)
{
    auto& w = open();
    // Kept both in the window and in the plug-in state, so the folder outlives this window.
    w.setDefaultPath ("/home/someone/patches");
    EXPECT_EQ (w.getRememberedPath(), "/home/someone/patches");
    EXPECT_EQ (state().getStringSetting (defaultPath), "/home/someone/patches");
}

TEST (EditorWindowTooltips, ExistOnlyWhenSwitchedOnAsTheWindowOpens)
{
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on);
        KelpoEditPluginAudioProcessor processor;
        // A tooltip window exists only if the setting was on when the window opened. The toggle
        // reflects that setting.
        processor.pluginState.setBoolSetting (toolTips, on);
        auto window = test::openEditorWindow (processor);
        EXPECT_EQ (window->getTooltipWindow() != nullptr, on);
        EXPECT_EQ (window->getSettingsTab()->tooltipToggle.getToggleState(), on);

        // Switching them in the Settings tab waits for the next window.
        window->getSettingsTab()->tooltipToggle.setToggleState (! on, juce::sendNotification);
        EXPECT_EQ (window->getTooltipWindow() != nullptr, on);
        EXPECT_EQ (processor.pluginState.getBoolSetting (toolTips), ! on);
    }
}

//==============================================================================
// Through the link's own timer: the window is the link's view exactly while it is open.
TEST (EditorWindowAsTheLinksView, StatusLinesLampsAndTheJobSlotReachItThroughTheTimer)
{
    test::LinkTestRig rig;
    auto& link = rig.link();
    // Automatic connection is off, so no output opens until rig.connect() and a sending job must
    // wait.
    rig.getProcessor().pluginState.setBoolSetting (autoConnectKelpo, false);
    auto window = test::openEditorWindow (rig.getProcessor());

    link.statusLines.write (dawInput, "from the link");
    // A status line written into the link reaches the label only when the link's timer hands it to
    // the open window.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window->getStatusLabel (dawInput).getText() == "DAW INPUT: from the link"; }));

    link.sysExInActive = true;
    // The timer consumes the flag, resetting it to false, and lights the lamp. The lamp then rests
    // again after its hold runs out.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! window->getActivityLamp (LinkEditorView::sysExInLamp).getToggleState(); }));
    EXPECT_FALSE (link.sysExInActive.load());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window->getActivityLamp (LinkEditorView::sysExInLamp).getToggleState(); }));

    // Without an output a job that sends waits in the slot: the lamp shows it until an
    // output opens and the job goes out.
    ASSERT_TRUE (link.postJob (MidiJob::requestInfo, nullptr, 0));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link.isJobPending() && ! window->getPendingLamp().getToggleState(); }));
    rig.connect();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window->getPendingLamp().getToggleState(); }));
}

TEST (EditorWindowAsTheLinksView, AClosedWindowIsNoLongerCalled)
{
    test::LinkTestRig rig (false);
    auto& link = rig.link();
    auto window = test::openEditorWindow (rig.getProcessor());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return window->getPendingLamp().getToggleState() || link.isJobPending(); }));
    window.reset();

    // A line written now stays unshown, and the timer demonstrably ran meanwhile: it
    // moved a host parameter from the synthesizer's NRPN.
    link.statusLines.write (synthOutput, "after the window");
    auto* parameter = rig.getProcessor().findParameterForNRPN (2, 1);
    ASSERT_NE (parameter, nullptr);
    // The value is sent as two 7-bit bytes after the parameter's two bytes 2 and 1. Here 8192 +
    // 123 = 8315 gives bytes 64 and 123, and the parameter then reads 123, so the wire value is
    // offset by 8192.
    const int wire = 8192 + 123;
    const juce::uint8 entry[4] { 2, 1, (juce::uint8) (wire / 128), (juce::uint8) (wire % 128) };
    ASSERT_TRUE (link.synthNrpnFifo.write (entry, 4));
    // Once the parameter reads 123, the timer has run at least once since the window closed.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return parameter->get() == 123; }));

    juce::String text;
    // takeUnshown hands back a line no view took, proving the closed window was not called.
    EXPECT_TRUE (link.statusLines.takeUnshown (synthOutput, text));
    EXPECT_EQ (text, "after the window");
}
} // namespace kelpo
