/*
 * Builds the librarian tab and keeps its widgets, its own record slots and the plug-in's presets
 * in step. Every path that changes a slot (button clicks, records received from the link, file
 * loads, factory banks, drops from the presets list) writes into `slots` and then recaptions rows
 * through `updateEntry`, or rebuilds the whole bank list with `refreshLoadSaveList`. The name
 * editor is compared against `shownName` so that only the user's typing renames a record.
 * `commitTypedName` must run before anything changes the mode, the selected slot or slot contents,
 * so that a pending rename lands on the record it was typed for. File dialogs answer later, so
 * each request captures the mode, bank state and slot it was opened for.
 */
#include "librarian/PatchPatternSequence.h"

#include "core/FactoryBanks.h"
#include "core/PluginState.h"
#include "editor/ChosenFileWriter.h"
#include "editor/DialogPaths.h"
#include "editor/DialogSeam.h"
#include "editor/HoldingWindowComponent.h"
#include "editor/SharedColours.h"
#include "librarian/LibrarianCommands.h"
#include "librarian/LibrarianLayout.h"
#include "link/MIDIProcessor.h"

namespace kelpo
{
namespace
{
// Radio group ids for the mode buttons and the single/bank pair, and the editor's limit of 32
// characters.
constexpr int modeButtonGroup = 1;
constexpr int bankButtonGroup = 2;
constexpr int nameEditorLength = 32;

// A selection holding one row; the range end is exclusive, so row 3 gives {3..4}, which is row 3
// alone.
juce::SparseSet<int> onlyRow (int row)
{
    juce::SparseSet<int> rows;
    rows.addRange ({ row, row + 1 });
    return rows;
}

juce::Rectangle<int> boundsOf (const LibrarianLayout::Box& box)
{
    return { box.x, box.y, box.width, box.height };
}
} // namespace

// By default each read makes a plain FileReader for the size range it is given; setReaderMaker can
// swap in another maker.
PatchPatternSequence::PatchPatternSequence (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* windowLook)
    : juce::Component ("Patch/Pattern/Sequence"),
      owner (ownerWindow),
      look (windowLook),
      makeReader ([] (FileReader::SizeRange sizes) { return std::make_unique<FileReader> (sizes); }),
      bankListBox (*this, bankList, "patchPatternSeq"),
      presetListBox (*this, presetList, "presets")
{
    // These buttons get their captions here; the mode, request and send buttons get theirs where
    // they are declared.
    struct Texts { juce::TextButton* button; const char* text; };
    const Texts texts[] { { &singleButton, "Single" }, { &bankButton, "Bank" }, { &saveButton, "Save" }, { &loadButton, "Load" },
                          { &clearSlotsButton, "Clear slots" }, { &copyToPresetsButton, "Copy all -->" },
                          { &copyFromPresetsButton, "<-- Copy all" } };

    for (const auto& t : texts)
        t.button->setButtonText (t.text);

    presetsCaption.setText ("Plugin patch presets", juce::dontSendNotification);
    bankCaption.setText ("Patches to load/save", juce::dontSendNotification);

    // Every button reports to buttonClicked and draws with the window's look.
    juce::TextButton* const buttons[] { &patchesButton, &patternButton, &sequencesButton, &requestButton, &sendButton,
                                        &singleButton, &bankButton, &saveButton, &loadButton, &clearSlotsButton,
                                        &copyToPresetsButton, &copyFromPresetsButton };

    for (auto* b : buttons)
    {
        b->addListener (this);
        b->setLookAndFeel (look);
    }

    // The choosers and the lists keep their default look; the destructor resets exactly the
    // components that were given the window's look here.
    for (auto* c : std::initializer_list<juce::Component*> { &bankCaption, &presetsCaption, &nameEditor })
        c->setLookAndFeel (look);

    for (auto* c : std::initializer_list<juce::Component*> { &patchesButton, &patternButton, &sequencesButton, &requestButton,
                                                           &sendButton, &singleButton, &bankButton, &saveButton, &loadButton,
                                                           &clearSlotsButton, &copyToPresetsButton, &copyFromPresetsButton,
                                                           &bankCaption, &presetsCaption, &nameEditor, &destinationChooser,
                                                           &factoryBankChooser, &bankListBox, &presetListBox })
        addAndMakeVisible (*c);

    struct Tip { juce::SettableTooltipClient* client; const char* text; };
    const Tip tips[] {
        { &bankCaption, "Drag and drop from patch presets list (right) to make a bank for saving to disk or transferring to Kelpo bank memory" },
        { &presetsCaption, "Drag and drop from patches list (left) to populate the presets bank" },
        { &requestButton, "Press to request from Kelpo. For 'single' items the request is always for the current active item" },
        { &sendButton, "Press to send to Kelpo. Choose the destination from the combobox below" },
        { &bankButton, "Click to move to bank mode" },
        { &singleButton, "Click to set single mode" },
        { &loadButton, "Click to load from disk" },
        { &saveButton, "Click to save to disk" },
        { &clearSlotsButton, "Click to erase list entries" },
        { &copyToPresetsButton, "Copy all the patches from the save/load patches list above to the presets list" },
        { &copyFromPresetsButton, "Copy all the patches from the presets list above to the save/load patches list" },
        { &patternButton, "Click to switch to pattern mode for saving/loading/requesting/sending pattern data" },
        { &patchesButton, "Click to switch to patch mode for saving/loading/requesting/sending patch data" },
        { &sequencesButton, "Click to switch to sequence mode for saving/loading/requesting/sending sequence data" },
        { &destinationChooser, "Choose send destination on Kelpo" },
        { &factoryBankChooser, "Choose factory presets to load" },
        { &nameEditor, "Enter new name here" }
    };

    for (const auto& t : tips)
        t.client->setTooltip (t.text);

    // Each radio group turns its other buttons off, and those buttons report as well;
    // buttonClicked ignores any button that is off.
    for (auto* b : { &patchesButton, &patternButton, &sequencesButton })
    {
        b->setRadioGroupId (modeButtonGroup);
        b->setClickingTogglesState (true);
    }

    for (auto* b : { &singleButton, &bankButton })
    {
        b->setRadioGroupId (bankButtonGroup);
        b->setClickingTogglesState (true);
    }

    // Matches the initial patches/single state without notification, so buttonClicked does not run
    // during construction.
    patchesButton.setToggleState (true, juce::dontSendNotification);
    singleButton.setToggleState (true, juce::dontSendNotification);

    nameEditor.setMultiLine (false);
    nameEditor.setInputRestrictions (nameEditorLength);
    nameEditor.setFont (juce::Font (24.0f));
    nameEditor.setColour (juce::TextEditor::textColourId, SharedColours::editorTextColour);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    nameEditor.addListener (this);

    // The rows are built before the component has a size; resized scrolls them back into place at
    // the first real layout.
    refreshPresetList();
    refreshLoadSaveList();

    // Item ids start at 1 because id 0 means no selection; comboBoxChanged works from the item
    // index, not the id.
    for (int i = 0; i < LibrarianTables::numFactoryBanks; ++i)
        factoryBankChooser.addItem (LibrarianTables::factoryBankItem (i), i + 1);

    factoryBankChooser.setTextWhenNothingSelected (LibrarianTables::factoryChooserPrompt);
    factoryBankChooser.addListener (this);
}

// Listeners are removed first, then the look is reset on the same components that were given it in
// the constructor.
PatchPatternSequence::~PatchPatternSequence()
{
    nameEditor.removeListener (this);
    factoryBankChooser.removeListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &patchesButton, &patternButton, &sequencesButton, &requestButton,
                                                           &sendButton, &singleButton, &bankButton, &saveButton, &loadButton,
                                                           &clearSlotsButton, &copyToPresetsButton, &copyFromPresetsButton,
                                                           &bankCaption, &presetsCaption, &nameEditor })
        c->setLookAndFeel (nullptr);
}

