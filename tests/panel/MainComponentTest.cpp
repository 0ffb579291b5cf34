/*
 * Tests the plug-in editor's Edit tab through a real processor and editor window. The EditTab
 * fixture opens a window on an instance with no synthesizer, so jobs that must send stay pending.
 * EditTabOnTheSynthesizer drives a simulated synthesizer through the link. Tests act as a user
 * would (clicking, choosing in the chooser, typing a rename) or as the host does (program changes
 * from another thread), then pump the message loop until the preset state, chooser, status lines
 * or screenshot picture show the outcome. Layout is checked against rectangles recomputed here
 * from the tab's size, and screenshots by reading back the 4 x 4 squares of the 512 x 256 view
 * image.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "editor/HoldingWindowComponent.h"
#include "editor/SharedColours.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "link/ReplyDecoder.h"
#include "link/StatusLines.h"
#include "panel/MainComponent.h"
#include "panel/PanelArtwork.h"
#include "support/AllocationCounter.h"
#include "support/HostParameterCheck.h"
#include "support/MessagePump.h"
#include "support/SimulatorLinkTest.h"
#include "support/EditorWindowOpener.h"

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
using Bytes = std::vector<juce::uint8>;

// Puts the static shared screenshot colours back to yellow on black. They outlive a single test,
// so a style chosen in one test would otherwise carry into the next.
void resetScreenshotColours()
{
    SharedColours::screenshotForeground = juce::Colours::yellow;
    SharedColours::screenshotBackground = juce::Colours::black;
}

/** Counts the host's notices of a program change: the MIDI thread gives one for every
    preset it makes current and sends. */
struct ProgramListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only notices flagged as program changes are counted; parameter and other change notices
        // add nothing.
        programChanges += details.programChanged ? 1 : 0;
    }
    // Atomic because the notices arrive from the MIDI thread while the test thread reads the
    // count.
    std::atomic<int> programChanges { 0 };
};

/** The Edit tab of a window opened on a plug-in instance without a synthesizer: jobs that
    send stay pending for want of an output, and the MIDI thread runs those that change the
    plug-in itself. */
struct EditTab : ::testing::Test
{
    // Registered in the constructor so every test body can compare the count before and after an
    // action.
    EditTab() { processor.addListener (&sent); }

    // Members are destroyed in reverse order, so `sent` goes before `processor`. The listener must
    // be removed here, after the window, or the processor would keep a pointer to a destroyed
    // counter.
    ~EditTab() override
    {
        window.reset();
        processor.removeListener (&sent);
        resetScreenshotColours();
    }


    /** Opens the window and lets the timer's first tick show the patch list. */
    MainComponent& open()
    {
        // After opening, the pump waits until presetsChanged has been cleared, which the timer's
        // first tick does when it fills the chooser. Tests therefore start with the patch list
        // shown.
        window = test::openEditorWindow (processor);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! state().presetsChanged.load(); }));
        return *window->getEditTab();
    }

    // Shortcuts to the processor's preset state, its MIDI link, and the synthesizer-output status
    // line where refused jobs are reported.
    PluginState& state() { return processor.pluginState; }
    MIDIProcessor& link() { return *processor.midiProcessor; }
    juce::String outputStatus() { return link().statusLines.read (synthOutput); }

    /** A job that waits for an output: with the editor open every further job is refused. */
    void occupyTheSlot()
    {
        // With no output the first job cannot be sent and stays pending. The second being refused
        // proves the single slot is taken, so later sends from the tab report
        // MainComponent::busyText.
        ASSERT_TRUE (link().postJob (MidiJob::requestPatch, nullptr, 0));
        ASSERT_FALSE (link().postJob (MidiJob::requestPattern, nullptr, 0));
    }

    void freeTheSlot()
    {
        // Takes the waiting job out of the slot so the next post is accepted again; the assertion
        // fails if no job was pending.
        MIDIProcessor::Job job;
        ASSERT_TRUE (link().takePendingJob (job, true));
    }

    void click (juce::Button& button, const std::function<bool()>& done)
    {
        // triggerClick delivers the click through the message loop, hence the pump until the given
        // condition holds rather than a check right after.
        button.triggerClick();
        EXPECT_TRUE (test::pumpMessagesUntil (done));
    }

    /** Chooses a preset in the chooser as the user does and waits until it is current. */
    void choose (MainComponent& tab, int index)
    {
        // Chooser IDs are the preset index plus one (preset 6 has ID 7). The synchronous
        // notification runs the tab's handler at once, but the preset becomes current later, hence
        // the wait.
        tab.patchChooser.setSelectedId (index + 1, juce::sendNotificationSync);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == index; }));
    }

    /** Types into the chooser's open editor, as the user does while renaming. */
    static void type (MainComponent& tab, const juce::String& text)
    {
        // The chooser's editable text lives in a child Label, and only a Label whose TextEditor is
        // open gets the text. With no editor open the call changes nothing; false suppresses the
        // editor's change message.
        for (auto* child : tab.patchChooser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (auto* editor = label->getCurrentTextEditor())
                    editor->setText (text, false);
    }

    void rename (MainComponent& tab, const juce::String& text)
    {
        // Toggling rename on must make the chooser show the current preset's bare name, without
        // the "[NN] " prefix its items carry. Toggling it off again ends the rename with whatever
        // was typed.
        tab.renameButton.setToggleState (true, juce::sendNotificationSync);
        ASSERT_TRUE (tab.isRenaming());
        ASSERT_EQ (tab.patchChooser.getText(), state().getPresetName (state().getCurrentIndex()));
        type (tab, text);
        tab.renameButton.setToggleState (false, juce::sendNotificationSync);
    }

    // Both helpers copy the whole 4096-byte record under the preset lock, so a comparison never
    // sees a record half-written by the MIDI thread.
    Bytes stored (int index) { const juce::ScopedLock l (state().getPresetLock()); return { state().getStoredPreset (index), state().getStoredPreset (index) + 4096 }; }
    Bytes working (int index) { const juce::ScopedLock l (state().getPresetLock()); return { state().getWorkingPreset (index), state().getWorkingPreset (index) + 4096 }; }

    /** An edit of a preset's working copy, as the MIDI thread makes one. */
    void edit (int index, int offset, juce::uint8 value)
    {
        // Takes the same lock the MIDI thread takes, changes one byte of the working copy, then
        // renews the record's header as for a patch.
        const juce::ScopedLock l (state().getPresetLock());
        state().getWorkingPreset (index)[offset] = value;
        Records::renewHeader (state().getWorkingPreset (index), Records::patch);
    }

    // Declared first, so the processor is built before the listener and window and destroyed after
    // them.
    KelpoEditPluginAudioProcessor processor;
    ProgramListener sent;
    std::unique_ptr<HoldingWindowComponent> window;
};

//==============================================================================
// The layout, worked out here with the framework's own rectangles.
struct ExpectedLayout
{
    // Expected bounds of each checked widget, in the tab's own coordinates.
    juce::Rectangle<int> chooser, store, restore, rename, send, request, plus, minus, plusPlus, minusMinus;
    juce::Rectangle<int> parameterName, valueText, rawValue, reset, resetPage, screenshot, screenCapture, autoPageChange, logo;
    juce::Rectangle<int> sliders[4], keyboard;
    // Whether the two settings toggles should carry their long texts instead of "SC" and "APC".
    bool longTexts = false;
};

