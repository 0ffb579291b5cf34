/*
 * Tests the librarian tab's own behaviour. It covers the fresh state; each component's text,
 * tooltip and look; what each mode and bank state shows; slot selection and renaming with
 * checksums; copying to and from the presets; clearing; factory banks; keeping the destination;
 * and replies delivered straight to the window. The end of the file checks that the host's editor
 * carries the tab and how the selected row is painted. Helpers turn combo box items into "text#id"
 * strings so whole item lists compare in one step.
 */
#include "librarian/LibrarianTestSupport.h"

#include "core/Crc32.h"
#include "core/FactoryBanks.h"
#include "editor/SharedColours.h"
#include "link/SysExCommand.h"

namespace kelpo
{
namespace
{
using namespace test;

// Each item becomes "text#id", so order, text and ids are checked together.
juce::StringArray itemsOf (juce::ComboBox& chooser)
{
    juce::StringArray items;

    for (int i = 0; i < chooser.getNumItems(); ++i)
        items.add (chooser.getItemText (i) + "#" + juce::String (chooser.getItemId (i)));

    return items;
}

// Numbers the values from 1 as item ids. For example, numbered ("FLASH bank: ", {"0", "1"}) gives
// "FLASH bank: 0#1" and "FLASH bank: 1#2".
juce::StringArray numbered (const juce::String& prefix, const juce::StringArray& values)
{
    juce::StringArray items;

    for (int i = 0; i < values.size(); ++i)
        items.add (prefix + values[i] + "#" + juce::String (i + 1));

    return items;
}

// Both ends are included: range (1, 5) gives five values, "1" to "5".
juce::StringArray range (int from, int to)
{
    juce::StringArray values;

    for (int i = from; i <= to; ++i)
        values.add (juce::String (i));

    return values;
}

// True when the slot's record passes Records::isValid with its mode's layout. Tests use it to tell
// a stale checksum from a fresh one.
bool checksumIsRight (PatchPatternSequence& tab, LibrarianMode mode, int slot)
{
    return Records::isValid (tab.getSlots().record (mode, slot), LibrarianTables::infoFor (mode).layout);
}
} // namespace

// The tab starts in single-patch mode with 50 empty slots and slot 0 selected. The presets list
// starts with row 1 selected.
TEST_F (LibrarianTab, AFreshTabShowsFiftyEmptySlotsTheFirstSelectedAndThePresetsWithTheSecondSelected)
{
    EXPECT_EQ (tab().getMode(), patches);
    EXPECT_FALSE (tab().isBankMode());
    EXPECT_EQ (tab().bankListBox.getNumRows(), 50);
    // An empty slot's caption is its one-based index in two digits, in brackets, followed by
    // spaces.
    EXPECT_EQ (tab().getRowCaption (bankList, 0), "[01]  ");
    EXPECT_EQ (tab().getRowCaption (bankList, 9), "[10]  ");
    EXPECT_EQ (tab().getRowCaption (bankList, 49), "[50]  ");
    EXPECT_EQ (tab().bankListBox.getSelectedRow(), 0);
    // An empty slot's name shows as a single space.
    EXPECT_EQ (tab().nameEditor.getText(), " ");

    EXPECT_EQ (tab().presetListBox.getNumRows(), 50);
    // The presets list selects row 1, not row 0 as the bank list does.
    EXPECT_EQ (tab().presetListBox.getSelectedRow(), 1);

    for (int i : { 0, 8, 9, 49 })
        EXPECT_EQ (tab().getRowCaption (presetList, i), LibrarianTables::rowCaption (i, state().getPresetName (i)));

    // Both lists show their first row at the top: the selections made before the tab had
    // its size leave them unscrolled.
    EXPECT_EQ (tab().bankListBox.getViewport()->getViewPositionY(), 0);
    EXPECT_EQ (tab().presetListBox.getViewport()->getViewPositionY(), 0);

    // The component names and the tab's title are checked, as well as the tab's place in the
    // window.
    EXPECT_EQ (tab().bankListBox.getName(), "patchPatternSeq");
    EXPECT_EQ (tab().presetListBox.getName(), "presets");
    EXPECT_EQ (tab().getName(), "Patch/Pattern/Sequence");
    EXPECT_EQ (window->getTabs().getTabContentComponent (HoldingWindowComponent::librarianTabIndex), &tab());
}

// Each component sits directly on the tab and carries its text and tooltip. Buttons also share the
// window's look.
TEST_F (LibrarianTab, EveryComponentCarriesItsTextTooltipAndLook)
{
    struct Case { juce::Component* c; const char* text; const char* tooltip; };
    const Case cases[] {
        { &tab().patchesButton, "Patches", "Click to switch to patch mode for saving/loading/requesting/sending patch data" },
        { &tab().patternButton, "Pattern", "Click to switch to pattern mode for saving/loading/requesting/sending pattern data" },
        { &tab().sequencesButton, "Sequences", "Click to switch to sequence mode for saving/loading/requesting/sending sequence data" },
        { &tab().singleButton, "Single", "Click to set single mode" },
        { &tab().bankButton, "Bank", "Click to move to bank mode" },
        { &tab().clearSlotsButton, "Clear slots", "Click to erase list entries" },
        { &tab().copyToPresetsButton, "Copy all -->", "Copy all the patches from the save/load patches list above to the presets list" },
        { &tab().copyFromPresetsButton, "<-- Copy all", "Copy all the patches from the presets list above to the save/load patches list" },
        { &tab().requestButton, "Request patch", "Press to request from Kelpo. For 'single' items the request is always for the current active item" },
        { &tab().sendButton, "Send patch", "Press to send to Kelpo. Choose the destination from the combobox below" },
        { &tab().loadButton, "Load patch", "Click to load from disk" },
        { &tab().saveButton, "Save patch", "Click to save to disk" },
        { &tab().bankCaption, "Patches to load/save",
          "Drag and drop from patch presets list (right) to make a bank for saving to disk or transferring to Kelpo bank memory" },
        { &tab().presetsCaption, "Plugin patch presets", "Drag and drop from patches list (left) to populate the presets bank" },
        { &tab().destinationChooser, nullptr, "Choose send destination on Kelpo" },
        { &tab().factoryBankChooser, nullptr, "Choose factory presets to load" },
        { &tab().nameEditor, nullptr, "Enter new name here" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tooltip);
        // Every listed component must be a direct child of the tab.
        EXPECT_EQ (c.c->getParentComponent(), &tab());

        // Only buttons and labels have text to compare; for the others the text is nullptr.
        if (auto* b = dynamic_cast<juce::Button*> (c.c))
        {
            EXPECT_EQ (b->getButtonText(), c.text);
            EXPECT_EQ (&b->getLookAndFeel(), &window->getLook());
        }

        if (auto* l = dynamic_cast<juce::Label*> (c.c))
            EXPECT_EQ (l->getText(), c.text);

        // Every listed component must be a SettableTooltipClient for this cast to hold.
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (c.c)->getTooltip(), c.tooltip);
    }

