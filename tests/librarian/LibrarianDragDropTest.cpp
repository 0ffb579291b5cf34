/*
 * Tests drag and drop between the librarian tab's bank list and its preset list. The
 * LibrarianDrops fixture fills the patches bank with records from bankOf and selects bank row 2.
 * Its helpers read stored or working presets under the preset lock, and drop feeds a drop through
 * the target's isInterestedInDragSource and then itemDropped, the two calls a real drag makes.
 * Each test scrolls a list's viewport, drops at a point, and checks which bytes, captions, names,
 * selection and host parameters changed and which did not.
 */
#include "librarian/LibrarianTestSupport.h"
#include "link/MIDIProcessor.h"
#include "panel/MainComponent.h"
#include "support/HostParameterCheck.h"
#include "support/MessagePump.h"

#include <functional>

namespace kelpo
{
namespace
{
using namespace test;
using Details = juce::DragAndDropTarget::SourceDetails;

struct LibrarianDrops : LibrarianTab
{
    LibrarianDrops()
    {
        // The 500 shows up in the record names, which the preset test checks as "Rec 500-<slot>".
        const auto bank = bankOf (patches, 500);
        std::copy (bank.begin(), bank.end(), tab().getSlots().bank (patches));
        tab().refreshLoadSaveList();
        // Makes slot 2 current; the bank-list test expects it to stay current after drops onto
        // other rows.
        tab().bankListBox.selectRow (2);
    }

    // Copies the record's 4096 bytes while holding the preset lock, so the comparison sees a
    // stable snapshot.
    LibBytes stored (int i)
    {
        const juce::ScopedLock lock (state().getPresetLock());
        return LibBytes (state().getStoredPreset (i), state().getStoredPreset (i) + 4096);
    }

    LibBytes working (int i)
    {
        const juce::ScopedLock lock (state().getPresetLock());
        return LibBytes (state().getWorkingPreset (i), state().getWorkingPreset (i) + 4096);
    }

    /** Drops row `source` of one list at a point (the target list's coordinates) of the other. */
    static bool drop (CustomListBox& target, CustomListBox& source, int sourceRow, juce::Point<int> at)
    {
        // The description is the source row number as a var; the position is in the target list's
        // coordinates.
        const Details details (sourceRow, &source, at);

        // A true result only means itemDropped ran, not that anything changed; the drop outside
        // the list's width returns true and stores nothing.
        if (! target.isInterestedInDragSource (details))
            return false;

        target.itemDropped (details);
        return true;
    }

    static void scroll (CustomListBox& list, int y) { list.getViewport()->setViewPosition (0, y); }
};
} // namespace

TEST_F (LibrarianDrops, ABankSlotDroppedOnThePresetsListBecomesThePresetUnderThePointer)
{
    auto& presets = tab().presetListBox;
    auto& bank = tab().bankListBox;
    ASSERT_EQ (presets.getBounds(), juce::Rectangle<int> (610, 34, 200, 552));
    ASSERT_EQ (presets.getRowHeight(), 24);
    const auto top = presets.getViewport()->getY();
    ASSERT_EQ (top, 1);   // inside the outline

    struct Case { int scrollY; int y; int preset; };
    // Rows are 24 high starting at top, so the row is (scrollY + y - top) / 24, capped at the last
    // row. For example, scroll 100 at top + 20 gives 120 / 24 = 5, and scroll 650 at y 5000 is
    // capped at row 49.
    const Case cases[] {
        { 0, top, 0 },        { 0, top + 11, 0 },   { 0, top + 12, 0 },    { 0, top + 23, 0 },  { 0, top + 24, 1 },
        { 0, top + 35, 1 },   { 0, top + 240, 10 }, { 100, top, 4 },       { 100, top + 19, 4 }, { 100, top + 20, 5 },
        { 100, top + 500, 25 }, { 650, top, 27 },   { 650, top + 549, 49 }, { 650, 5000, 49 },
    };

    int slot = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scrollY) + " " + juce::String (c.y));
        scroll (presets, c.scrollY);
        ASSERT_EQ (presets.getViewport()->getViewPositionY(), c.scrollY);
        EXPECT_EQ (presets.dropTargetRowAt ({ 50, c.y }), c.preset);

        // Stepping by 7 modulo 50 drops a different slot each time (7, 14, 21, …), so a stale
        // preset cannot pass by accident.
        slot = (slot + 7) % 50;
        // Each drop must trigger exactly one patch-list update in the window.
        const auto updates = window->patchListUpdates;
        ASSERT_TRUE (drop (presets, bank, slot, { 50, c.y }));
        EXPECT_EQ (stored (c.preset), slotBytes (tab(), patches, slot));
        EXPECT_EQ (working (c.preset), slotBytes (tab(), patches, slot));
        EXPECT_EQ (tab().getRowCaption (presetList, c.preset), LibrarianTables::rowCaption (c.preset, ("Rec 500-" + juce::String (slot)).paddedRight (' ', 16)));
        EXPECT_EQ (window->patchListUpdates, updates + 1);
        EXPECT_EQ (window->getEditTab()->patchChooser.getItemText (c.preset),
                   juce::String::formatted ("[%02d] ", c.preset + 1) + state().getPresetName (c.preset));
        EXPECT_TRUE (state().getPresetName (c.preset).startsWith ("Rec 500-" + juce::String (slot)));
    }

    // Outside the list's width nothing lands.
    const auto before = stored (3);
    // x equal to the width is just past the last column, so no row is targeted.
    EXPECT_EQ (presets.dropTargetRowAt ({ presets.getWidth(), top + 80 }), -1);
    ASSERT_TRUE (drop (presets, bank, 1, { presets.getWidth(), top + 80 }));
    EXPECT_EQ (stored (3), before);
}