//==============================================================================
void PatchPatternSequence::refreshPresetList()
{
    // Makes one fresh entry per preset, captions them, then selects and shows row 1 without a
    // notification.
    presetRows.clear();

    for (int i = 0; i < PluginState::numPresets; ++i)
        presetRows.add (new ListEntry());

    for (int i = 0; i < PluginState::numPresets; ++i)
        updatePresetEntry (i);

    presetListBox.updateContent();
    presetListBox.setSelectedRows (onlyRow (1), juce::dontSendNotification);
    presetListBox.scrollToEnsureRowIsOnscreen (1);
    presetListBox.repaint();
}

void PatchPatternSequence::updatePresetEntry (int index)
{
    // Does nothing without a window or for an index outside the rows; the caption combines the
    // index and the plug-in's preset name.
    if (owner == nullptr || ! juce::isPositiveAndBelow (index, presetRows.size()))
        return;

    presetRows.getObjectPointerUnchecked (index)->text = LibrarianTables::rowCaption (index, owner->getPluginState().getPresetName (index));
    presetListBox.repaintRow (index);
}

void PatchPatternSequence::refreshLoadSaveList()
{
    // The row count depends on the mode; the selection is restored from the slot that `slots`
    // remembers for this mode, so switching back to a mode returns to its last slot.
    const auto n = RecordSlots::numSlots (librarianMode);

    bankRows.clear();

    for (int i = 0; i < n; ++i)
        bankRows.add (new ListEntry());

    bankListBox.setContentMode (librarianMode);
    bankListBox.updateContent();

    const auto r = slots.getSelectedSlot (librarianMode);
    bankListBox.setSelectedRows (onlyRow (r), juce::dontSendNotification);

    refreshShownRows();
    bankListBox.scrollToEnsureRowIsOnscreen (r);

    // Button captions and destinations depend on both the mode and the bank state. The name editor
    // is hidden in bank mode, and resized is run again to apply the per-mode visibility and
    // layout.
    const auto texts = LibrarianTables::buttonTextsFor (librarianMode, bankMode);
    requestButton.setButtonText (texts.request);
    sendButton.setButtonText (texts.send);
    saveButton.setButtonText (texts.save);
    loadButton.setButtonText (texts.load);

    setDestinations (LibrarianTables::destinationItemsFor (librarianMode, bankMode));

    nameEditor.setVisible (! bankMode);
    resized();
}