    // Four factory banks. Nothing is selected at first (id 0), so the prompt text shows.
    EXPECT_EQ (tab().factoryBankChooser.getNumItems(), 4);
    EXPECT_EQ (tab().factoryBankChooser.getItemText (2), "Factory bank 2 by RUVEN ILEX");
    EXPECT_EQ (tab().factoryBankChooser.getTextWhenNothingSelected(), "Choose factory patch bank...");
    EXPECT_EQ (tab().factoryBankChooser.getSelectedId(), 0);
    // The name editor uses the shared editor text colour on black.
    EXPECT_EQ (tab().nameEditor.findColour (juce::TextEditor::textColourId), SharedColours::editorTextColour);
    EXPECT_EQ (tab().nameEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_FALSE (tab().nameEditor.isMultiLine());
}

// Each mode and bank state sets the button words, destinations, row count, caption and visible
// components.
TEST_F (LibrarianTab, EachModeAndBankStateShowsItsTextsDestinationsAndComponents)
{
    // Fifteen locations, A to O, for a single pattern.
    const juce::StringArray letters { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O" };

    struct Case
    {
        LibrarianMode mode;
        bool bank;
        const char* word;
        juce::StringArray destinations;
        int rows;
        const char* caption;
    };

    // Patch banks have 10 flash banks (0–9) and single patches 5 RAM places (1–5). Pattern banks
    // have 7 (0–6), single patterns the 15 letters, sequence banks 2 and a single sequence one.
    // Only patches have 50 rows.
    const Case cases[] {
        { patches, true, "patches", numbered ("FLASH bank: ", range (0, 9)), 50, "Patches to load/save" },
        { patches, false, "patch", numbered ("Preset RAM: ", range (1, 5)), 50, "Patches to load/save" },
        { patterns, true, "patterns", numbered ("FLASH bank: ", range (0, 6)), 8, "Patterns to load/save" },
        { patterns, false, "pattern", numbered ("Location: ", letters), 8, "Patterns to load/save" },
        { sequences, true, "sequences", numbered ("FLASH bank: ", range (0, 1)), 8, "Sequences to load/save" },
        { sequences, false, "sequence", juce::StringArray { "Current RAM#1" }, 8, "Sequences to load/save" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        show (c.mode, c.bank);

        const juce::String word (c.word);
        EXPECT_EQ (tab().requestButton.getButtonText(), "Request " + word);
        EXPECT_EQ (tab().sendButton.getButtonText(), "Send " + word);
        EXPECT_EQ (tab().saveButton.getButtonText(), "Save " + word);
        EXPECT_EQ (tab().loadButton.getButtonText(), "Load " + word);
        EXPECT_EQ (itemsOf (tab().destinationChooser), c.destinations);
        // Every switch selects the first destination again.
        EXPECT_EQ (tab().destinationChooser.getSelectedItemIndex(), 0);
        EXPECT_EQ (tab().bankListBox.getNumRows(), c.rows);
        EXPECT_EQ (tab().bankCaption.getText(), c.caption);

        // The presets list and copy buttons show only in patch mode. The factory chooser shows
        // only for a patch bank and the name editor only in single mode.
        const bool withPresets = c.mode == patches;
        EXPECT_EQ (tab().presetListBox.isVisible(), withPresets);
        EXPECT_EQ (tab().presetsCaption.isVisible(), withPresets);
        EXPECT_EQ (tab().copyToPresetsButton.isVisible(), withPresets);
        EXPECT_EQ (tab().copyFromPresetsButton.isVisible(), withPresets);
        EXPECT_EQ (tab().factoryBankChooser.isVisible(), withPresets && c.bank);
        EXPECT_EQ (tab().nameEditor.isVisible(), ! c.bank);
        // At 24 pixels a row, 552 is 23 rows with presets and 576 is 24 rows without.
        EXPECT_EQ (tab().bankListBox.getHeight(), withPresets ? 552 : 576);
        EXPECT_EQ (tab().bankListBox.getRowHeight(), 24);

        EXPECT_EQ (tab().patchesButton.getToggleState(), c.mode == patches);
        EXPECT_EQ (tab().patternButton.getToggleState(), c.mode == patterns);
        EXPECT_EQ (tab().sequencesButton.getToggleState(), c.mode == sequences);
        EXPECT_EQ (tab().bankButton.getToggleState(), c.bank);
        EXPECT_EQ (tab().singleButton.getToggleState(), ! c.bank);
    }
}

// Each mode keeps its own current slot, so switching back reselects it. A slot whose magic is
// broken is emptied when selected.
TEST_F (LibrarianTab, SelectingASlotShowsItsNameAndSwitchingModesReselectsTheSlotOfEachMode)
{
    putRecord (patches, 3, recordOf (patches, 1, "Patch three"));
    putRecord (patterns, 6, recordOf (patterns, 2, "Pattern six"));
    tab().refreshLoadSaveList();
    // The name fills a 16-character field, padded with spaces after the bracketed index.
    EXPECT_EQ (tab().getRowCaption (bankList, 3), "[04] Patch three     ");

    tab().bankListBox.selectRow (3);
    EXPECT_EQ (tab().getCurrentSlot(), 3);
    EXPECT_EQ (tab().nameEditor.getText(), "Patch three     ");

    show (patterns, false);
    tab().bankListBox.selectRow (6);
    EXPECT_EQ (tab().nameEditor.getText(), "Pattern six     ");

    // Back in patches, slot 3 is selected again and its name returns to the editor.
    show (patches, false);
    EXPECT_EQ (tab().getCurrentSlot(), 3);
    EXPECT_EQ (tab().bankListBox.getSelectedRow(), 3);
    EXPECT_EQ (tab().nameEditor.getText(), "Patch three     ");

    show (patterns, false);
    EXPECT_EQ (tab().getCurrentSlot(), 6);

    // A record without its magic is emptied as soon as its slot is looked at.
    auto bad = recordOf (patterns, 3, "Bad");
    // Flipping every bit of byte 0 breaks the magic.
    bad[0] ^= 0xFF;
    putRecord (patterns, 2, bad);
    tab().bankListBox.selectRow (2);
    // Selecting the slot zeroes it; a pattern record is 2048 bytes.
    EXPECT_EQ (slotBytes (tab(), patterns, 2), LibBytes (2048, 0));
    EXPECT_EQ (tab().nameEditor.getText(), " ");
}

// Selecting a slot leaves a bad checksum as it is; only a typed rename writes the record and gives
// it a new checksum.
TEST_F (LibrarianTab, SelectingASlotWithAStaleChecksumLeavesItStaleOnlyTypingRenewsIt)
{
    putRecord (patches, 0, recordOf (patches, 1, "First"));
    auto stale = recordOf (patches, 2, "Stale");
    // Flipping one bit of byte 200 spoils the checksum but leaves the magic intact.
    stale[200] ^= 1;
    putRecord (patches, 5, stale);
    tab().refreshLoadSaveList();
    ASSERT_EQ (tab().nameEditor.getText(), "First           ");

    tab().bankListBox.selectRow (5);
    // Delivers the queued messages, so any delayed handling of the selection has run.
    runPendingMessages();
    EXPECT_EQ (tab().nameEditor.getText(), "Stale           ");
    EXPECT_EQ (slotBytes (tab(), patches, 5), stale);
    // The selection alone did not correct the checksum.
    EXPECT_FALSE (checksumIsRight (tab(), patches, 5));

    // The user types: the name goes in and the record gets a fresh checksum.
    tab().nameEditor.setText ("Renamed by hand with more", juce::sendNotification);
    runPendingMessages();
    // The name is cut to 16 characters: "Renamed by hand with more" becomes "Renamed by hand ".
    EXPECT_EQ (Records::getPatchName (tab().getSlots().record (patches, 5)), "Renamed by hand ");
    EXPECT_TRUE (checksumIsRight (tab(), patches, 5));
    EXPECT_EQ (tab().getRowCaption (bankList, 5), "[06] Renamed by hand ");
    // The rename touched slot 5 only.
    EXPECT_EQ (slotBytes (tab(), patches, 0), recordOf (patches, 1, "First"));
}

// A rename whose notice arrives after another slot is selected goes to the slot it was typed for.
TEST_F (LibrarianTab, ANameTypedJustBeforeAnotherSlotIsSelectedRenamesTheSlotItWasTypedFor)
{
    putRecord (patches, 1, recordOf (patches, 1, "One"));
    auto stale = recordOf (patches, 2, "Two");
    stale[300] ^= 1;
    putRecord (patches, 2, stale);
    tab().refreshLoadSaveList();
    tab().bankListBox.selectRow (1);

    // The editor reports the change later, after the click on slot 2.
    tab().nameEditor.setText ("Typed", juce::sendNotification);
    // Slot 2 is selected before the queued editor change has run.
    tab().bankListBox.selectRow (2);
    runPendingMessages();

    // The typed name went into slot 1, padded to 16 characters, with a valid checksum.
    EXPECT_EQ (Records::getPatchName (tab().getSlots().record (patches, 1)), "Typed           ");
    EXPECT_TRUE (checksumIsRight (tab(), patches, 1));
    // Slot 2 keeps its stale bytes, and the editor shows its name.
    EXPECT_EQ (slotBytes (tab(), patches, 2), stale);
    EXPECT_EQ (tab().nameEditor.getText(), "Two             ");
}

// Typing a name while an empty slot is selected leaves all its 4096 bytes zero and its caption
// empty.
TEST_F (LibrarianTab, RenamingAnEmptySlotLeavesItEmpty)
{
    tab().nameEditor.setText ("Name", juce::sendNotification);
    runPendingMessages();
    EXPECT_EQ (slotBytes (tab(), patches, 0), LibBytes (4096, 0));
    EXPECT_EQ (tab().getRowCaption (bankList, 0), "[01]  ");
}

// Selecting a preset changes neither the bank's current slot, the name editor, nor the bank list's
// selection, even after a refresh.
TEST_F (LibrarianTab, AClickInThePresetsListLeavesTheBanksCurrentSlotAlone)
{
    putRecord (patches, 2, recordOf (patches, 1, "Two"));
    putRecord (patches, 7, recordOf (patches, 2, "Seven"));
    tab().refreshLoadSaveList();
    tab().bankListBox.selectRow (2);

    tab().presetListBox.selectRow (7);
    EXPECT_EQ (tab().getCurrentSlot(), 2);
    EXPECT_EQ (tab().nameEditor.getText(), "Two             ");
    EXPECT_EQ (tab().bankListBox.getSelectedRow(), 2);

    tab().refreshLoadSaveList();
    EXPECT_EQ (tab().bankListBox.getSelectedRow(), 2);
}

// Copy all from the presets takes each working preset as it is, but writes zeros for a preset
// whose magic is broken.
TEST_F (LibrarianTab, CopyAllFromThePresetsTakesTheWorkingCopiesAndEmptiesTheInvalidOnes)
{
    {
        // The presets are changed under their lock.
        const juce::ScopedLock lock (state().getPresetLock());
        auto* broken = state().getWorkingPreset (4);
        // Breaks preset 4's magic; that slot must come out empty.
        broken[0] ^= 0xFF;
        state().getWorkingPreset (9)[100] ^= 1;   // a stale checksum is copied as it is
    }

    click (tab().copyFromPresetsButton);

    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE (i);
        const juce::ScopedLock lock (state().getPresetLock());
        const auto* w = state().getWorkingPreset (i);
        // Each slot equals its working preset at 4096 bytes, except slot 4, which is zero.
        EXPECT_EQ (slotBytes (tab(), patches, i), i == 4 ? LibBytes (4096, 0) : LibBytes (w, w + 4096));
    }

    EXPECT_EQ (tab().getRowCaption (bankList, 4), "[05]  ");
    EXPECT_EQ (tab().getRowCaption (bankList, 0), LibrarianTables::rowCaption (0, state().getPresetName (0)));
    // After the copy the bank's current slot is 0 and row 0 shows preset 0's name.
    EXPECT_EQ (tab().getCurrentSlot(), 0);
}

// Copy all to the presets stores only slots that pass the check, raises the changed flag and
// updates the window's patch list.
TEST_F (LibrarianTab, CopyAllToThePresetsStoresTheValidSlotsOnlyAndTellsTheWindow)
{
    // Reads a stored preset under the lock, for comparison later.
    const auto before = [&] (int i) { const juce::ScopedLock lock (state().getPresetLock()); const auto* s = state().getStoredPreset (i); return LibBytes (s, s + 4096); };
    const auto old7 = before (7), old8 = before (8), old9 = before (9);

    const auto bank = bankOf (patches, 40);
    std::copy (bank.begin(), bank.end(), tab().getSlots().bank (patches));
    // Three slots that must not be copied follow: slot 8 with a stale checksum, slot 9 with broken
    // magic and slot 7 all zero.
    tab().getSlots().record (patches, 8)[500] ^= 1;   // stale checksum
    tab().getSlots().record (patches, 9)[0] ^= 1;     // wrong magic
    std::fill_n (tab().getSlots().record (patches, 7), 4096, 0);

    // Cleared first, so that only the copy can raise the flag.
    state().presetsChanged = false;
    const auto updates = window->patchListUpdates;
    click (tab().copyToPresetsButton);

    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE (i);
        const juce::ScopedLock lock (state().getPresetLock());
        // Slots 7 to 9 keep the old presets; every other preset takes its slot's record.
        const LibBytes expected = i == 7 ? old7 : i == 8 ? old8 : i == 9 ? old9 : LibBytes (bank.begin() + i * 4096, bank.begin() + (i + 1) * 4096);
        EXPECT_EQ (LibBytes (state().getStoredPreset (i), state().getStoredPreset (i) + 4096), expected);
        // The working copy matches the stored one for every preset.
        EXPECT_EQ (LibBytes (state().getWorkingPreset (i), state().getWorkingPreset (i) + 4096), expected);
    }

    // The copy sets presetsChanged and updates the window's patch list at least once.
    EXPECT_TRUE (state().presetsChanged.load());
    EXPECT_GT (window->patchListUpdates, updates);
    EXPECT_EQ (tab().getRowCaption (presetList, 10), "[11] Rec 40-10       ");
}

// Clear slots empties only the mode on show.
TEST_F (LibrarianTab, ClearSlotsEmptiesTheShownModesSlotsOnly)
{
    const auto patchBank = bankOf (patches, 1), patternBank = bankOf (patterns, 2);
    std::copy (patchBank.begin(), patchBank.end(), tab().getSlots().bank (patches));
    std::copy (patternBank.begin(), patternBank.end(), tab().getSlots().bank (patterns));

    show (patterns, true);
    click (tab().clearSlotsButton);
    // A pattern bank is 8 × 2048 = 16384 bytes, all zero now.
    EXPECT_EQ (bankBytes (tab(), patterns), LibBytes (16384, 0));
    // The patch bank was not touched.
    EXPECT_EQ (bankBytes (tab(), patches), patchBank);
    EXPECT_EQ (tab().getRowCaption (bankList, 7), "[08]  ");
}

// Factory ids 1–4 load banks 0–3 byte for byte, and the chooser goes back to its prompt
// afterwards.
TEST_F (LibrarianTab, TheFactoryChooserLoadsEachBankByteForByteAndShowsItsPromptAgain)
{
    show (patches, true);
    ASSERT_TRUE (tab().factoryBankChooser.isVisible());

    for (int bank = 0; bank < 4; ++bank)
    {
        SCOPED_TRACE (bank);
        // Id bank + 1 is used because id 0 means nothing is selected.
        tab().factoryBankChooser.setSelectedId (bank + 1, juce::sendNotificationSync);
        const auto* expected = FactoryBanks::getBank (bank);
        EXPECT_EQ (bankBytes (tab(), patches), LibBytes (expected, expected + 204800));
        // The chooser falls back to nothing selected, so choosing the same bank again still takes
        // effect.
        EXPECT_EQ (tab().factoryBankChooser.getSelectedId(), 0);
        EXPECT_EQ (tab().factoryBankChooser.getText(), "");
        EXPECT_EQ (tab().getRowCaption (bankList, 0), LibrarianTables::rowCaption (0, Records::getPatchName (expected)));
    }

    // The same bank again, after the slots changed.
    click (tab().clearSlotsButton);
    // Id 4 again, after a clear, reloads bank 3.
    tab().factoryBankChooser.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (bankBytes (tab(), patches), LibBytes (FactoryBanks::getBank (3), FactoryBanks::getBank (3) + 204800));
}

// A chosen destination survives a clear and a copy, but switching to single rebuilds the items and
// selects the first one.
TEST_F (LibrarianTab, TheChosenDestinationStaysThroughRebuildsWhileItsItemsStay)
{
    show (patches, true);
    tab().destinationChooser.setSelectedItemIndex (4, juce::dontSendNotification);
    click (tab().clearSlotsButton);
    EXPECT_EQ (tab().destinationChooser.getSelectedItemIndex(), 4);
    click (tab().copyFromPresetsButton);
    EXPECT_EQ (tab().destinationChooser.getSelectedItemIndex(), 4);

    show (patches, false);
    EXPECT_EQ (tab().destinationChooser.getSelectedItemIndex(), 0);
}

//==============================================================================
TEST_F (LibrarianTab, ReceivedBanksLandInTheirKindsSlotsWhateverModeShows)
{
    // A reply kind paired with the mode whose slots it fills.
    struct Case { int kind; LibrarianMode mode; };
    const Case kinds[] { { patchBank, patches }, { patternBank, patterns }, { sequenceBank, sequences } };

    for (auto shown : { patches, patterns, sequences })
    {
        show (shown, false);
        const auto captionBefore = tab().getRowCaption (bankList, 1);

        for (const auto& k : kinds)
        {
            SCOPED_TRACE (juce::String ((int) shown) + " " + juce::String (k.kind));
            // Each pair of shown mode and reply kind gets its own seed.
            const auto bank = bankOf (k.mode, 100 * (juce::uint32) shown + (juce::uint32) k.kind);
            // The reply is built from the bank by withChecksum, as the window would receive it.
            const auto reply = withChecksum (bank);
            window->deliverReply (k.kind, reply.data(), (int) reply.size());
            // The bank lands in its own kind's slots whatever mode is shown.
            EXPECT_EQ (bankBytes (tab(), k.mode), bank);

            // The list is refreshed only when the reply's mode is the one on show.
            if (k.mode == shown)
                EXPECT_EQ (tab().getRowCaption (bankList, 1), LibrarianTables::rowCaption (1, Records::getPatchName (bank.data() + RecordSlots::recordSize (k.mode))));
        }

        (void) captionBefore;
    }

    // A short reply changes nothing.
    const auto before = bankBytes (tab(), patterns);
    const auto shortBank = bankOf (patterns, 9);
    // One byte short of the bank leaves the pattern slots unchanged.
    window->deliverReply (patternBank, shortBank.data(), (int) shortBank.size() - 1);
    EXPECT_EQ (bankBytes (tab(), patterns), before);
}

// A single record lands in the current slot of its own kind, even when another mode shows, slot 0
// included.
TEST_F (LibrarianTab, AReceivedSingleRecordLandsInItsOwnKindsSelectedSlotSlotZeroIncluded)
{
    struct Case { int replyKind; LibrarianMode mode; };
    const Case kinds[] { { singlePatch, patches }, { singlePattern, patterns }, { singleSequence, sequences } };

    for (int slot : { 0, 3 })
    {
        // Each mode gets the same selected slot first.
        for (const auto& k : kinds)
        {
            show (k.mode, false);
            tab().bankListBox.selectRow (slot);
        }

        // The shown mode's slot differs from every other kind's.
        show (patches, false);
        // Patches then moves to slot + 1, so a record put into the shown mode's slot by mistake
        // would show up.
        tab().bankListBox.selectRow (slot + 1);

        for (auto shown : { patches, patterns, sequences })
        {
            show (shown, false);

            for (const auto& k : kinds)
            {
                SCOPED_TRACE (juce::String (slot) + " " + juce::String ((int) shown) + " " + juce::String (k.replyKind));
                // Patches use slot + 1; patterns and sequences use slot.
                const int target = k.mode == patches ? slot + 1 : slot;
                // The seed mixes slot, shown mode and reply kind, so every delivery differs.
                const auto record = recordOf (k.mode, (juce::uint32) (slot * 10 + (int) shown * 3 + k.replyKind), "Got " + juce::String (k.replyKind));
                const auto reply = withChecksum (record);
                // The kind's bank before delivery; only the target slot may change.
                const auto others = bankBytes (tab(), k.mode);
                window->deliverReply (k.replyKind, reply.data(), (int) reply.size());

                auto expected = others;
                // The expected bank is the old one with just the target slot replaced.
                std::copy (record.begin(), record.end(), expected.begin() + target * RecordSlots::recordSize (k.mode));
                EXPECT_TRUE (bankBytes (tab(), k.mode) == expected);

                // Only when the reply's mode is shown does the name editor and the target row take
                // the new name.
                if (k.mode == shown)
                {
                    EXPECT_EQ (tab().nameEditor.getText(), Records::getPatchName (record.data()));
                    EXPECT_EQ (tab().getRowCaption (bankList, target), LibrarianTables::rowCaption (target, Records::getPatchName (record.data())));
                }
            }
        }
    }
}
} // namespace kelpo

