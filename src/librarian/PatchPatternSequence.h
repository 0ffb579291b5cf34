#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/FileReader.h"
#include "librarian/CustomListBox.h"
#include "librarian/LibrarianTables.h"
#include "librarian/ListEntry.h"
#include "librarian/RecordSlots.h"

#include <functional>
#include <memory>

namespace kelpo
{
class HoldingWindowComponent;

/** The "Patch/Pattern/Sequence" tab: the librarian.

    It keeps its own record slots (50 patches, 8 patterns, 8 sequences) for as long as the
    window is open, shows one mode's slots in the bank list and, in patches mode, the
    plug-in's presets beside them. A slot selected in the bank list is the current record of
    its mode: the name editor renames it and the single commands act on it. Records come
    from the synthesizer, from files, from the factory banks and from the presets, and go
    back the same ways.

    Message thread only. It reaches the plug-in state, the link and the dialogs through its
    window.
*/
class PatchPatternSequence : public juce::Component,
                             public juce::DragAndDropContainer,
                             private juce::Button::Listener,
                             private juce::TextEditor::Listener,
                             private juce::ComboBox::Listener
{
public:
    /** How record files are read; tests give a reader that changes the file while it reads. */
    using ReaderMaker = std::function<std::unique_ptr<FileReader> (FileReader::SizeRange)>;

private:
    // Before the widgets: the lists read the rows as they are made.
    HoldingWindowComponent* const owner;
    juce::LookAndFeel_V4* const look;

    juce::ReferenceCountedArray<ListEntry> bankRows, presetRows;
    RecordSlots slots;
    LibrarianMode librarianMode = patches;
    bool bankMode = false;

    // The name the editor shows for the current record, as the tab put it there: a text
    // that differs from it is the user's.
    juce::String shownName { " " };

    ReaderMaker makeReader;

    // Set at the first layout that gives the lists a size.
    bool listsPlaced = false;

public:
    PatchPatternSequence (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~PatchPatternSequence() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }
    juce::LookAndFeel_V4* getLook() const noexcept { return look; }

    //==============================================================================
    /** Rebuilds the presets list from the plug-in's presets. */
    void refreshPresetList();
    /** Rebuilds the bank list, the texts and the destinations for the mode and bank state. */
    void refreshLoadSaveList();
    /** Refreshes one presets-list row (0..49). */
    void updatePresetEntry (int index);
    /** Validates a slot of the kind, writes its row caption and, with `select`, shows its
        name (with `storeChecksum` too, renews its checksum instead). */
    void updateEntry (int slot, bool storeChecksum, bool select, int kind);

    //==============================================================================
    // Received from the synthesizer, through the link's timer. Each takes at least the
    // kind's bytes from data (numBytes counts what is there); fewer are dropped.
    void patchBankReceived (const juce::uint8* data, int numBytes);
    void patternBankReceived (const juce::uint8* data, int numBytes);
    void sequenceBankReceived (const juce::uint8* data, int numBytes);
    /** Lands in its own kind's selected slot, whatever mode shows. */
    void singleRecordReceived (int kind, const juce::uint8* data, int numBytes);

    /** Bank 1, 2 or 3, any other value bank 0, into the 50 patch slots. */
    void loadFactoryBank (int bank);

    /** Opens the save or load dialog of the mode's file kind, proposing defaultName. */
    void loadOrSaveFile (bool save, const juce::String& defaultName);

    void setReaderMaker (ReaderMaker maker) { makeReader = std::move (maker); }

    //==============================================================================
    LibrarianMode getMode() const noexcept { return librarianMode; }
    bool isBankMode() const noexcept { return bankMode; }
    int getCurrentSlot() const noexcept { return slots.getSelectedSlot (librarianMode); }
    RecordSlots& getSlots() noexcept { return slots; }

    /** The caption of a row, empty for a row that does not exist. */
    juce::String getRowCaption (ListKind list, int row) const;

    // The lists' model.
    int getNumListRows (ListKind list) const noexcept;
    ListEntry::Ptr getListEntry (ListKind list, int row) const;
    void listRowSelected (ListKind list, int row);
    void rowDropped (ListKind target, int targetRow, int sourceRow);
    CustomListBox* getOtherList (const CustomListBox& list) noexcept;

    void resized() override;
    void paint (juce::Graphics&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override {}

    //==============================================================================
    juce::TextButton patchesButton { "Patches" }, patternButton { "Pattern" }, sequencesButton { "Sequences" };
    juce::TextButton singleButton, bankButton, saveButton, loadButton, clearSlotsButton, copyToPresetsButton,
        copyFromPresetsButton;
    juce::TextButton requestButton { "Request" }, sendButton { "Send" };
    juce::Label bankCaption, presetsCaption;
    juce::TextEditor nameEditor;
    juce::ComboBox destinationChooser, factoryBankChooser;
    CustomListBox bankListBox, presetListBox;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void showName (const juce::String& name);
    /** A name the user typed and the editor has not reported yet goes to the record it was
        typed for, before the selection or the mode changes. */
    void commitTypedName();
    void refreshShownRows();
    void bankReceived (LibrarianMode mode, const juce::uint8* data, int numBytes);
    void setDestinations (const juce::StringArray& items);
    void request();
    void send();
    void saveChosen (LibrarianMode mode, bool bank, int slot, const juce::File& chosen);
    void loadChosen (LibrarianMode mode, bool bank, int slot, const juce::File& chosen);
    void showBox (const juce::String& title, const juce::String& text);
    void copyPresetInto (int preset, int slot);
    RecordKind shownKind() const noexcept { return LibrarianTables::infoFor (librarianMode).kind; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPatternSequence)
};
} // namespace kelpo