// Recomputes the layout from the tab size: the panel is the tab inset by 10 on every side, a row
// is a 24th of its height and a button 0.7 of a row. At 1024 x 768, W = 1004 and H = 748, so row =
// 31 and btn = 21. The chooser is then 180 x 42 centred on (354, 28), giving (264, 7, 180, 42).
ExpectedLayout expectedLayout (int tabWidth, int tabHeight)
{
    ExpectedLayout e;
    // jmax holds W and H at zero when the tab is smaller than its margins, so no rectangle gets a
    // negative size.
    const int W = juce::jmax (tabWidth - 20, 0), H = juce::jmax (tabHeight - 20, 0);
    const float fW = (float) W, fH = (float) H;
    const float rowH = fH / 24.0f, btnH = 0.7f * rowH;
    // Bounds are compared for equality, so each product is truncated at exactly the step shown;
    // moving a cast shifts a widget by a pixel.
    const int row = (int) rowH, btn = (int) btnH;
    const int unit = (int) (622.5f * fW / 10000.0f);
    const float cx0 = 3527.5f * fW / 10000.0f;
    const int cy0 = (int) (0.038f * fH);
    const int col = (int) (0.138f * fW);
    auto centred = [] (int w, int h, int x, int y) { return juce::Rectangle<int> (w, h).withCentre ({ x, y }); };

    e.chooser = centred ((int) (0.18f * fW), 2 * btn, (int) cx0, cy0);
    const int y1 = (int) ((float) cy0 + 0.5f * btnH);
    // Store and restore sit side by side, two and three units right of the chooser's centre, half
    // a button below its centre line. Rename is two units wide and half a button above it.
    e.store = centred (unit, btn, (int) ((float) (2 * unit) + cx0), y1);
    e.restore = centred (unit, btn, (int) ((float) (3 * unit) + cx0), y1);
    e.rename = centred (2 * unit, btn, (int) (cx0 + 2.5f * (float) unit), (int) ((float) cy0 - 0.5f * btnH));

    const juce::Rectangle<int> panel (10, 10, W, H);
    auto area = panel;
    // The right-hand block, col wide, is split from the right: a half column for Send and Request,
    // then two quarter columns for -/+ and --/++, each pair stacked from the bottom. At W = 1004,
    // col = 138 and Send is (945, 727, 69, 31).
    auto block = area.removeFromRight (col);
    auto column = block.removeFromRight (col / 2);
    e.send = column.removeFromBottom (row);
    e.request = column.removeFromBottom (row);
    column = block.removeFromRight (col / 4);
    e.minus = column.removeFromBottom (row);
    e.plus = column.removeFromBottom (row);
    column = block.removeFromRight (col / 4);
    e.minusMinus = column.removeFromBottom (row);
    e.plusPlus = column.removeFromBottom (row);
    // Left of that block, one and a half columns stack raw value, value text and parameter name
    // upward from the panel's bottom. Raw value and name are half a row each.
    column = area.removeFromRight (3 * col / 2);
    e.rawValue = column.removeFromBottom ((int) (0.5f * rowH));
    e.valueText = column.removeFromBottom (row);
    e.parameterName = column.removeFromBottom ((int) (0.5f * rowH));
    // Reset and reset page are cut from the whole panel rather than from what is left: trimmed by
    // two and a half columns on the right, then its rightmost half column.
    column = panel.withTrimmedRight ((int) (2.5f * (float) col));
    column = column.removeFromRight (col / 2);
    e.reset = column.removeFromBottom (row);
    e.resetPage = column.removeFromBottom (row);

    // The screenshot's left edge is derived from W alone, with no 10-pixel margin added. At 1004 x
    // 748 this gives x = 609, width 301 and height 187, with y fixed at 10.
    e.screenshot = { (int) (6225.0f * fW * 0.975f / 10000.0f), 10, (int) (0.3f * fW), (int) (0.25f * fH) };
    // Screen capture and auto page change share a half column starting two rows below the panel
    // top and an eighth column in from its right, with half a row between them.
    column = panel.withTrimmedTop (2 * row).withTrimmedRight (col / 8);
    column = column.removeFromRight (col / 2);
    e.screenCapture = column.removeFromTop (row);
    column.removeFromTop (row / 2);
    e.autoPageChange = column.removeFromTop (row);
    e.logo = centred ((int) (0.2f * fW), (int) (0.25f * fH), (int) (0.12f * fW), (int) (0.075f * fH));

    // The sliders start at 0.605 W and each is 3.5% further right than the last. At W = 1004 their
    // x positions are 607, 628, 650 and 673, all at y = 617 with size 19 x 74.
    float x = 0.605f * fW;

    for (auto& slider : e.sliders)
    {
        slider = { (int) x, (int) (0.825f * fH), (int) (0.05f * 0.38f * fW), (int) (0.1f * fH) };
        x *= 1.035f;
    }

    // At W = 1004 this gives (697, 617, 297, 74).
    e.keyboard = { (int) (0.69500005f * fW), (int) (0.825f * fH), (int) (0.38f * fW * 0.78f), (int) (0.1f * fH) };
    // The long texts start at a panel width of 1000. A 1019-wide tab gives W = 999 and keeps the
    // short texts; 1020 gives 1000 and switches to the long ones.
    e.longTexts = W > 999;
    return e;
}

void expectLayout (MainComponent& tab)
{
    // expectLayout is called for several sizes, so SCOPED_TRACE tags every failure with the size
    // being checked.
    const auto e = expectedLayout (tab.getWidth(), tab.getHeight());
    SCOPED_TRACE (juce::String (tab.getWidth()) + " x " + juce::String (tab.getHeight()));

    struct Case { const char* what; juce::Component& component; juce::Rectangle<int> expected; };
    const Case cases[] {
        { "chooser", tab.patchChooser, e.chooser }, { "store", tab.storeButton, e.store },
        { "restore", tab.restoreButton, e.restore }, { "rename", tab.renameButton, e.rename },
        { "send", tab.sendButton, e.send }, { "request", tab.requestButton, e.request },
        { "+", tab.plusButton, e.plus }, { "-", tab.minusButton, e.minus },
        { "++", tab.plusPlusButton, e.plusPlus }, { "--", tab.minusMinusButton, e.minusMinus },
        { "parameter name", tab.parameterName, e.parameterName }, { "value", tab.valueText, e.valueText },
        { "raw value", tab.rawValue, e.rawValue }, { "reset", tab.resetButton, e.reset },
        { "reset page", tab.resetPageButton, e.resetPage }, { "screenshot", *tab.screenshotView, e.screenshot },
        { "SC", tab.screenCaptureButton, e.screenCapture }, { "APC", tab.autoPageChangeButton, e.autoPageChange },
        { "logo", *tab.logoButton, e.logo },
        { "slider 1", tab.controllerSliders[0], e.sliders[0] }, { "slider 2", tab.controllerSliders[1], e.sliders[1] },
        { "slider 3", tab.controllerSliders[2], e.sliders[2] }, { "slider 4", tab.controllerSliders[3], e.sliders[3] },
        { "keyboard", tab.keyboard, e.keyboard },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.expected) << c.what;

    // The texts follow the same width threshold as ExpectedLayout::longTexts.
    EXPECT_EQ (tab.screenCaptureButton.getButtonText(), e.longTexts ? "Screen capture" : "SC");
    EXPECT_EQ (tab.autoPageChangeButton.getButtonText(), e.longTexts ? "Auto page change" : "APC");
}