void PatchPatternSequence::refreshShownRows()
{
    // Validates and captions every slot without selecting any, then handles the current slot again
    // with select so that the editor shows its name.
    const auto kind = shownKind();

    for (int i = 0; i < RecordSlots::numSlots (librarianMode); ++i)
        updateEntry (i, false, false, kind);

    updateEntry (getCurrentSlot(), false, true, kind);
    bankListBox.repaint();
}

// Rebuilds the destination choices only when they differ. For example, going from single to bank
// mode with a different list resets the choice to item 0, while rebuilding the same mode keeps
// item 2 chosen.
void PatchPatternSequence::setDestinations (const juce::StringArray& items)
{
    juce::StringArray shown;

    for (int i = 0; i < destinationChooser.getNumItems(); ++i)
        shown.add (destinationChooser.getItemText (i));

    // The chosen destination stays while the choice on offer is the same.
    if (shown == items && destinationChooser.getSelectedItemIndex() >= 0)
        return;

    destinationChooser.clear (juce::dontSendNotification);
    destinationChooser.addItemList (items, 1);
    destinationChooser.setSelectedItemIndex (0, juce::dontSendNotification);
}

// Unknown kinds give a negative mode and are ignored, as is a slot outside that mode's range. The
// slot is validated even when its mode is not shown; a checksum is renewed only when select and
// storeChecksum are both true.
void PatchPatternSequence::updateEntry (int slot, bool storeChecksum, bool select, int kind)
{
    const auto mode = LibrarianTables::modeOfKind (kind);

    if (mode < 0 || ! juce::isPositiveAndBelow (slot, RecordSlots::numSlots ((LibrarianMode) mode)))
        return;

    const auto name = slots.validate ((LibrarianMode) mode, slot, select && storeChecksum);

    // The editor and the rows show the shown mode's records only.
    if (mode != librarianMode || ! juce::isPositiveAndBelow (slot, bankRows.size()))
        return;

    // Shown without a notification: only the user's typing renames a record.
    if (select && ! storeChecksum)
        showName (name);

    // With select, the whole list is repainted; otherwise only this row is repainted.
    bankRows.getObjectPointerUnchecked (slot)->text = LibrarianTables::rowCaption (slot, name);

    if (select)
        bankListBox.repaint();
    else
        bankListBox.repaintRow (slot);
}

//==============================================================================
void PatchPatternSequence::showName (const juce::String& name)
{
    // shownName is set before the text so that a late report of this same text compares equal and
    // is ignored.
    shownName = name;
    nameEditor.setText (name, juce::dontSendNotification);
}

