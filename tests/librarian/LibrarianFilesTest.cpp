/*
 * Tests how the librarian tab saves and loads files. It covers a byte-exact round trip for every
 * file kind, refusal of files of the wrong size and of folders, files that vanish or shrink while
 * being read, targets that cannot be written, the proposed save name, unreadable files, and
 * records whose magic is broken. The fixture extends LibrarianTab with a temporary folder and
 * helpers that fill slots, write and read files, and check the fake dialog seam's newest message
 * box. Each test clicks the tab's buttons and answers the fake dialogs. It then compares a
 * snapshot of all three modes' slots, so a change to any mode shows.
 */
#include "librarian/LibrarianTestSupport.h"
#include "support/ChangingFileReader.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

namespace kelpo
{
namespace
{
using namespace test;
using Kind = FakeDialogSeam::Kind;


// One file kind: a mode together with bank or single, the two things that choose the kind.
struct FileCase
{
    // Which mode's slots the case saves or loads; with bank it picks the kind's title, extension
    // and size.
    LibrarianMode mode;
    // True for a whole-bank file; false for a single record taken from the current slot.
    bool bank;
};

// All six pairs of the three modes with bank and single, so every loop covers every file kind.
const FileCase everyKind[] { { patches, true }, { patches, false }, { patterns, true },
                             { patterns, false }, { sequences, true }, { sequences, false } };

// Labels a case with its kind's title word, for SCOPED_TRACE output.
juce::String nameOf (const FileCase& c)
{
    return LibrarianTables::fileKindFor (c.mode, c.bank).titleWord;
}

// The librarian tab fixture with a private folder for files. The tests expect save and open
// dialogs to start inside that folder.
struct LibrarianFiles : LibrarianTab
{
    // The folder is created here from the temporary file's path. The default path names a child
    // called "earlier" that is never created, while tests expect proposed names to sit directly in
    // the folder.
    LibrarianFiles()
    {
        folder.createDirectory();
        window->setDefaultPath (folder.getChildFile ("earlier").getFullPathName());
    }

    /** Fills every slot of every mode with valid records and selects slot 3 of each. */
    void fillAll (juce::uint32 seed)
    {
        // Each mode's seed is offset by 1000 times its enum value, so every mode gets different
        // record contents.
        for (auto mode : { patches, patterns, sequences })
        {
            const auto bank = bankOf (mode, seed + 1000 * (juce::uint32) mode);
            // Writes straight into the slot storage, without going through the UI.
            std::copy (bank.begin(), bank.end(), tab().getSlots().bank (mode));
            // Switches to that mode in single, so the row selection below applies to this mode's
            // list.
            show (mode, false);
            // Slot 3 becomes each mode's current slot. Single-record saves and loads in the tests
            // use it, at byte offset 3 × recordSize.
            tab().bankListBox.selectRow (3);
        }
    }

    // Replaces any earlier file of that name. The returned file is what gets handed to the fake
    // dialog.
    juce::File write (const juce::String& name, const LibBytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Reads the whole file into a LibBytes so it can be compared with slot bytes.
    static LibBytes contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* data = (const juce::uint8*) block.getData();
        return LibBytes (data, data + block.getSize());
    }

    // All three modes' banks joined in a fixed order (patches, patterns, sequences). Comparing two
    // of these snapshots detects a change to any mode, not just the one shown.
    LibBytes everySlot()
    {
        LibBytes all;

        for (auto mode : { patches, patterns, sequences })
        {
            const auto b = bankBytes (tab(), mode);
            all.insert (all.end(), b.begin(), b.end());
        }

        return all;
    }

    ::testing::AssertionResult lastBoxIs (const juce::String& title, const juce::String& text)
    {
        // Returns an AssertionResult, so a failure prints the newest dialog's title and text. It
        // passes only when that dialog is a message box with the given title and text and an "OK"
        // button.
        if (dialogs.getRequests().empty())
            return ::testing::AssertionFailure() << "no dialog at all";

        // Only the newest request counts; earlier dialogs are ignored.
        const auto& r = dialogs.getRequests().back();

        if (r.kind != Kind::messageBox || r.title != title || r.text != text || r.buttonText != "OK")
            return ::testing::AssertionFailure() << "last dialog: \"" << r.title << "\" / \"" << r.text << "\"";

        return ::testing::AssertionSuccess();
    }