/** The nibbles of a run-length coded picture, packed low nibble first into whole words. */
Bytes packNibbles (const Bytes& nibbles)
{
    // Eight nibbles fill one four-byte word, so the size rounds up to whole words: 5 nibbles give
    // 4 bytes, 9 give 8. Unused tail bytes stay zero.
    Bytes packed ((nibbles.size() + 7) / 8 * 4, 0);

    // Nibble j lands in byte j / 2, even j in the low half and odd j in the high half. Nibbles 7,
    // 9, A therefore give bytes 0x97 and 0x0A.
    for (size_t j = 0; j < nibbles.size(); ++j)
        packed[j / 2] |= (juce::uint8) (nibbles[j] << (j % 2 == 0 ? 0 : 4));

    return packed;
}

/** Runs of 16 zero bytes, then one of the rest, after the given nibbles that make `made` bytes. */
Bytes paddedToAPicture (Bytes nibbles, int made)
{
    // Starting from made = 2, the loop adds 255 runs and stops at 4082, since one more run would
    // pass 4096.
    for (; made + 16 <= 4096; made += 16)
        nibbles.insert (nibbles.end(), { 0x8, 0xF });

    // The last count nibble is one less than the bytes it makes, so the 14 bytes left after 4082
    // get nibble 13. An exact fit adds nothing.
    if (made < 4096)
        nibbles.insert (nibbles.end(), { 0x8, (juce::uint8) (4096 - made - 1) });

    return nibbles;
}

/** The colour the view's picture shows for a screen pixel (the middle of its square). */
juce::Colour shownPixel (const MainComponent& tab, int x, int y)
{
    // The image is 512 x 256 for a 128 x 64 screen, so each screen pixel is a 4 x 4 square. (x * 4
    // + 2, y * 4 + 1) lies inside the square of screen pixel (x, y).
    return tab.screenshotImage.getPixelAt (x * 4 + 2, y * 4 + 1);
}

// Turns a shown pixel back into its level by looking up its red channel in the table, and returns
// -1 when no level has that red. Only red is read, so it fits colours whose red carries the level,
// such as the default yellow on black.
int shownLevelOfYellow (const MainComponent& tab, int x, int y)
{
    // Level 1's 65 and level 8's 186 are the 0x41 and 0xBA of style 0 in the screenshot style test
    // below.
    const int brightness[16] { 0, 65, 93, 114, 131, 147, 161, 174, 186, 197, 208, 218, 228, 237, 246, 255 };
    const auto red = shownPixel (tab, x, y).getRed();

    for (int level = 0; level < 16; ++level)
        if (brightness[level] == red)
            return level;

    return -1;
}
} // namespace

//==============================================================================
TEST_F (EditTab, LaysOutItsWidgetsAt1024By768AndAtTheSmallestAndLargestWindows)
{
    auto& tab = open();

    // The hand-worked rectangles below repeat what expectedLayout derives for the 1004 x 748
    // panel.
    tab.setSize (1024, 768);
    expectLayout (tab);
    // The figures worked out by hand for this size.
    EXPECT_EQ (tab.patchChooser.getBounds(), juce::Rectangle<int> (264, 7, 180, 42));
    EXPECT_EQ (tab.screenshotView->getBounds(), juce::Rectangle<int> (609, 10, 301, 187));
    EXPECT_EQ (tab.controllerSliders[3].getBounds(), juce::Rectangle<int> (673, 617, 19, 74));
    EXPECT_EQ (tab.keyboard.getBounds(), juce::Rectangle<int> (697, 617, 297, 74));

    // The window is resized to the smallest and largest sizes, and the tab inside is laid out
    // again for each.
    for (const auto size : { HoldingWindowComponent::sizeForGuiChoice (1), HoldingWindowComponent::sizeForGuiChoice (7) })
    {
        window->setSize (size.getWidth(), size.getHeight());
        ASSERT_GT (tab.getWidth(), 0);
        // The tab is shorter than the window, so expectLayout works from the tab's own size, not
        // the window's.
        ASSERT_LT (tab.getHeight(), size.getHeight());
        expectLayout (tab);
    }

    // After the largest size the window is 1920 wide, well past the long-text threshold.
    EXPECT_EQ (window->getWidth(), 1920);
    EXPECT_EQ (tab.screenCaptureButton.getButtonText(), "Screen capture");

    // Checks the threshold from both sides: 1019 wide keeps the short text, 1020 switches to the
    // long one.
    for (const auto& [width, longTexts] : { std::pair { 1019, false }, std::pair { 1020, true } })
    {
        tab.setSize (width, 700);
        expectLayout (tab);
        EXPECT_EQ (tab.autoPageChangeButton.getButtonText() == "Auto page change", longTexts) << width;
    }
}

TEST_F (EditTab, WidgetsCarryTheirTextsTooltipsRepeatSpeedsAndFonts)
{
    auto& tab = open();

    struct Case { juce::Button& button; const char* text; const char* tooltip; };
    const Case cases[] {
        { tab.sendButton, "Send", "Send patch settings to Kelpo" },
        { tab.requestButton, "Request", "Get current patch settings\nfrom Kelpo and update controls" },
        { tab.storeButton, "store", "click to commit changes to the active patch" },
        { tab.restoreButton, "restore", "click to undo changes from the active preset" },
        { tab.renameButton, "rename", "Click to rename the current patch" },
        { tab.resetPageButton, "reset page", "Set all values for this page to defaults" },
        { tab.resetButton, "reset", "Set the active parameter to the default value" },
        { tab.plusButton, "+", "" }, { tab.minusButton, "-", "" }, { tab.plusPlusButton, "++", "" }, { tab.minusMinusButton, "--", "" },
    };

    // A failed tooltip check is tagged with the button's text so the case can be found.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip) << c.text;
    }

    EXPECT_EQ (tab.screenCaptureButton.getTooltip(),
               "Continually request\nlive screenshots from Kelpo.\nCheck Kelpo setup for sysex in and out enabled.");
    EXPECT_EQ (tab.autoPageChangeButton.getTooltip(),
               "Send NRPN message so display matches control changes.\nMake sure the Kelpo setting 'EXT. PAGE CHANGE' is ON.");
    EXPECT_EQ (tab.valueText.getTooltip(), "Enter new value then press RETURN");

    // The two settings toggles and rename keep a toggle state on click; Send stays a plain button.
    for (auto* toggle : { &tab.screenCaptureButton, &tab.autoPageChangeButton, &tab.renameButton })
        EXPECT_TRUE (toggle->getClickingTogglesState());

    EXPECT_FALSE (tab.sendButton.getClickingTogglesState());

    EXPECT_EQ (tab.valueText.getFont().getHeight(), 24.0f);
    EXPECT_EQ (tab.rawValue.getFont().getHeight(), 12.0f);
    EXPECT_EQ (tab.valueText.getJustificationType(), juce::Justification (juce::Justification::right));
    EXPECT_EQ (tab.parameterName.getJustificationType(), juce::Justification (juce::Justification::right));
    // The chooser draws with the window's own look-and-feel object, compared by address.
    EXPECT_EQ (&tab.patchChooser.getLookAndFeel(), &window->getLook());

    const char* const sliderTips[4] { "modulation wheel (controller #1)", "breath (controller #2)", "(controller #3)", "foot (controller #4)" };

    // Every controller slider starts at 63 on a 0 to 127 whole-number range, shown as a vertical
    // bar with its value box below.
    for (int n = 0; n < 4; ++n)
    {
        auto& slider = tab.controllerSliders[n];
        EXPECT_EQ (slider.getValue(), 63.0);
        EXPECT_EQ (slider.getMinimum(), 0.0);
        EXPECT_EQ (slider.getMaximum(), 127.0);
        EXPECT_EQ (slider.getInterval(), 1.0);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBarVertical);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (slider.getTooltip(), sliderTips[n]);
    }

    EXPECT_EQ (tab.keyboard.getName(), "MIDI Keyboard");
    EXPECT_EQ (tab.logoButton->getName(), "kelpoLogo");
    EXPECT_EQ (tab.screenshotView->getName(), "kelpoScreenshot");
    // The image is 512 x 256 and fully transparent until a first picture is rendered.
    EXPECT_EQ (tab.screenshotImage.getWidth(), 512);
    EXPECT_EQ (tab.screenshotImage.getHeight(), 256);
    EXPECT_EQ (tab.screenshotImage.getPixelAt (100, 100), juce::Colour (0x00000000));   // transparent at first
}