void PatchPatternSequence::commitTypedName()
{
    // In bank mode the editor is hidden and no rename is pending. Otherwise a text that differs
    // from shownName is passed on as if the editor had reported it.
    if (! bankMode && nameEditor.getText() != shownName)
        textEditorTextChanged (nameEditor);
}

void PatchPatternSequence::textEditorTextChanged (juce::TextEditor& editor)
{
    // Renames the current slot of the shown mode. updateEntry is then called with storeChecksum
    // and select, which renews the record's checksum and recaptions its row while leaving the
    // user's text in the editor.
    const auto text = editor.getText();

    // The editor reports late: a text the tab put there itself is no edit.
    if (&editor != &nameEditor || text == shownName)
        return;

    shownName = text;
    const auto slot = getCurrentSlot();
    slots.rename (librarianMode, slot, text);
    updateEntry (slot, true, true, shownKind());
}

//==============================================================================
int PatchPatternSequence::getNumListRows (ListKind list) const noexcept
{
    // Any list other than the presets list counts as the bank list.
    return list == presetList ? presetRows.size() : bankRows.size();
}

ListEntry::Ptr PatchPatternSequence::getListEntry (ListKind list, int row) const
{
    const auto& rows = list == presetList ? presetRows : bankRows;
    // Returns null for a row outside the array, so painters and drags can ask for any index.
    return juce::isPositiveAndBelow (row, rows.size()) ? rows.getObjectPointerUnchecked (row) : nullptr;
}

juce::String PatchPatternSequence::getRowCaption (ListKind list, int row) const
{
    const auto entry = getListEntry (list, row);
    return entry != nullptr ? entry->text : juce::String();
}

// Gives the drag partner of each of the two lists, or null for any other list.
CustomListBox* PatchPatternSequence::getOtherList (const CustomListBox& list) noexcept
{
    if (&list == &bankListBox)
        return &presetListBox;

    if (&list == &presetListBox)
        return &bankListBox;

    return nullptr;
}

void PatchPatternSequence::listRowSelected (ListKind list, int row)
{
    // A preset row selected is only shown: the bank's current slot is the bank list's.
    if (list != bankList || ! juce::isPositiveAndBelow (row, RecordSlots::numSlots (librarianMode)))
        return;

    // Reselecting the current row does nothing, so no rename is committed and no slot is validated
    // again.
    if (row == getCurrentSlot())
        return;

    // The pending rename goes to the old slot before the selection moves.
    commitTypedName();
    slots.setSelectedSlot (librarianMode, row);
    updateEntry (row, false, true, shownKind());
}

void PatchPatternSequence::rowDropped (ListKind target, int targetRow, int sourceRow)
{
    // Drops work only in patches mode. Both rows are checked against the preset count, which is
    // used as the range of the bank slots too.
    if (owner == nullptr || librarianMode != patches || ! juce::isPositiveAndBelow (targetRow, PluginState::numPresets)
        || ! juce::isPositiveAndBelow (sourceRow, PluginState::numPresets))
        return;

    if (target == presetList)
    {
        // The plug-in state refuses a record whose magic or checksum is wrong.
        if (owner->getPluginState().storePreset (targetRow, slots.record (patches, sourceRow)))
            owner->getMidiProcessor().presetRewritten (targetRow);

        // The preset's caption and the window's patch list are refreshed even when the store was
        // refused.
        updatePresetEntry (targetRow);
        owner->updatePatchList();
        return;
    }

    commitTypedName();

    // Into a bank slot: the selection stays, and the name editor shows a new name only
    // when the slot filled is the current one.
    copyPresetInto (sourceRow, targetRow);
    // Uses the patch kind, and selects only when the filled slot is the current one, so the editor
    // shows the new name only in that case.
    updateEntry (targetRow, false, targetRow == getCurrentSlot(), patch);
}

// Needs a window; callers check for one. The preset lock is held for the whole copy, so the
// working preset cannot change part way through.
void PatchPatternSequence::copyPresetInto (int preset, int slot)
{
    auto& state = owner->getPluginState();
    const juce::ScopedLock lock (state.getPresetLock());
    slots.setRecord (patches, slot, state.getWorkingPreset (preset));
}