    /** Clicks Load and answers its dialog with the file. */
    void load (const juce::File& file)
    {
        // The ASSERTs in this void helper end only the helper on failure; the calling test goes
        // on.
        click (tab().loadButton);
        ASSERT_EQ (dialogs.numUnanswered(), 1);
        ASSERT_TRUE (dialogs.answerOpen (file));
    }

    // Gives a unique path for the test's folder.
    juce::TemporaryFile folderName;
    // Declared after folderName, so folderName already exists when this initialiser reads its
    // path.
    juce::File folder { folderName.getFile() };
};
} // namespace

// Round trip for each kind: save to a file, clear the slots, load the file back, and compare.
TEST_F (LibrarianFiles, EveryKindSavedAndLoadedBackIsByteIdentical)
{
    // Every mode's bank is full and slot 3 is selected in each one.
    fillAll (1);

    for (const auto& c : everyKind)
    {
        SCOPED_TRACE (nameOf (c));
        show (c.mode, c.bank);
        const auto& info = LibrarianTables::fileKindFor (c.mode, c.bank);
        const auto before = bankBytes (tab(), c.mode);
        // Byte offset of slot 3 in the bank. For example, with the 4096-byte patch records used
        // elsewhere in these tests, it is 12288.
        const auto offset = (size_t) (3 * RecordSlots::recordSize (c.mode));
        // The expected file content: the whole bank for a bank kind, or the info.size bytes of
        // slot 3 for a single kind.
        const LibBytes expected = c.bank ? before : LibBytes (before.begin() + (long) offset, before.begin() + (long) offset + (long) info.size);

        click (tab().saveButton);
        ASSERT_EQ (dialogs.numUnanswered(), 1);
        const auto request = dialogs.getRequests().back();
        EXPECT_EQ (request.kind, Kind::saveFile);
        EXPECT_EQ (request.title, "Save " + juce::String (info.titleWord));
        EXPECT_EQ (request.instructions, "Please choose the filename and location...");
        EXPECT_EQ (request.filterPattern, "*" + juce::String (info.extension));
        EXPECT_EQ (request.filterDescription, info.description);
        // A bank is proposed as "bank_0" (destination index 0 is selected). A single record is
        // proposed under its name with surrounding spaces trimmed.
        const auto proposed = c.bank ? juce::String ("bank_0") : Records::getPatchName (expected.data()).trim();
        EXPECT_EQ (request.start, folder.getChildFile (proposed + info.extension));

        // The answer has no extension; the next line expects the kind's extension to be added to
        // the file that gets written.
        ASSERT_TRUE (dialogs.answerSave (folder.getChildFile ("saved")));
        const auto saved = folder.getChildFile ("saved" + juce::String (info.extension));
        EXPECT_TRUE (contentsOf (saved) == expected);
        // A successful save makes the written file the remembered path.
        EXPECT_EQ (window->getRememberedPath(), saved.getFullPathName());

        // Emptying the slots first means only the load can bring their bytes back.
        click (tab().clearSlotsButton);
        ASSERT_EQ (bankBytes (tab(), c.mode), LibBytes (before.size(), 0));

        click (tab().loadButton);
        ASSERT_EQ (dialogs.numUnanswered(), 1);
        const auto open = dialogs.getRequests().back();
        EXPECT_EQ (open.kind, Kind::openFile);
        EXPECT_EQ (open.title, "Load " + juce::String (info.titleWord));
        EXPECT_EQ (open.instructions, "Please choose the file that you want to load...");
        EXPECT_EQ (open.filterPattern, "*" + juce::String (info.extension));
        // The load dialog starts at the file just saved, the remembered path.
        EXPECT_EQ (open.start, saved);

        ASSERT_TRUE (dialogs.answerOpen (saved));
        EXPECT_EQ (dialogs.numUnanswered(), 0);

        // A bank load restores every slot. A single load fills only the current slot 3 and shows
        // its name in the editor.
        if (c.bank)
        {
            EXPECT_TRUE (bankBytes (tab(), c.mode) == before);
        }
        else
        {
            EXPECT_TRUE (slotBytes (tab(), c.mode, 3) == expected);
            EXPECT_EQ (tab().nameEditor.getText(), Records::getPatchName (expected.data()));
            // The clear emptied every slot of the mode and only slot 3 was reloaded, so the rest
            // of the bank is put back by hand.
            std::copy (before.begin(), before.end(), tab().getSlots().bank (c.mode));
        }

        // Loading keeps slot 3 as the current slot.
        EXPECT_EQ (tab().getCurrentSlot(), 3);
        // The list's row caption for slot 3 matches the name in the original bank bytes.
        EXPECT_EQ (tab().getRowCaption (bankList, 3), LibrarianTables::rowCaption (3, Records::getPatchName (before.data() + offset)));
    }
}

// Each kind refuses a file one byte short, one byte long, empty, or a folder. The message box is
// the kind's own size error and no slot changes.
TEST_F (LibrarianFiles, AFileOfAnyOtherSizeOrAFolderIsRefusedWithItsKindsBoxAndChangesNothing)
{
    fillAll (2);

    for (const auto& c : everyKind)
    {
        show (c.mode, c.bank);
        const auto& info = LibrarianTables::fileKindFor (c.mode, c.bank);
        const auto slotsBefore = everySlot();
        // Sizes info.size − 1 and info.size + 1 catch a check that is off by one in either
        // direction. The folder itself is the last choice.
        const juce::File chosen[] { write ("short", LibBytes ((size_t) info.size - 1, 0)), write ("long", LibBytes ((size_t) info.size + 1, 0)),
                                    write ("empty", {}), folder };

        for (const auto& file : chosen)
        {
            SCOPED_TRACE (nameOf (c) + " " + file.getFileName());
            load (file);
            EXPECT_TRUE (lastBoxIs ("Error", info.sizeError));
            ASSERT_TRUE (dialogs.dismissBox());
            // The snapshot covers all modes, so a partial write to any mode would fail here.
            EXPECT_TRUE (everySlot() == slotsBefore);
        }
    }
}

// A file whose size is right but that changes while being read gives "Problem opening file", and
// no slot changes.
TEST_F (LibrarianFiles, AFileThatVanishesOrShrinksAfterItsSizeCheckIsReportedAndChangesNothing)
{
    fillAll (3);

    for (auto change : { test::ChangingFileReader::Change::removed, test::ChangingFileReader::Change::shrunk })
    {
        // Replaces how the tab makes its file reader. Each load now gets a ChangingFileReader
        // built from the accepted sizes and the change for this round.
        tab().setReaderMaker ([change] (FileReader::SizeRange sizes) { return std::make_unique<test::ChangingFileReader> (sizes, change); });

        for (const auto& c : everyKind)
        {
            // The change shows in the trace as its integer value.
            SCOPED_TRACE (nameOf (c) + " " + juce::String ((int) change));
            show (c.mode, c.bank);
            const auto slotsBefore = everySlot();
            // A full bank or record of the right size is written. The error can only come from the
            // reader's change, not from the size check on the file as written.
            load (write ("changing", c.bank ? bankOf (c.mode, 9) : recordOf (c.mode, 9, "Changing")));
            EXPECT_TRUE (lastBoxIs ("Error", "Problem opening file"));
            ASSERT_TRUE (dialogs.dismissBox());
            EXPECT_TRUE (everySlot() == slotsBefore);
        }
    }
}

// Saving a sequence bank fails in three ways. Each time the remembered path stays, the existing
// file keeps its bytes, and no stray files are left.
TEST_F (LibrarianFiles, AnUnwritableTargetIsReportedAndTheOldFileStays)
{
    fillAll (4);
    show (sequences, true);

    // A folder carrying a bank file's name, used as a target that cannot be replaced.
    const auto inPlace = folder.getChildFile ("old.bseq");
    ASSERT_TRUE (inPlace.createDirectory());
    // An existing 100-byte file of 0x5A. Its bytes must survive a write that fails part way.
    const auto existing = write ("kept.bseq", LibBytes (100, 0x5A));
    // Captured so each failure can be shown to leave the remembered path alone.
    const auto remembered = window->getRememberedPath();

    // A folder missing, a folder in the target's place, and a write that fails part way
    // over an existing file (a file-size limit, as a full disk does).
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // The trace shows the attempt number: 0 is the missing folder, 1 the folder in place, 2
        // the size limit.
        SCOPED_TRACE (attempt);
        click (tab().saveButton);
        ASSERT_EQ (dialogs.numUnanswered(), 1);

        if (attempt < 2)
        {
            // Attempt 0 names a file in a folder that does not exist. Attempt 1 names the folder
            // created above.
            ASSERT_TRUE (dialogs.answerSave (attempt == 0 ? folder.getChildFile ("missing/bank.bseq") : inPlace));
        }
        else
        {
            // Saves the current RLIMIT_FSIZE so it can be put back right after the save.
            rlimit previous {};
            ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
            // Past the size limit the process gets SIGXFSZ. Ignoring it makes the write fail with
            // an error instead of killing the test.
            const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limited = previous;
            // Only the soft limit drops, to 4096 bytes. A write past that fails part way.
            limited.rlim_cur = 4096;
            ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);
            // The result is held in a local so the limit and the signal handler are restored
            // before the ASSERT can end the test.
            const bool answered = dialogs.answerSave (existing);
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
            ASSERT_TRUE (answered);
        }