TEST_F (EditTab, TheChooserListsTheFiftyPresetsNumberedAndStarredWhenModified)
{
    auto& tab = open();
    // Fifty items with ID = index + 1 and text "[NN] " plus the name, NN being the two-digit
    // 1-based number. The first preset is selected after open.
    ASSERT_EQ (tab.patchChooser.getNumItems(), 50);
    EXPECT_EQ (tab.patchChooser.getItemText (6), "[07] " + state().getPresetName (6));
    EXPECT_EQ (tab.patchChooser.getItemText (49), "[50] " + state().getPresetName (49));
    EXPECT_EQ (tab.patchChooser.getItemId (6), 7);
    EXPECT_EQ (tab.patchChooser.getSelectedId(), 1);

    // A working copy that differs from its stored copy gets a leading "*" once the list is
    // rebuilt; other presets keep plain text.
    edit (11, 900, 0x5A);
    window->updatePatchList();
    EXPECT_EQ (tab.patchChooser.getItemText (11), "*[12] " + state().getPresetName (11));
    EXPECT_EQ (tab.patchChooser.getItemText (2), "[03] " + state().getPresetName (2));

    // Back as it was stored: the star goes.
    edit (11, 900, stored (11)[900]);
    window->updatePatchList();
    EXPECT_EQ (tab.patchChooser.getItemText (11), "[12] " + state().getPresetName (11));

    // A preset renamed by the host shows its new name.
    state().changePresetName (3, "Host name");
    window->updatePatchList();
    EXPECT_EQ (tab.patchChooser.getItemText (3), "[04] Host name       ");
}

TEST_F (EditTab, TheLinksTimerRefreshesTheListWhenAPresetChanges)
{
    auto& tab = open();
    // XOR with 0x11 makes the byte differ from its stored value, whatever that value was.
    edit (0, 1000, (juce::uint8) (stored (0)[1000] ^ 0x11));
    // The edit alone does not rebuild the list; the refreshPanel job run by the MIDI thread leads
    // the timer to rebuild it.
    link().postJob (MidiJob::refreshPanel, nullptr, 0);   // as an edit from the synthesizer asks for

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return tab.patchChooser.getItemText (0).startsWith ("*[01] "); }));
    // The rebuilt list keeps the selection, so the chooser shows the starred first item.
    EXPECT_EQ (tab.patchChooser.getText(), tab.patchChooser.getItemText (0));
}

//==============================================================================
TEST_F (EditTab, KeysAndControllerSlidersQueueTheirChannelMessagesForTheLink)
{
    auto& tab = open();
    link().stopMidiThread();   // the FIFO is read here, not by the MIDI thread

    juce::uint8 bytes[1024];
    EXPECT_EQ (link().editorMessageFifo.read (bytes, 3), 0);   // nothing is sent at start

    struct Case { const char* what; std::function<void()> gesture; Bytes expected; };
    // Every message goes out with status nibble 1 (channel 2) whatever channel the keyboard state
    // used, and notes always carry velocity 64. Slider n sends controller n + 1, and a value
    // between steps, 40.4, arrives as 40.
    const Case cases[] {
        { "a key: channel 2, velocity 64 whatever the keyboard's", [&] { tab.keyboardState.noteOn (1, 60, 0.2f); }, { 0x91, 60, 64 } },
        { "its release", [&] { tab.keyboardState.noteOff (1, 60, 1.0f); }, { 0x81, 60, 64 } },
        { "another channel and a loud key", [&] { tab.keyboardState.noteOn (5, 72, 1.0f); }, { 0x91, 72, 64 } },
        { "slider 3 to 100", [&] { tab.controllerSliders[2].setValue (100.0, juce::sendNotificationSync); }, { 0xB1, 3, 100 } },
        { "slider 1 to 0", [&] { tab.controllerSliders[0].setValue (0.0, juce::sendNotificationSync); }, { 0xB1, 1, 0 } },
        { "slider 4 to the top", [&] { tab.controllerSliders[3].setValue (127.0, juce::sendNotificationSync); }, { 0xB1, 4, 127 } },
        { "slider 2, a value between steps", [&] { tab.controllerSliders[1].setValue (40.4, juce::sendNotificationSync); }, { 0xB1, 2, 40 } },
    };

    for (const auto& c : cases)
    {
        c.gesture();
        // Each case reads up to three bytes; a gesture that queued more would shift the bytes seen
        // by the next case.
        const auto n = link().editorMessageFifo.read (bytes, 3);
        EXPECT_EQ (Bytes (bytes, bytes + n), c.expected) << c.what;
    }
}

//==============================================================================
TEST_F (EditTab, SendAndTheChooserMakeThePresetCurrentAndSendIt)
{
    auto& tab = open();
    // Choosing with notification makes preset 4 current and sends it, which the host hears as a
    // program change.
    auto before = sent.programChanges.load();
    choose (tab, 4);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return sent.programChanges.load() > before; }));

    before = sent.programChanges.load();
    // Selecting without notification only moves the chooser. Send then makes its item (ID 9,
    // preset 8) current and sends it.
    tab.patchChooser.setSelectedId (9, juce::dontSendNotification);
    click (tab.sendButton, [&] { return state().getCurrentIndex() == 8; });
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return sent.programChanges.load() > before; }));
}