//==============================================================================
void PatchPatternSequence::buttonClicked (juce::Button* button)
{
    if (owner == nullptr)
        return;

    // Every branch below can change the mode, the bank state or slot contents, so a pending rename
    // is saved first.
    commitTypedName();

    // A radio group reports the button it turned off too: only the one turned on counts.
    if (button == &patchesButton || button == &patternButton || button == &sequencesButton)
    {
        if (! button->getToggleState())
            return;

        librarianMode = button == &patchesButton ? patches : button == &patternButton ? patterns : sequences;
    }
    else if (button == &bankButton || button == &singleButton)
    {
        if (! button->getToggleState())
            return;

        bankMode = button == &bankButton;
    }
    else if (button == &copyFromPresetsButton)
    {
        // Copies each preset into the slot of the same index without selecting. The current slot's
        // name reaches the editor through the rebuild at the end of this method.
        for (int i = 0; i < PluginState::numPresets; ++i)
        {
            copyPresetInto (i, i);
            updateEntry (i, false, false, patch);
        }
    }
    else if (button == &copyToPresetsButton)
    {
        // Stores each slot as the preset of the same index, and tells the link only about the
        // stores that were accepted. The window's patch list is updated once, after the loop.
        auto& state = owner->getPluginState();

        for (int i = 0; i < PluginState::numPresets; ++i)
        {
            if (state.storePreset (i, slots.record (patches, i)))
                owner->getMidiProcessor().presetRewritten (i);

            updatePresetEntry (i);
        }

        owner->updatePatchList();
    }
    else if (button == &clearSlotsButton)
    {
        slots.clear (librarianMode);
    }
    else if (button == &requestButton)
    {
        // Request and send leave the slots unchanged, so they return without rebuilding the list.
        request();
        return;
    }
    else if (button == &sendButton)
    {
        send();
        return;
    }
    else if (button == &saveButton || button == &loadButton)
    {
        // The proposed file name comes from the bank state, the chosen destination and the
        // editor's text.
        const auto name = LibrarianCommands::proposedFileName (bankMode, destinationChooser.getSelectedItemIndex(), nameEditor.getText());
        loadOrSaveFile (button == &saveButton, name);
    }

    // Every other branch ends by rebuilding the bank list, its texts and its destinations for the
    // new state.
    refreshLoadSaveList();
}

void PatchPatternSequence::request()
{
    // The job and its bytes depend on the mode, the bank state and the destination index.
    const auto r = LibrarianCommands::requestFor (librarianMode, bankMode, destinationChooser.getSelectedItemIndex());
    // A refused job: the link's status line tells why.
    owner->getMidiProcessor().postJob (r.job, static_cast<const juce::uint8*> (r.data.getData()), (int) r.data.getSize());
}

void PatchPatternSequence::send()
{
    auto& link = owner->getMidiProcessor();
    // Encoding uses the link's device and channel bytes; an empty result means there is nothing to
    // send.
    const auto encoded = LibrarianCommands::encodeSend (slots, librarianMode, bankMode, destinationChooser.getSelectedItemIndex(),
                                                        link.deviceByte, link.channelByte);

    if (encoded.getSize() > 0)
        link.sendSysExData (static_cast<const juce::uint8*> (encoded.getData()), (juce::uint32) encoded.getSize(), 0);
}

void PatchPatternSequence::comboBoxChanged (juce::ComboBox* chooser)
{
    if (chooser != &factoryBankChooser)
        return;

    // Loads the chosen bank. Resetting to id 0 then shows the prompt again, so picking the same
    // bank again is reported again; the reset sends no notification, so this method is not
    // re-entered.
    const auto index = factoryBankChooser.getSelectedItemIndex();

    if (juce::isPositiveAndBelow (index, LibrarianTables::numFactoryBanks))
        loadFactoryBank (index);

    factoryBankChooser.setSelectedId (0, juce::dontSendNotification);
}

void PatchPatternSequence::loadFactoryBank (int bank)
{
    // Any bank index outside the factory banks loads bank 0. The bytes then take the same path as
    // a patch bank received from the link.
    const auto* data = FactoryBanks::getBank (juce::isPositiveAndBelow (bank, FactoryBanks::numBanks) ? bank : 0);
    bankReceived (patches, data, FactoryBanks::bankSize);
}

//==============================================================================
void PatchPatternSequence::patchBankReceived (const juce::uint8* data, int numBytes) { bankReceived (patches, data, numBytes); }
void PatchPatternSequence::patternBankReceived (const juce::uint8* data, int numBytes) { bankReceived (patterns, data, numBytes); }
void PatchPatternSequence::sequenceBankReceived (const juce::uint8* data, int numBytes) { bankReceived (sequences, data, numBytes); }