        EXPECT_TRUE (lastBoxIs ("Error", "Problem opening file"));
        ASSERT_TRUE (dialogs.dismissBox());
        EXPECT_EQ (window->getRememberedPath(), remembered);
    }

    // After all three attempts the target folder is still a folder.
    EXPECT_TRUE (inPlace.isDirectory());
    // The failed write left the old file's 100 bytes as they were.
    EXPECT_EQ (contentsOf (existing), LibBytes (100, 0x5A));
    // The save did not create the missing parent folder.
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    // Only old.bseq and kept.bseq remain, so no partial or temporary file was left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// The proposed save name comes from the name editor. Path parts are dropped and the name is placed
// in the remembered folder.
TEST_F (LibrarianFiles, TheProposedNameIsALegalFileNameInTheRememberedFolder)
{
    // Puts a valid record in patch slot 0 so the single-patch save has a record to offer.
    putRecord (patches, 0, recordOf (patches, 1, "x"));
    tab().refreshLoadSaveList();

    struct Case { const char* typed; const char* proposed; };
    // Slashes and dots that form path parts are removed and spaces are trimmed. A name left empty
    // (".." or blanks) makes the dialog start at the folder itself.
    const Case cases[] { { "../../etc/passwd", "etcpasswd.patch" }, { "a/b", "ab.patch" }, { " Warm Pad ", "Warm Pad.patch" },
                         { "..", "" }, { "  ", "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // With dontSendNotification the record is not renamed. The proposal still follows the
        // editor's text.
        tab().nameEditor.setText (c.typed, juce::dontSendNotification);
        click (tab().saveButton);
        ASSERT_EQ (dialogs.numUnanswered(), 1);
        const auto start = dialogs.getRequests().back().start;
        EXPECT_EQ (start, juce::String (c.proposed).isEmpty() ? folder : folder.getChildFile (c.proposed));
        // Cancelling writes nothing; the final count checks this.
        ASSERT_TRUE (dialogs.cancel());
    }

    show (patches, true);
    // In bank mode the proposal is "bank_" plus the destination index, here 2.
    tab().destinationChooser.setSelectedItemIndex (2, juce::dontSendNotification);
    click (tab().saveButton);
    EXPECT_EQ (dialogs.getRequests().back().start, folder.getChildFile ("bank_2.bpatch"));
    ASSERT_TRUE (dialogs.cancel());
    // None of the cancelled saves created any file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A file without read permission is reported and loads nothing.
TEST_F (LibrarianFiles, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    fillAll (6);
    show (patches, false);
    const auto file = write ("locked.patch", recordOf (patches, 7, "Locked"));
    // Mode 0 takes away all permissions.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // Root reads it all the same (CI runs as root); the cases above cover it there.
    if (juce::FileInputStream probe (file); probe.openedOk())
        GTEST_SKIP() << "this user reads a file without read permission";

    // Snapshot taken after the skip check, so it is only used when the file really cannot be read.
    const auto before = everySlot();
    load (file);
    EXPECT_TRUE (lastBoxIs ("Error", "Problem opening file"));
    EXPECT_TRUE (everySlot() == before);
}

// A record whose magic is broken loads as an empty slot, with no error box.
TEST_F (LibrarianFiles, ARecordWithoutItsMagicLoadsAsAnEmptySlot)
{
    auto bad = recordOf (patches, 5, "Bad");
    // Flipping bit 0x10 of byte 1 breaks the magic while the size stays valid.
    bad[1] ^= 0x10;
    // Nothing was selected, so the load goes into slot 0, the fresh tab's current slot.
    load (write ("bad.patch", bad));
    // The slot is zeroed across all 4096 bytes of a patch record.
    EXPECT_EQ (slotBytes (tab(), patches, 0), LibBytes (4096, 0));
    // An empty slot's name shows as a single space.
    EXPECT_EQ (tab().nameEditor.getText(), " ");
    // No dialog is left open: the broken record is quietly emptied, not reported.
    EXPECT_EQ (dialogs.numUnanswered(), 0);
}
} // namespace kelpo
#include "support/ChangingFileReader.h"