TEST_F (LibrarianDrops, APresetDroppedOnTheBankListFillsTheSlotUnderThePointerAndLeavesTheSelection)
{
    auto& bank = tab().bankListBox;
    auto& presets = tab().presetListBox;
    const auto editorText = tab().nameEditor.getText();

    struct Case { int scrollY; int y; int slot; int preset; };
    // The target slot follows the same arithmetic; for example, scroll 240 at y 4 gives (240 + 3)
    // / 24 = 10.
    const Case cases[] { { 0, 1 + 5 * 24 + 3, 5, 0 }, { 0, 1 + 4 * 24 + 20, 4, 7 }, { 240, 1 + 3, 10, 12 }, { 650, 549, 49, 49 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        scroll (bank, c.scrollY);
        ASSERT_TRUE (drop (bank, presets, c.preset, { 20, c.y }));
        EXPECT_EQ (slotBytes (tab(), patches, c.slot), working (c.preset));
        EXPECT_EQ (tab().getRowCaption (bankList, c.slot), LibrarianTables::rowCaption (c.slot, state().getPresetName (c.preset)));
        // Filling another slot must not move the selection or reload the name editor.
        EXPECT_EQ (tab().getCurrentSlot(), 2);
        EXPECT_EQ (bank.getSelectedRow(), 2);
        EXPECT_EQ (tab().nameEditor.getText(), editorText);
    }

    // Onto the current slot, the editor shows the record it now holds.
    scroll (bank, 0);
    // Row 2 is the current slot, so the editor must now show the dropped preset's name.
    ASSERT_TRUE (drop (bank, presets, 20, { 20, 1 + 2 * 24 + 1 }));
    EXPECT_EQ (tab().nameEditor.getText(), state().getPresetName (20));
    EXPECT_EQ (tab().getCurrentSlot(), 2);
}

TEST_F (LibrarianDrops, OnlyARowOfTheOtherListOfThisTabIsTaken)
{
    auto& bank = tab().bankListBox;
    auto& presets = tab().presetListBox;
    const auto slotsBefore = bankBytes (tab(), patches);
    const auto presetBefore = stored (1);

    // A list ignores its own rows.
    EXPECT_FALSE (drop (bank, bank, 9, { 20, 1 + 24 + 1 }));
    EXPECT_FALSE (drop (presets, presets, 9, { 20, 1 + 24 + 1 }));

    // A list of another window's librarian.
    CountingWindow other (processor, dialogs);
    auto& foreign = other.getLibrarianTab()->bankListBox;
    EXPECT_FALSE (drop (presets, foreign, 9, { 20, 1 + 24 + 1 }));
    EXPECT_FALSE (drop (bank, other.getLibrarianTab()->presetListBox, 9, { 20, 1 + 24 + 1 }));

    // Descriptions that are not a row number.
    EXPECT_FALSE (presets.isInterestedInDragSource (Details ("invalid", &bank, { 20, 30 })));
    // An empty description is refused, like the "invalid" one.
    EXPECT_FALSE (presets.isInterestedInDragSource (Details ({}, &bank, { 20, 30 })));

    // Calling itemDropped directly, without the interest check, must still change nothing.
    bank.itemDropped (Details (9, &bank, { 20, 1 + 24 + 1 }));
    presets.itemDropped (Details (9, &presets, { 20, 1 + 24 + 1 }));
    EXPECT_EQ (bankBytes (tab(), patches), slotsBefore);
    EXPECT_EQ (stored (1), presetBefore);
}

TEST_F (LibrarianDrops, ARecordStoredIntoTheCurrentPresetReachesTheHostParameters)
{
    auto& presets = tab().presetListBox;
    const auto top = presets.getViewport()->getY();
    ASSERT_EQ (state().getCurrentIndex(), 0);
    int numChecked = 0;
    // Returns the host parameters that differ from the patch; numChecked receives how many were
    // compared.
    const auto disagreeing = [&] (const LibBytes& patch) { return hostParametersDisagreeingWith (processor, patch.data(), numChecked); };

    processor.midiProcessor->selectProgram (0);
    // Starts from a state where the host parameters match preset 0, so any later agreement comes
    // from the store.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return disagreeing (working (0)).isEmpty(); }));

    struct Case { const char* what; int slot; std::function<void()> store; };
    const Case cases[] {
        { "a drop on its row", 9, [&] { ASSERT_TRUE (drop (presets, tab().bankListBox, 9, { 50, top + 12 })); } },
        { "copy to presets", 0, [&] { click (tab().copyToPresetsButton); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto record = slotBytes (tab(), patches, c.slot);
        // The record must start out disagreeing, or the check after storing would prove nothing.
        ASSERT_FALSE (disagreeing (record).isEmpty());

        c.store();
        ASSERT_EQ (working (0), record);
        // The wait's result is not asserted; the expectation below lists any parameters still
        // disagreeing.
        pumpMessagesUntil ([&] { return disagreeing (record).isEmpty(); });
        EXPECT_TRUE (disagreeing (record).isEmpty()) << disagreeing (record).joinIntoString ("\n");
    }
}

TEST_F (LibrarianDrops, AnEmptyOrDamagedSlotIsNotStoredAsAPreset)
{
    auto& presets = tab().presetListBox;
    // An all-zero record stands for an empty slot.
    std::fill_n (tab().getSlots().record (patches, 4), 4096, 0);
    // Flipping one bit leaves the stored checksum out of date.
    tab().getSlots().record (patches, 6)[1000] ^= 1;   // stale checksum

    for (int slot : { 4, 6 })
    {
        SCOPED_TRACE (slot);
        const auto before = stored (10);
        const auto name = state().getPresetName (10);
        // This y falls on preset row 10 when the list is not scrolled.
        ASSERT_TRUE (drop (presets, tab().bankListBox, slot, { 30, 1 + 10 * 24 + 2 }));
        EXPECT_EQ (stored (10), before);
        EXPECT_EQ (working (10), before);
        EXPECT_EQ (tab().getRowCaption (presetList, 10), LibrarianTables::rowCaption (10, name));
    }
}

TEST_F (LibrarianDrops, OutsidePatchesModeADragStartsButNothingTakesIt)
{
    juce::SparseSet<int> rows;
    // The range {3, 4} holds only row 3, so the description is 3.
    rows.addRange ({ 3, 4 });
    EXPECT_EQ (tab().bankListBox.getDragSourceDescription (rows), juce::var (3));
    EXPECT_EQ (tab().presetListBox.getDragSourceDescription (rows), juce::var (3));

    // In patterns mode the bank list describes its drags as "invalid", and neither list accepts a
    // drop.
    show (patterns, false);
    EXPECT_EQ (tab().bankListBox.getDragSourceDescription (rows), juce::var ("invalid"));
    EXPECT_FALSE (tab().bankListBox.isInterestedInDragSource (Details (3, &tab().presetListBox, { 20, 30 })));

    const auto before = bankBytes (tab(), patterns);
    tab().bankListBox.itemDropped (Details (3, &tab().presetListBox, { 20, 30 }));
    EXPECT_EQ (bankBytes (tab(), patterns), before);
}
} // namespace kelpo