void PatchPatternSequence::bankReceived (LibrarianMode mode, const juce::uint8* data, int numBytes)
{
    // Data that is missing or shorter than the mode's bank is dropped, leaving the slots
    // unchanged.
    if (data == nullptr || numBytes < RecordSlots::bankSize (mode))
        return;

    // The pending rename is applied before the bank replaces the records.
    commitTypedName();
    slots.setBank (mode, data);

    // Another mode's bank is checked and shown when its mode is next shown.
    if (mode == librarianMode)
        refreshShownRows();
}

void PatchPatternSequence::singleRecordReceived (int kind, const juce::uint8* data, int numBytes)
{
    // The kind chooses the mode, whatever mode is shown. A record shorter than its kind's size is
    // dropped.
    const auto mode = LibrarianTables::modeOfKind (kind);

    if (mode < 0 || data == nullptr || numBytes < RecordSlots::recordSize ((LibrarianMode) mode))
        return;

    commitTypedName();
    const auto m = (LibrarianMode) mode;
    // The record replaces the selected slot of its own mode. Its row and name are shown only when
    // that mode is on screen; otherwise refreshShownRows checks it later.
    const auto slot = slots.getSelectedSlot (m);
    slots.setRecord (m, slot, data);

    if (m == librarianMode)
        updateEntry (slot, false, true, kind);
}

//==============================================================================
void PatchPatternSequence::showBox (const juce::String& title, const juce::String& text)
{
    // Without a window, no box is shown.
    if (owner != nullptr)
        owner->getDialogSeam().showMessageBox (*this, { title, text, "OK" });
}

void PatchPatternSequence::loadOrSaveFile (bool save, const juce::String& defaultName)
{
    if (owner == nullptr)
        return;

    // The file kind (title word, extension, description and size) depends on both the mode and the
    // bank state. The dialog starts from the window's remembered path.
    const auto& info = LibrarianTables::fileKindFor (librarianMode, bankMode);
    const auto remembered = owner->getRememberedPath();

    DialogSeam::FileRequest request;
    request.title = juce::String (save ? "Save " : "Load ") + info.titleWord;
    request.instructions = save ? "Please choose the filename and location..." : "Please choose the file that you want to load...";
    request.filterPattern = juce::String ("*") + info.extension;
    request.filterDescription = info.description;

    // The answer goes to the mode, bank state and slot the dialog was opened for.
    const auto mode = librarianMode;
    const auto bank = bankMode;
    const auto slot = getCurrentSlot();

    if (save)
    {
        // Record names are outside input: the proposal is made a legal file name.
        request.start = DialogPaths::saveStartFor (remembered, defaultName, info.extension);
        owner->getDialogSeam().chooseFileToSave (*this, request, [this, mode, bank, slot] (const juce::File& chosen)
        {
            saveChosen (mode, bank, slot, chosen);
        });
    }
    else
    {
        request.start = DialogPaths::openStartFor (remembered);
        owner->getDialogSeam().chooseFileToOpen (*this, request, [this, mode, bank, slot] (const juce::File& chosen)
        {
            loadChosen (mode, bank, slot, chosen);
        });
    }
}

void PatchPatternSequence::saveChosen (LibrarianMode mode, bool bank, int slot, const juce::File& chosen)
{
    // A default-constructed File is taken as no choice, and nothing is written.
    if (chosen == juce::File())
        return;

    const auto& info = LibrarianTables::fileKindFor (mode, bank);
    // Either the whole bank of the captured mode or the captured slot's record is written,
    // info.size bytes long; with no data, no file is written.
    const auto* data = bank ? slots.bank (mode) : slots.record (mode, slot);

    if (data != nullptr)
        ChosenFileWriter::write (*owner, *this, chosen, info.extension, data, (size_t) info.size);
}