TEST_F (EditTab, StoreKeepsTheEditsAndRestoreUndoesThem)
{
    auto& tab = open();
    choose (tab, 3);
    const auto before = stored (3);

    // XOR with 0x7F makes the byte differ from its stored value, whatever that value was.
    edit (3, 1200, (juce::uint8) (before[1200] ^ 0x7F));
    const auto edited = working (3);
    window->updatePatchList();
    ASSERT_TRUE (tab.patchChooser.getItemText (3).startsWith ("*"));

    // Store copies the working copy over the stored one: both end equal and the star disappears.
    click (tab.storeButton, [&] { return stored (3) == edited; });
    EXPECT_EQ (working (3), edited);
    EXPECT_EQ (tab.patchChooser.getItemText (3), "[04] " + state().getPresetName (3));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! state().currentModified.load(); }));   // the edit buffer was refreshed

    // A second edit, then restore copies the stored copy back over the working copy and drops that
    // edit.
    edit (3, 1300, (juce::uint8) (edited[1300] ^ 0x01));
    const auto sends = sent.programChanges.load();
    click (tab.restoreButton, [&] { return working (3) == edited; });
    EXPECT_EQ (stored (3), edited);
    EXPECT_FALSE (tab.patchChooser.getItemText (3).startsWith ("*"));

    // Restore also sends the preset, as Send does.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return sent.programChanges.load() > sends; }));
    // The edit buffer also comes to hold the restored preset; it is compared under the preset
    // lock.
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        const juce::ScopedLock l (state().getPresetLock());
        return std::memcmp (state().getEditBuffer(), edited.data(), 4096) == 0;
    }));
}

TEST_F (EditTab, ARestoreOfTheCurrentPresetReachesTheHostParametersThoughItsSendIsRefused)
{
    auto& tab = open();
    int numChecked = 0;
    // Lists the host parameters whose values disagree with the given record; an empty list means
    // all agree. numChecked is passed along to the helper.
    const auto disagreeing = [&] (const Bytes& patch) { return test::hostParametersDisagreeingWith (processor, patch.data(), numChecked); };

    // The host hears of the program once its parameters have followed it.
    struct ProgramHeard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            heard += details.programChanged ? 1 : 0;
        }
        std::atomic<int> heard { 0 };
    } listener;

    processor.addListener (&listener);
    // Waits until the host has heard the program change and its parameters match preset 0's stored
    // copy, so the later check starts from full agreement.
    link().selectProgram (0);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return listener.heard.load() > 0 && disagreeing (stored (0)).isEmpty(); }));
    processor.removeListener (&listener);

    // An edit from the panel moves its host parameter along with the working copy.
    occupyTheSlot();
    // The slot is occupied, so sends are refused, yet the edit of this NRPN's parameter still
    // changes the working copy below.
    auto* parameter = processor.findParameterForNRPN (2, 1);
    ASSERT_NE (parameter, nullptr);
    // The new value is whichever of 1234 and 2345 the parameter does not hold, so the edit always
    // changes something. 8192 is added, then the sum is split into two 7-bit bytes: 8192 + 1234 =
    // 9426 becomes 73 and 82.
    const auto wire = 8192 + (parameter->get() == 1234 ? 2345 : 1234);
    const juce::uint8 nrpn[4] { 2, 1, (juce::uint8) (wire / 128), (juce::uint8) (wire % 128) };
    link().sendParameterChange (MidiJob::queueEditorNrpn, nrpn);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return working (0) != stored (0); }));
    // The working copy now differs from the stored one, and so do the host parameters.
    ASSERT_FALSE (disagreeing (stored (0)).isEmpty());

    // The restore's send of the preset is refused: the host parameters follow all the same.
    link().statusLines.write (synthOutput, "before");
    tab.restoreButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outputStatus() == MainComponent::busyText; }));
    // Although the send is refused, the working copy is already back to the stored one by the time
    // the refusal shows.
    ASSERT_EQ (working (0), stored (0));
    // This wait's result is not checked; the expectation after it lists the disagreeing parameters
    // by name if they never come to agree.
    test::pumpMessagesUntil ([&] { return disagreeing (stored (0)).isEmpty(); });
    EXPECT_TRUE (disagreeing (stored (0)).isEmpty()) << disagreeing (stored (0)).joinIntoString ("\n");
}

TEST_F (EditTab, ARefusedSelectionPutsTheChooserBackSoThatStoreKeepsTheCurrentPresetsEdits)
{
    auto& tab = open();
    occupyTheSlot();
    const auto other = stored (5);

    // Choosing preset 5 is refused: the status shows busy, the chooser returns to ID 1 and preset
    // 0 stays current.
    tab.patchChooser.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (outputStatus(), MainComponent::busyText);
    EXPECT_EQ (tab.patchChooser.getSelectedId(), 1);
    EXPECT_EQ (state().getCurrentIndex(), 0);

    // A Store after that refusal therefore writes preset 0's edits into preset 0 and leaves preset
    // 5's stored copy untouched.
    edit (0, 2000, (juce::uint8) (stored (0)[2000] ^ 0x22));
    const auto edited = working (0);
    click (tab.storeButton, [&] { return stored (0) == edited; });
    EXPECT_EQ (stored (5), other);
}

TEST_F (EditTab, RefusedSendRequestResetPageAndRestoreAreReported)
{
    auto& tab = open();
    occupyTheSlot();

    struct Case { const char* what; std::function<void()> action; };
    const Case cases[] {
        { "reset page", [&] { tab.resetPage ({ 3, 1, 64, 0 }); } },
        { "Request", [&] { tab.requestButton.triggerClick(); } },
        { "restore", [&] { tab.restoreButton.triggerClick(); } },
        { "Send", [&] { tab.sendButton.triggerClick(); } },
    };

    for (const auto& c : cases)
    {
        // Resetting the status before each case makes sure the busy text comes from this action.
        // The chooser is moved to ID 8 without notification so the final check can see restore and
        // Send putting it back.
        link().statusLines.write (synthOutput, "before");
        tab.patchChooser.setSelectedId (8, juce::dontSendNotification);
        c.action();
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return outputStatus() == MainComponent::busyText; })) << c.what;
    }

    // The refused restore and Send put the chooser back on the current preset.
    EXPECT_EQ (tab.patchChooser.getSelectedId(), 1);
    // The current preset never moved during the refused actions.
    EXPECT_EQ (state().getCurrentIndex(), 0);
}

//==============================================================================
TEST_F (EditTab, RenameRenamesTheCurrentPresetAndEndsTheRename)
{
    auto& tab = open();
    rename (tab, "First Name");
    // Ending the rename turns the toggle off and makes the chooser read-only again. renameBuffer
    // keeps the 16 bytes typed: the text, a terminating zero, then blanks.
    EXPECT_FALSE (tab.isRenaming());
    EXPECT_FALSE (tab.renameButton.getToggleState());
    EXPECT_FALSE (tab.patchChooser.isTextEditable());
    EXPECT_EQ (std::memcmp (tab.renameBuffer, "First Name\0     ", 16), 0);

    // The name is padded with blanks to 16 characters and written into both the stored and the
    // working copy; the list shows it after the number.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getPresetName (0) == "First Name      "; }));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return tab.patchChooser.getItemText (0) == "[01] First Name      "; }));
    EXPECT_EQ (Records::getPatchName (stored (0).data()), "First Name      ");
    EXPECT_EQ (Records::getPatchName (working (0).data()), "First Name      ");
}

TEST_F (EditTab, RenamingASecondPresetToTheSameTextRenamesItToo)
{
    auto& tab = open();
    rename (tab, "Same");
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return state().getPresetName (0) == "Same            "; }));

    // The text equals the last rename, but preset 3 has another name, so it is renamed as well.
    choose (tab, 3);
    rename (tab, "Same");
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getPresetName (3) == "Same            "; }));
}