namespace kelpo
{
// The editor a host creates is the holding window, with the librarian tab under its tab name and
// presets from the processor's state.
TEST (LibrarianInTheHostsEditor, TheEditorTheHostAsksForCarriesTheLibrarianTab)
{
    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // The editor must be a HoldingWindowComponent for the tab to be reached.
    auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
    ASSERT_NE (window, nullptr);
    auto* tab = window->getLibrarianTab();
    ASSERT_NE (tab, nullptr);
    EXPECT_EQ (window->getTabs().getTabNames()[HoldingWindowComponent::librarianTabIndex], "Patch/Pattern/Sequence");
    EXPECT_EQ (tab->bankListBox.getNumRows(), 50);
    // Preset row 1 shows the processor's own preset name.
    EXPECT_EQ (tab->getRowCaption (presetList, 1), LibrarianTables::rowCaption (1, processor.pluginState.getPresetName (1)));
    editor.reset();
}

// The selected row is filled with highlight yellow and its text is black; the other rows are not
// yellow.
TEST_F (LibrarianTab, TheSelectedRowIsPaintedYellowWithBlackTextOthersAreNotFilled)
{
    putRecord (patches, 0, test::recordOf (patches, 1, "Painted"));
    tab().refreshLoadSaveList();
    auto& list = tab().bankListBox;
    // Takes a snapshot of the list, so pixels can be read.
    const auto image = list.createComponentSnapshot (list.getLocalBounds(), false);
    const int rowH = list.getRowHeight();
    // The rows start at the top of the viewport inside the list.
    const int top = list.getViewport()->getY();

    // The right end of each row holds no text.
    const auto selected = image.getPixelAt (list.getWidth() - 20, top + rowH / 2);
    // The same spot, one row lower, in the row that is not selected.
    const auto other = image.getPixelAt (list.getWidth() - 20, top + rowH + rowH / 2);
    EXPECT_EQ (selected.getARGB(), SharedColours::highlightYellow.getARGB());
    EXPECT_NE (other.getARGB(), SharedColours::highlightYellow.getARGB());

    // Some of the selected row's caption is drawn in black.
    bool blackText = false;

    // Looks for any dark pixel (brightness below 0.2) in x 5 to 59 across the first row, where the
    // caption starts.
    for (int x = 5; x < 60 && ! blackText; ++x)
        for (int y = top; y < top + rowH && ! blackText; ++y)
            blackText = image.getPixelAt (x, y).getBrightness() < 0.2f;

    EXPECT_TRUE (blackText);
}
} // namespace kelpo