void PatchPatternSequence::loadChosen (LibrarianMode mode, bool bank, int slot, const juce::File& chosen)
{
    // A default-constructed File is taken as no choice, and nothing changes.
    if (chosen == juce::File())
        return;

    const auto& info = LibrarianTables::fileKindFor (mode, bank);
    // The chosen path is remembered even when the read below fails.
    owner->setDefaultPath (chosen.getFullPathName());

    // Read whole into a buffer of our own first: a file of the wrong size, or one that
    // changes while it is read, leaves every slot as it was.
    juce::MemoryBlock staging;
    // The reader accepts only a file of exactly the kind's size.
    const auto status = makeReader (FileReader::SizeRange::exactly (info.size))->read (chosen, staging);

    // A path that is not a file, or a file of the wrong size, gets the kind's own size message.
    if (status == FileReader::Status::notAFile || status == FileReader::Status::wrongSize)
    {
        showBox ("Error", info.sizeError);
        return;
    }

    // Any other failure, or a buffer whose size still differs from the kind's size, gets a general
    // message.
    if (status != FileReader::Status::ok || (int) staging.getSize() != info.size)
    {
        showBox ("Error", "Problem opening file");
        return;
    }

    const auto* bytes = static_cast<const juce::uint8*> (staging.getData());
    // The pending rename is applied before the file's bytes replace the records.
    commitTypedName();

    if (bank)
        slots.setBank (mode, bytes);
    else
        slots.setRecord (mode, slot, bytes);

    // The bytes go to the captured slot even if the selection has moved since. The list is rebuilt
    // only when the captured mode is the one shown.
    if (mode == librarianMode)
        refreshLoadSaveList();
}

//==============================================================================
void PatchPatternSequence::resized()
{
    // The layout depends on the mode. The presets caption, list and copy buttons show only in
    // patches mode, and the factory chooser only in patches bank mode.
    const auto b = LibrarianLayout::compute (getWidth(), getHeight(), librarianMode);
    const bool withPresets = librarianMode == patches;

    bankCaption.setText (LibrarianTables::infoFor (librarianMode).bankCaption, juce::dontSendNotification);

    presetsCaption.setVisible (withPresets);
    presetListBox.setVisible (withPresets);
    copyToPresetsButton.setVisible (withPresets);
    copyFromPresetsButton.setVisible (withPresets);
    factoryBankChooser.setVisible (withPresets && bankMode);

    // Row heights stay at least 1 even when the layout gives a zero caption height.
    bankListBox.setRowHeight (juce::jmax (1, b.captionHeight));
    presetListBox.setRowHeight (juce::jmax (1, b.captionHeight));

    patchesButton.setBounds (boundsOf (b.patchesButton));
    patternButton.setBounds (boundsOf (b.patternButton));
    sequencesButton.setBounds (boundsOf (b.sequencesButton));
    singleButton.setBounds (boundsOf (b.singleButton));
    bankButton.setBounds (boundsOf (b.bankButton));
    loadButton.setBounds (boundsOf (b.loadButton));
    saveButton.setBounds (boundsOf (b.saveButton));
    nameEditor.setBounds (boundsOf (b.nameEditor));
    factoryBankChooser.setBounds (boundsOf (b.factoryBankChooser));
    requestButton.setBounds (boundsOf (b.requestButton));
    sendButton.setBounds (boundsOf (b.sendButton));
    destinationChooser.setBounds (boundsOf (b.destinationChooser));
    clearSlotsButton.setBounds (boundsOf (b.clearSlotsButton));
    bankCaption.setBounds (boundsOf (b.bankCaption));
    bankListBox.setBounds (boundsOf (b.bankList));
    presetsCaption.setBounds (boundsOf (b.presetsCaption));
    presetListBox.setBounds (boundsOf (b.presetList));
    copyToPresetsButton.setBounds (boundsOf (b.copyToPresetsButton));
    copyFromPresetsButton.setBounds (boundsOf (b.copyFromPresetsButton));

    // The lists are updated after they receive their new bounds.
    bankListBox.updateContent();
    presetListBox.updateContent();

    // The lists were filled and their rows selected before they had a size, which scrolled
    // each selected row to the top of an empty view. At the first real size they start from
    // their first row again, with the selected row in view.
    if (! listsPlaced && ! bankListBox.getBounds().isEmpty())
    {
        // Runs once only: later layouts keep whatever scroll position the user has chosen.
        listsPlaced = true;

        for (auto* list : { &bankListBox, &presetListBox })
        {
            list->getViewport()->setViewPosition (0, 0);
            list->scrollToEnsureRowIsOnscreen (list->getSelectedRow());
        }
    }
}
} // namespace kelpo