TEST_F (EditTab, ARenameToThePresentNamePostsNothingAndARefusedOneIsReportedAndCanBeRepeated)
{
    auto& tab = open();
    occupyTheSlot();

    link().statusLines.write (synthOutput, "before");
    // Renaming to the present name, trailing blanks trimmed, posts nothing: the status stays
    // "before" although any post would be refused and reported.
    rename (tab, state().getPresetName (0).trimEnd());   // the name as it is, blanks or not
    EXPECT_EQ (outputStatus(), "before");

    // A different name is refused and reported; the rename still ends and the chooser falls back
    // to the name kept.
    rename (tab, "Refused");
    EXPECT_EQ (outputStatus(), MainComponent::busyText);
    EXPECT_FALSE (tab.isRenaming());
    EXPECT_EQ (tab.patchChooser.getText(), tab.patchChooser.getItemText (0));   // the list shows the name kept

    // Once the slot is free the same text is posted again and accepted, so a refused name is not
    // treated as already applied.
    freeTheSlot();
    rename (tab, "Refused");
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getPresetName (0) == "Refused         "; }));
}

TEST_F (EditTab, ChoosingInTheChooserWhileRenamingSendsNothing)
{
    auto& tab = open();
    tab.renameButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (tab.patchChooser.isTextEditable());

    occupyTheSlot();   // a send would now be refused and reported
    link().statusLines.write (synthOutput, "before");
    // With rename on, choosing in the chooser sends nothing and does not end the rename.
    tab.patchChooser.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (outputStatus(), "before");
    EXPECT_TRUE (tab.isRenaming());
}

//==============================================================================
TEST_F (EditTab, TogglesFollowAndWriteTheirSettings)
{
    // The setting is written before the window opens, so the toggle must pick it up when the tab
    // is built.
    state().setBoolSetting (liveScreenshot, true);
    auto& tab = open();
    EXPECT_TRUE (tab.screenCaptureButton.getToggleState());
    EXPECT_FALSE (tab.autoPageChangeButton.getToggleState());

    // One click writes both the stored setting and the link's atomic flag.
    click (tab.autoPageChangeButton, [&] { return state().getBoolSetting (autoPageChange); });
    EXPECT_TRUE (link().autoPageChange.load());
    click (tab.screenCaptureButton, [&] { return ! state().getBoolSetting (liveScreenshot); });
    EXPECT_FALSE (link().liveScreenshot.load());

    // The host restores settings: the toggles take them without writing them back.
    state().setBoolSetting (liveScreenshot, true);
    state().setBoolSetting (autoPageChange, false);
    // applySettings pushes the restored values into the toggles.
    window->applySettings();
    EXPECT_TRUE (tab.screenCaptureButton.getToggleState());
    EXPECT_FALSE (tab.autoPageChangeButton.getToggleState());
}

TEST_F (EditTab, PaintsSectionLinesAndCaptionBoxesInThePanelBackground)
{
    auto& tab = open();
    tab.setSize (1024, 768);
    // Sets the panel background and screenshot style 0; the tab reports the background it was
    // given.
    window->applyColours (juce::Colour (0xFF3366AAu), 0);
    EXPECT_EQ (tab.getPanelBackground(), juce::Colour (0xFF3366AAu));

    // The tab holds 12 panel graphics, each drawn into the snapshot taken next.
    ASSERT_EQ (tab.graphics.size(), 12);
    const auto image = tab.createComponentSnapshot (tab.getLocalBounds(), false);

    // On section line 2, between two caption boxes: black. (x 1000 units = 100 px, y 3158.57 = 236.3 px.)
    EXPECT_EQ (image.getPixelAt (100, 236).getARGB(), 0xFF000000u);

    // The middle of caption box 1, above its drawing's text: the panel background.
    const auto box = tab.graphics[0]->boxFor (1004.0f / 10000.0f, 748.0f / 10000.0f);
    // The +1 keeps the sample just inside the box rather than on its edge.
    EXPECT_EQ (image.getPixelAt ((int) box.getX() + 1, (int) box.getY() + 1).getARGB(), 0xFF3366AAu);

    // The first graphic parsed its drawing instead of falling back.
    EXPECT_FALSE (tab.graphics[0]->isFallback());
}

TEST_F (EditTab, TheLogoAndEveryCaptionShowTheirDrawings)
{
    auto& tab = open();

    // The logo's image is a drawing, not the text fallback.
    EXPECT_EQ (dynamic_cast<juce::DrawableText*> (tab.logoButton->getNormalImage()), nullptr);

    for (auto* graphic : tab.graphics)
        EXPECT_FALSE (graphic->isFallback());
}

TEST (EditTabCaption, ADrawingThatCannotBeParsedShowsImageNotFound)
{
    // A plain TEST with no fixture, so it starts the JUCE GUI itself for the drawables it builds.
    juce::ScopedJuceInitialiser_GUI gui;
    const char notSvg[] = "<svg this is not";

    // Both unparsable data and a null pointer with size zero must give the text fallback.
    for (auto* data : { static_cast<const void*> (notSvg), static_cast<const void*> (nullptr) })
    {
        PanelGraphic graphic (data, data == nullptr ? 0 : (int) sizeof (notSvg), 3320.0f, 1428.5714f);
        EXPECT_TRUE (graphic.isFallback());
        auto* caption = dynamic_cast<const juce::DrawableText*> (&graphic.getDrawable());
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getText(), "Image not found!");
    }
}

//==============================================================================
TEST_F (EditTab, AScreenshotPaintsFourByFourSquaresInTheColoursOfEachStyle)
{
    auto& tab = open();

    // Pixel (0, 0) at level 1, (1, 0) at 15, (2, 0) at 8, row 1 starts at level 4.
    Bytes picture (4096, 0x00);
    // Byte 0's low nibble is screen pixel 0 and its high nibble pixel 1; byte 1 gives pixel 2
    // level 8 and pixel 3 level 0.
    picture[0] = 0xF1;
    picture[1] = 0x08;
    // Byte 64 starts row 1, since each 128-pixel row takes 64 bytes.
    picture[64] = 0x04;

    struct Case { int style; juce::uint32 background, level15, level1, level8; };
    // Per style: background, then levels 15, 1 and 8. Style 5 has a non-black background, and
    // style 6 takes its background from the window's own table.
    const Case cases[] {
        { 0, 0xFF000000, 0xFFFFFF00, 0xFF414100, 0xFFBABA00 },
        { 1, 0xFF000000, 0xFFFF0000, 0xFF410000, 0xFFBA0000 },
        { 2, 0xFF000000, 0xFF008000, 0xFF002000, 0xFF005D00 },
        { 3, 0xFF000000, 0xFF0000FF, 0xFF000041, 0xFF0000BA },
        { 4, 0xFF000000, 0xFFFFFFFF, 0xFF414141, 0xFFBABABA },
        { 5, 0xFF8080FF, 0xFF0000FF, 0xFF000041, 0xFF0000BA },
        { 6, HoldingWindowComponent::screenshotColoursForStyle (6).second.getARGB(), 0xFF585B4F, 0xFF161714, 0xFF404239 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        // Only the style changes, while the background stays the window's own; the same picture is
        // rendered again each time.
        window->applyColours (window->getBackgroundColour(), c.style);
        tab.renderScreenshot (picture.data(), (int) picture.size());

        EXPECT_EQ (shownPixel (tab, 1, 0).getARGB(), c.level15);
        EXPECT_EQ (shownPixel (tab, 0, 0).getARGB(), c.level1);
        EXPECT_EQ (shownPixel (tab, 2, 0).getARGB(), c.level8);
        // Level 0 pixels, here and at the far corner, show the style's background.
        EXPECT_EQ (shownPixel (tab, 3, 0).getARGB(), c.background);
        EXPECT_EQ (shownPixel (tab, 127, 63).getARGB(), c.background);

        // Every image pixel of a square, corners included.
        for (const auto& [ix, iy] : { std::pair { 4, 0 }, std::pair { 7, 0 }, std::pair { 4, 3 }, std::pair { 7, 3 } })
            EXPECT_EQ (tab.screenshotImage.getPixelAt (ix, iy).getARGB(), c.level15);

        EXPECT_EQ (tab.screenshotImage.getPixelAt (8, 0).getARGB(), c.level8);
    }
}

TEST_F (EditTab, AShortScreenshotLeavesThePictureAsItWas)
{
    auto& tab = open();
    // Every byte 0xFF puts every pixel at level 15, which is yellow in the default style.
    Bytes picture (4096, 0xFF);
    tab.renderScreenshot (picture.data(), 4096);
    ASSERT_EQ (shownPixel (tab, 64, 32).getARGB(), 0xFFFFFF00u);

    Bytes dark (4096, 0x00);
    // A picture one byte short and a null pointer are both ignored, so the earlier yellow stays.
    tab.renderScreenshot (dark.data(), 4095);
    tab.renderScreenshot (nullptr, 4096);
    EXPECT_EQ (shownPixel (tab, 64, 32).getARGB(), 0xFFFFFF00u);
}

// A literal code without its repeat bit (7) has the repeated literal's layout: code, an
// unused count, the high and the low nibble; it is written once and the next code follows.
TEST_F (EditTab, ARunLengthCodedScreenshotWithAnUnrepeatedLiteralShowsAsDecoded)
{
    auto& tab = open();

    // 0xA5 once (count nibble 9 unused), then 0xFF once (code 1), then zeros.
    const auto payload = packNibbles (paddedToAPicture ({ 0x7, 0x9, 0xA, 0x5, 0x1 }, 2));
    // Prefilled with 0x33, so any byte the decoder left unwritten would show as level 3 and fail
    // the zero checks.
    Bytes bitmap (4096, 0x33);
    ASSERT_EQ (ReplyDecoder::decodeScreenshot (payload.data(), (int) payload.size(), bitmap.data()), 4096);
    tab.renderScreenshot (bitmap.data(), 4096);

    // Byte 0 decodes to 0xA5: low nibble 5 for pixel 0, high nibble A (10) for pixel 1. Byte 1 is
    // 0xFF, giving 15 twice, and zeros follow.
    EXPECT_EQ (shownLevelOfYellow (tab, 0, 0), 5);
    EXPECT_EQ (shownLevelOfYellow (tab, 1, 0), 10);
    EXPECT_EQ (shownLevelOfYellow (tab, 2, 0), 15);
    EXPECT_EQ (shownLevelOfYellow (tab, 3, 0), 15);
    EXPECT_EQ (shownLevelOfYellow (tab, 4, 0), 0);
    EXPECT_EQ (shownLevelOfYellow (tab, 127, 63), 0);
}

//==============================================================================
TEST_F (EditTab, AHostProgramChangeSelectsThroughTheChooserWhateverJobIsPending)
{
    auto& tab = open();
    occupyTheSlot();

    // The host calls from its own thread; getCurrentProgram reports the choice at once, before the
    // message thread applies it.
    std::thread host ([&] { processor.setCurrentProgram (7); });
    host.join();
    EXPECT_EQ (processor.getCurrentProgram(), 7);   // the host sees its choice at once

    // The tab then selects the preset through the chooser (ID 8) while the pending job is left in
    // its slot.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == 7; }));
    EXPECT_EQ (tab.patchChooser.getSelectedId(), 8);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_TRUE (link().isJobPending());   // the waiting job is left as it was

    // The program that is already chosen is made current again, as without an editor.
    state().selectCurrentPreset (2);
    // The processor already reports 7 while the state's current preset is 2; asking for 7 again
    // still makes it current.
    processor.setCurrentProgram (7);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == 7; }));
}

TEST_F (EditTab, AHostProgramChangeEndsARenameWithoutPostingIt)
{
    auto& tab = open();
    const auto name = state().getPresetName (0);
    tab.renameButton.setToggleState (true, juce::sendNotificationSync);
    type (tab, "Not for preset 4");

    // The host's change ends the rename without posting it: preset 0 keeps its name and preset 4
    // does not get the typed text.
    processor.setCurrentProgram (4);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == 4; }));
    EXPECT_FALSE (tab.isRenaming());
    EXPECT_FALSE (tab.renameButton.getToggleState());
    EXPECT_FALSE (tab.patchChooser.isTextEditable());
    EXPECT_EQ (tab.patchChooser.getSelectedId(), 5);
    EXPECT_EQ (state().getPresetName (0), name);
    EXPECT_NE (state().getPresetName (4), "Not for preset 4");
}

TEST_F (EditTab, AHostProgramChangeNeitherAllocatesNorLocksWithTheEditorOpen)
{
    open();
    std::size_t allocations = 0, locks = 0;

    {
        // Counts only inside this scope, which holds just the 100 program changes.
        test::AllocationCounter counter;

        // i % 50 cycles through all fifty presets twice and ends on 49.
        for (int i = 0; i < 100; ++i)
            processor.setCurrentProgram (i % 50);

        allocations = counter.getAllocations();
        locks = counter.getLocks();
    }

    EXPECT_EQ (allocations, 0u);

    // Locks are asserted only where the counter can see every lock.
    if (test::AllocationCounter::seesEverything())
        EXPECT_EQ (locks, 0u);

    EXPECT_EQ (processor.getCurrentProgram(), 49);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == 49; }));
    EXPECT_EQ (window->getEditTab()->patchChooser.getSelectedId(), 50);
}

TEST_F (EditTab, AProgramAskedForJustBeforeTheEditorClosesIsStillMadeCurrent)
{
    open();
    processor.setCurrentProgram (9);
    window.reset();   // before the timer could hand it to the tab

    // The request survives the window's destruction and is still applied.
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state().getCurrentIndex() == 9; }));
}

// The host changes programs from its own thread while the editor opens and closes.
TEST (EditTabHostProgram, ChangesWhileTheEditorOpensAndClosesEndOnTheLastOne)
{
    KelpoEditPluginAudioProcessor processor;
    std::atomic<bool> hostDone { false };
    constexpr int lastProgram = 33;

    std::thread host ([&]
    {
        // 2000 changes cycling over the presets, then a final one to 33.
        for (int i = 0; i < 2000; ++i)
            processor.setCurrentProgram (i % 50);

        processor.setCurrentProgram (lastProgram);
        hostDone = true;
    });

    // Runs at least 20 rounds and keeps going until the host thread has finished, each round
    // opening a window, pumping briefly and closing it, so opens and closes overlap the host's
    // changes.
    for (int round = 0; round < 20 || ! hostDone.load(); ++round)
    {
        auto window = test::openEditorWindow (processor);
        // The condition is never met, so this just pumps until the limit given by 5.
        test::pumpMessagesUntil ([&] { return false; }, 5);
        window.reset();
    }

    host.join();
    // Settled once preset 33 is current and no program request remains outstanding.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.pluginState.getCurrentIndex() == lastProgram
                                                       && processor.midiProcessor->getRequestedProgram() == HostRequests::noProgram; }));
    EXPECT_EQ (processor.getCurrentProgram(), lastProgram);
    // No fixture here, so the shared screenshot colours are restored by hand.
    resetScreenshotColours();
}

//==============================================================================
/** The Edit tab of a window on the simulated synthesizer. */
struct EditTabOnTheSynthesizer : test::SimulatorLinkTest
{
    EditTabOnTheSynthesizer()
    {
        // Opened at construction, so each test starts with the window showing.
        window = test::openEditorWindow (rig.getProcessor());
    }

    ~EditTabOnTheSynthesizer() override
    {
        window.reset();
        resetScreenshotColours();
    }

    MainComponent& tab() { return *window->getEditTab(); }

    /** A picture whose pixel (x, y) is at level (x + y) % 16. */
    static Bytes gradient (int shift)
    {
        // 64 rows of 64 bytes, two pixels per byte, low nibble first. The shift moves the
        // gradient, so gradient (0) and gradient (5) differ at every pixel.
        Bytes picture (4096);

        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; x += 2)
                picture[(size_t) (y * 64 + x / 2)] = (juce::uint8) (((x + y + shift) % 16) | (((x + 1 + y + shift) % 16) << 4));

        return picture;
    }

    bool shows (const Bytes& picture)
    {
        // Samples every 7th row and 5th column, enough to tell two gradients apart, comparing
        // against ScreenshotPicture's own reading of the picture.
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 128; x += 5)
                if (shownLevelOfYellow (tab(), x, y) != ScreenshotPicture::levelAt (picture.data(), x, y))
                    return false;

        return true;
    }

    std::unique_ptr<HoldingWindowComponent> window;
};

TEST_F (EditTabOnTheSynthesizer, LiveScreenshotsReachTheViewCompressedAndUncompressed)
{
    // Tab index 0 is the Edit tab, the one whose view receives screenshots.
    ASSERT_EQ (window->getTabs().getCurrentTabIndex(), 0);
    const auto first = gradient (0);
    sim.setScreen (first);
    // Turning the setting on starts live screenshots; the view must then show the simulator's
    // screen after at least one request of kind 0x10.
    state().setBoolSetting (liveScreenshot, true);

    EXPECT_TRUE (pumpTimer ([&] { return shows (first); }));
    EXPECT_GE (sim.getRequestCount (0x10), 1);

    // The next one is asked for as soon as one has been decoded.
    const auto second = gradient (5);
    // The second picture is sent uncompressed, covering the other decoding path.
    sim.setScreenshotRaw (true);
    sim.setScreen (second);
    EXPECT_TRUE (pumpTimer ([&] { return shows (second); }));
    EXPECT_TRUE (view.getCalls().empty());   // the window took the fake view's place
}

TEST_F (EditTabOnTheSynthesizer, KeysAndControllerSlidersReachTheSynthesizerOnChannelTwo)
{
    // Velocity 0.9 is given, yet 64 arrives; slider index 1 sends controller 2, and both go out on
    // channel 2.
    tab().keyboardState.noteOn (1, 64, 0.9f);
    tab().controllerSliders[1].setValue (99.0, juce::sendNotificationSync);
    ASSERT_TRUE (sim.waitForChannelMessages (2, test::simulatorDeadlineMs));

    const auto messages = sim.getChannelMessages();
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getChannel(), 2);
    EXPECT_EQ (messages[0].getNoteNumber(), 64);
    EXPECT_EQ (messages[0].getVelocity(), 64);

    EXPECT_TRUE (messages[1].isController());
    EXPECT_EQ (messages[1].getChannel(), 2);
    EXPECT_EQ (messages[1].getControllerNumber(), 2);
    EXPECT_EQ (messages[1].getControllerValue(), 99);
}

TEST_F (EditTabOnTheSynthesizer, ACompressedScreenshotOfTheWrongSizeIsNotDrawn)
{
    const auto first = gradient (3);
    sim.setScreen (first);
    state().setBoolSetting (liveScreenshot, true);
    // Once the first picture is shown, live screenshots are switched off so no new one replaces
    // it.
    ASSERT_TRUE (pumpTimer ([&] { return shows (first); }));
    state().setBoolSetting (liveScreenshot, false);

    // The screenshots asked for meanwhile are taken, so that the timer is ready for one more.
    for (int i = 0; i < 2; ++i)
    {
        waitForAWholePass();
        ASSERT_TRUE (handedOver());
    }

    // 255 runs of 16 and one of 15: a byte short of a picture.
    Bytes nibbles;
    // 255 runs of 16 make 4080 bytes, and nibble E adds 15 more, for 4095 in all.
    for (int i = 0; i < 255; ++i)
        nibbles.insert (nibbles.end(), { 0x8, 0xF });
    nibbles.insert (nibbles.end(), { 0x8, 0xE });

    // Framed as reply 0x2B with a CRC and injected on the simulator's input port, as if sent by
    // the synthesizer.
    for (const auto& packet : test::frameReply (0x2B, test::withCrc (packNibbles (nibbles))))
        rig.ports.inject (sim.getInputPortId(), packet.data(), (int) packet.size());

    // The status line reports the decoded byte count, and the view keeps showing the first
    // picture.
    EXPECT_TRUE (test::LinkTestRig::waitFor ([&] { return status (synthInput) == "bitmap  - incorrect num of byes decoded: 4095"; },
                                             test::simulatorDeadlineMs));
    EXPECT_TRUE (handedOver());
    EXPECT_TRUE (shows (first));
}

TEST_F (EditTabOnTheSynthesizer, AnUnrepeatedLiteralFromTheSynthesizerShowsAsDecoded)
{
    // The same payload as the offline decoding test, this time arriving through the link.
    const auto payload = packNibbles (paddedToAPicture ({ 0x7, 0x9, 0xA, 0x5, 0x1 }, 2));

    for (const auto& packet : test::frameReply (0x2B, test::withCrc (payload)))
        rig.ports.inject (sim.getInputPortId(), packet.data(), (int) packet.size());

    EXPECT_TRUE (pumpTimer ([&] { return shownLevelOfYellow (tab(), 0, 0) == 5; }));
    EXPECT_EQ (shownLevelOfYellow (tab(), 1, 0), 10);
    EXPECT_EQ (shownLevelOfYellow (tab(), 2, 0), 15);
    EXPECT_EQ (shownLevelOfYellow (tab(), 3, 0), 15);
    EXPECT_EQ (shownLevelOfYellow (tab(), 4, 0), 0);
    // A well-formed picture is reported as received on the synthesizer-input status line.
    EXPECT_EQ (status (synthInput), "Received screenshot");
}
} // namespace kelpo
