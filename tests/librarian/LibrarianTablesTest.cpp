/*
 * Checks the librarian's fixed tables, its record slots, the commands it builds and its layout
 * arithmetic, each against literal expected values. Records are built by a local helper so that
 * each one passes the record check before a test alters it. The slot tests corrupt single bytes to
 * reach the keep and zero branches of validation. The layout tests trace the window through the
 * grid formulas and their floors, and through pointer-to-row mapping.
 */
#include <gtest/gtest.h>

#include "core/Crc32.h"
#include "librarian/LibrarianCommands.h"
#include "librarian/LibrarianLayout.h"
#include "librarian/LibrarianTables.h"
#include "librarian/RecordSlots.h"
#include "link/MidiJob.h"
#include "link/SysExCodec.h"

#include <vector>

namespace kelpo
{
namespace
{
using Bytes = std::vector<juce::uint8>;

/** A valid record of a mode's kind with a name and bytes from a seed. */
void makeRecord (juce::uint8* r, LibrarianMode mode, const char* name, juce::uint8 seed)
{
    // The layout gives the byte count to fill, so one helper serves all three modes even though
    // their record sizes differ.
    const auto& layout = LibrarianTables::infoFor (mode).layout;

    // Each byte is seed + 7 × index, wrapping modulo 256, so records made with different seeds
    // differ throughout.
    for (int i = 0; i < layout.size; ++i)
        r[i] = (juce::uint8) (seed + i * 7);

    // The name is written after the fill and the header is renewed last, so the header is computed
    // over the final bytes, name included.
    char name16[Records::nameLength];
    Records::nameToSixteenBytes (name, name16);
    Records::setPatchName (name16, r);
    Records::renewHeader (r, layout);
}
} // namespace

// The caption numbers rows from one with two digits: index 0 gives 01, index 8 gives 09 and index
// 9 gives 10.
TEST (LibrarianTables, RowCaptionsSwitchFromTheTwoDigitFormAfterTheNinthRow)
{
    struct Case { int index; const char* caption; };
    const Case cases[] { { 0, "[01] Bass" }, { 8, "[09] Bass" }, { 9, "[10] Bass" }, { 49, "[50] Bass" } };

    for (const auto& c : cases)
        EXPECT_EQ (LibrarianTables::rowCaption (c.index, "Bass"), c.caption);
}

TEST (LibrarianTables, ModeKindsAndTheirValuesAliases)
{
    struct Case { int kind; int mode; };
    // Each mode has two kind values (50/51, 55/56, 60/61). Values next to them, such as 52 and 62,
    // and values far outside, such as 0 and 255, all give -1.
    const Case cases[] { { 50, patches }, { 51, patches }, { 55, patterns }, { 56, patterns }, { 60, sequences }, { 61, sequences },
                         { 49, -1 }, { 52, -1 }, { 0, -1 }, { 62, -1 }, { 255, -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (LibrarianTables::modeOfKind (c.kind), c.mode) << c.kind;
}

TEST (LibrarianTables, FileKindsByModeAndBankState)
{
    struct Case { LibrarianMode mode; bool bank; LibraryFileKind kind; const char* ext; const char* description; const char* word;
                  int size; const char* error; };
    // Each bank size is the slot count times the record size: 50 × 4096 = 204800, 8 × 2048 = 16384
    // and 8 × 53248 = 425984.
    const Case cases[] {
        { patches, true, LibraryFileKind::patchBank, ".bpatch", "Bank of patches file", "patch bank", 204800, "Patch bank file size error" },
        { patches, false, LibraryFileKind::patch, ".patch", "Patch file", "patch", 4096, "Patch file size error" },
        { patterns, true, LibraryFileKind::patternBank, ".bpatt", "Bank of patterns file", "pattern bank", 16384, "Pattern bank file size error" },
        { patterns, false, LibraryFileKind::pattern, ".patt", "Pattern file", "pattern", 2048, "Pattern file size error" },
        { sequences, true, LibraryFileKind::sequenceBank, ".bseq", "Bank of sequences file", "sequence bank", 425984,
          "Sequence bank file size error" },
        { sequences, false, LibraryFileKind::sequence, ".seq", "Sequence file", "sequence", 53248, "Sequence file size error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ext);
        const auto& info = LibrarianTables::fileKindFor (c.mode, c.bank);
        EXPECT_EQ (info.kind, c.kind);
        EXPECT_STREQ (info.extension, c.ext);
        EXPECT_STREQ (info.description, c.description);
        EXPECT_STREQ (info.titleWord, c.word);
        EXPECT_EQ (info.size, c.size);
        EXPECT_STREQ (info.sizeError, c.error);
        // This ties the table to RecordSlots, so a size change in one place without the other
        // fails here.
        EXPECT_EQ (info.size, c.bank ? RecordSlots::bankSize (c.mode) : RecordSlots::recordSize (c.mode));
    }
}

TEST (LibrarianTables, FactoryChooserItems)
{
    EXPECT_STREQ (LibrarianTables::factoryBankItem (0), "Factory bank 0 by Kelpo Electronics");
    EXPECT_STREQ (LibrarianTables::factoryBankItem (1), "Factory bank 1 by Kelpo Electronics");
    // Only the entries at indices 0 to 3 are named, and any other index gives no item.
    EXPECT_STREQ (LibrarianTables::factoryBankItem (2), "Factory bank 2 by RUVEN ILEX");
    EXPECT_STREQ (LibrarianTables::factoryBankItem (3), "Factory bank 3 by RUVEN ILEX");
    EXPECT_STREQ (LibrarianTables::factoryBankItem (4), "");
    EXPECT_STREQ (LibrarianTables::factoryChooserPrompt, "Choose factory patch bank...");
}

//==============================================================================
TEST (LibrarianRecordSlots, AWrongMagicZeroesTheRecordAndARightOneKeepsItsBytesAndStoredChecksum)
{
    RecordSlots slots;

    for (auto mode : { patches, patterns, sequences })
    {
        SCOPED_TRACE ((int) mode);
        const auto size = RecordSlots::recordSize (mode);
        auto* r = slots.record (mode, 3);
        makeRecord (r, mode, "Name", 5);
        // Byte 100 lies inside every mode's record, so flipping it invalidates the checksum while
        // leaving the magic alone.
        r[100] ^= 1;   // the stored checksum is now wrong, and stays so
        const Bytes before (r, r + size);

        // Without repair, a wrong checksum alone leaves the bytes untouched, and the name comes
        // back padded to sixteen characters.
        EXPECT_EQ (slots.validate (mode, 3, false), "Name            ");
        EXPECT_EQ (Bytes (r, r + size), before);
        EXPECT_FALSE (Records::isValid (r, LibrarianTables::infoFor (mode).layout));

        // With repair set, validation renews the header, so the same bytes now pass the check.
        slots.validate (mode, 3, true);
        EXPECT_TRUE (Records::isValid (r, LibrarianTables::infoFor (mode).layout));

        // A wrong magic takes the other branch: the whole record is zeroed and a single blank is
        // returned as its name.
        r[0] ^= 1;
        EXPECT_EQ (slots.validate (mode, 3, false), " ");
        EXPECT_EQ (Bytes (r, r + size), Bytes ((size_t) size, 0));
    }

    // Patches have slots 0 to 49 and patterns 0 to 7, and negative indices are rejected.
    // Validating a slot that does not exist gives the same single blank as a zeroed record.
    EXPECT_EQ (slots.record (patches, 50), nullptr);
    EXPECT_EQ (slots.record (patterns, 8), nullptr);
    EXPECT_EQ (slots.record (sequences, -1), nullptr);
    EXPECT_EQ (slots.validate (patterns, 8, true), " ");
}

TEST (LibrarianRecordSlots, RenameTakesSixteenCharactersAndTwoBlanksForATwoByteCharacter)
{
    RecordSlots slots;
    auto* r = slots.record (patches, 0);
    makeRecord (r, patches, "Old", 1);

    // The twenty characters are cut to sixteen. Renaming renews the header, so the record stays
    // valid.
    slots.rename (patches, 0, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ (Records::getPatchName (r), "ABCDEFGHIJKLMNOP");
    EXPECT_TRUE (Records::isValid (r, Records::patch));

    // The non-ASCII character is not stored as its bytes, and the name is blank-padded to sixteen
    // characters.
    slots.rename (patches, 0, juce::String::fromUTF8 ("Caf\xc3\xa9"));
    EXPECT_EQ (Records::getPatchName (r), "Caf             ");
    EXPECT_TRUE (Records::isValid (r, Records::patch));

    // An empty slot cannot be named.
    slots.rename (patches, 1, "Name");
    const auto* empty = slots.record (patches, 1);
    EXPECT_EQ (Bytes (empty, empty + 4096), Bytes (4096, 0));
}

TEST (LibrarianRecordSlots, TheSelectedSlotOfEachModeIsKeptAndOutOfRangeIgnored)
{
    RecordSlots slots;
    // Pattern slot 8 does not exist, so that call is ignored and slot 7 stays selected. Sequences
    // keep their starting slot 0 because -1 is rejected.
    slots.setSelectedSlot (patches, 49);
    slots.setSelectedSlot (patterns, 7);
    slots.setSelectedSlot (patterns, 8);
    slots.setSelectedSlot (sequences, -1);
    EXPECT_EQ (slots.getSelectedSlot (patches), 49);
    EXPECT_EQ (slots.getSelectedSlot (patterns), 7);
    EXPECT_EQ (slots.getSelectedSlot (sequences), 0);
    EXPECT_EQ (slots.currentRecord (patches), slots.record (patches, 49));
}

//==============================================================================
TEST (LibrarianCommands, RequestsByModeAndBankState)
{
    struct Case { LibrarianMode mode; bool bank; int destination; int job; Bytes data; };
    // Bank requests carry the destination as their one data byte, while single requests carry no
    // data.
    const Case cases[] {
        { patches, false, 3, MidiJob::requestPatch, {} },           { patches, true, 9, MidiJob::requestPatchBank, { 9 } },
        { patterns, false, 2, MidiJob::requestPattern, {} },        { patterns, true, 6, MidiJob::requestPatternBank, { 6 } },
        { sequences, false, 0, MidiJob::requestSequence, {} },      { sequences, true, 1, MidiJob::requestSequenceBank, { 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto r = LibrarianCommands::requestFor (c.mode, c.bank, c.destination);
        EXPECT_EQ (r.job, c.job);
        const auto* d = static_cast<const juce::uint8*> (r.data.getData());
        EXPECT_EQ (Bytes (d, d + r.data.getSize()), c.data);
    }
}

TEST (LibrarianCommands, SendEncodesTheSlotsAsTheyAreWithTheModesCommandAndParameters)
{
    RecordSlots slots;

    for (auto mode : { patches, patterns, sequences })
        for (int i = 0; i < RecordSlots::numSlots (mode); ++i)
            makeRecord (slots.record (mode, i), mode, "X", (juce::uint8) (i + 10 * (int) mode));

    slots.setSelectedSlot (patterns, 5);
    slots.setSelectedSlot (sequences, 7);

    struct Case { LibrarianMode mode; bool bank; int destination; int command, p1, p2; const juce::uint8* data; int length; };
    // A bank send puts the destination in p1 with p2 at 0. A single send puts 126 in p1 and the
    // destination in p2, and it sends the mode's selected slot: patches 0 by default, patterns 5
    // and sequences 7.
    const Case cases[] {
        { patches, true, 4, 0x33, 4, 0, slots.bank (patches), 204800 },
        { patches, false, 2, 0x32, 126, 2, slots.record (patches, 0), 4096 },
        { patterns, true, 6, 0x38, 6, 0, slots.bank (patterns), 16384 },
        { patterns, false, 2, 0x37, 126, 2, slots.record (patterns, 5), 2048 },
        { sequences, true, 1, 0x3D, 1, 0, slots.bank (sequences), 425984 },
        { sequences, false, 0, 0x3C, 126, 0, slots.record (sequences, 7), 53248 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        const auto encoded = LibrarianCommands::encodeSend (slots, c.mode, c.bank, c.destination, 6, 1);
        // The encoded size serves as a capacity, and the buffer is then cut to the count that
        // encodeSysEx returns.
        Bytes expected ((size_t) SysExCodec::encodedSize ((juce::uint32) c.length));
        const auto n = SysExCodec::encodeSysEx (expected.data(), c.data, (juce::uint32) c.length, c.command, c.p1, c.p2, 0, 6, 1);
        expected.resize ((size_t) n);

        const auto* e = static_cast<const juce::uint8*> (encoded.getData());
        EXPECT_TRUE (Bytes (e, e + encoded.getSize()) == expected);
    }
}

TEST (LibrarianCommands, TheProposedNameIsTheBankNumberOrTheTrimmedName)
{
    // In bank mode the name argument is ignored, even when empty.
    EXPECT_EQ (LibrarianCommands::proposedFileName (true, 2, "  x "), "bank_2");
    EXPECT_EQ (LibrarianCommands::proposedFileName (true, 0, ""), "bank_0");
    EXPECT_EQ (LibrarianCommands::proposedFileName (false, 2, "  Warm Pad  "), "Warm Pad");
}

//==============================================================================
TEST (LibrarianLayout, FollowsTheGridAndItsFloors)
{
    // 820 x 620: W 800, H 600, q 200, colW 200, rowH 50, capH 24, button height 40, third 133.
    const auto b = LibrarianLayout::compute (820, 620, patches);
    using Box = LibrarianLayout::Box;
    // Mode buttons are a third of the 400-pixel half, 133 wide. The other left-hand controls are
    // quarters of 200 by a row of 50, starting at the 10-pixel margin.
    EXPECT_EQ (b.patchesButton, (Box { 10, 10, 133, 40 }));
    EXPECT_EQ (b.patternButton, (Box { 143, 10, 133, 40 }));
    EXPECT_EQ (b.sequencesButton, (Box { 276, 10, 133, 40 }));
    EXPECT_EQ (b.singleButton, (Box { 10, 60, 200, 40 }));
    EXPECT_EQ (b.bankButton, (Box { 210, 60, 200, 40 }));
    EXPECT_EQ (b.loadButton, (Box { 10, 110, 200, 50 }));
    EXPECT_EQ (b.saveButton, (Box { 210, 110, 200, 50 }));
    EXPECT_EQ (b.nameEditor, (Box { 10, 160, 400, 50 }));
    EXPECT_EQ (b.factoryBankChooser, (Box { 10, 160, 200, 50 }));
    EXPECT_EQ (b.requestButton, (Box { 10, 210, 200, 50 }));
    EXPECT_EQ (b.sendButton, (Box { 210, 210, 200, 50 }));
    EXPECT_EQ (b.destinationChooser, (Box { 10, 260, 400, 50 }));
    EXPECT_EQ (b.clearSlotsButton, (Box { 10, 310, 200, 50 }));
    EXPECT_EQ (b.bankCaption, (Box { 410, 10, 200, 24 }));
    EXPECT_EQ (b.bankList, (Box { 410, 34, 200, 552 }));
    EXPECT_EQ (b.presetsCaption, (Box { 610, 10, 200, 24 }));
    EXPECT_EQ (b.presetList, (Box { 610, 34, 200, 552 }));
    EXPECT_EQ (b.copyToPresetsButton, (Box { 410, 576, 200, 50 }));
    EXPECT_EQ (b.copyFromPresetsButton, (Box { 610, 576, 200, 50 }));

    // The pattern bank list runs the full 600 − 24 = 576 pixels, while the patch list stops short
    // of that.
    EXPECT_EQ (LibrarianLayout::compute (820, 620, patterns).bankList, (Box { 410, 34, 200, 576 }));

    struct Case { int height; int rowH; int capH; };
    // Tracing with a 20-pixel margin: 259 gives H = 239, and both 239 / 12 and 239 / 25 fall under
    // the floor of 20. 519 gives H = 499, so the row is 499 / 12 = 41 but the caption is 499 / 25
    // = 19, raised to 20.
    const Case cases[] { { 259, 20, 20 }, { 260, 20, 20 }, { 519, 41, 20 }, { 520, 41, 20 }, { 10, 20, 20 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto s = LibrarianLayout::compute (400, c.height, patches);
        EXPECT_EQ (s.rowHeight, c.rowH);
        EXPECT_EQ (s.captionHeight, c.capH);
    }

    // H / 12 from 240 on, H / 25 from 500 on.
    EXPECT_EQ (LibrarianLayout::compute (400, 261, patches).rowHeight, 20);
    // 272 gives H = 252, and 252 / 12 = 21; 545 gives H = 525, and 525 / 25 = 21.
    EXPECT_EQ (LibrarianLayout::compute (400, 272, patches).rowHeight, 21);
    EXPECT_EQ (LibrarianLayout::compute (400, 545, patches).captionHeight, 21);

    // At 15 × 15 the inner width is negative, and every width shown is held at 0.
    const auto tiny = LibrarianLayout::compute (15, 15, patches);
    EXPECT_EQ (tiny.bankList.width, 0);
    EXPECT_EQ (tiny.nameEditor.width, 0);
    EXPECT_EQ (tiny.patchesButton.width, 0);
}

TEST (LibrarianLayout, TheDropRowIsTheRowUnderThePointer)
{
    struct Case { int x, y, scrollY; int row; };
    // Rows of 20 pixels under a viewport that starts 1 pixel down (the outline), 50 rows.
    const Case cases[] {
        { 5, 1, 0, 0 },   { 5, 10, 0, 0 },   { 5, 20, 0, 0 },  { 5, 21, 0, 1 },   { 5, 30, 0, 1 },  { 5, 40, 0, 1 },
        { 5, 0, 0, -1 },  { 5, 10, 100, 5 }, { 5, 1, 100, 5 }, { 5, 19, 100, 5 }, { 5, 21, 100, 6 },
        { 5, 5000, 0, 49 }, { 5, 990, 0, 49 }, { 5, 980, 0, 48 },
        { -1, 30, 0, -1 }, { 100, 30, 0, -1 }, { 99, 30, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + " " + juce::String (c.y) + " " + juce::String (c.scrollY));
        // Row is (y − 1 + scrollY) / 20: for example y 21 gives 20 / 20 = 1, and y 10 with scroll
        // 100 gives 109 / 20 = 5. y 0 is above the outline and gives -1, y past the last row is
        // held at 49, and x outside 0 to 99 gives -1.
        EXPECT_EQ (LibrarianLayout::rowUnder (c.x, c.y, 100, 1, c.scrollY, 20, 50), c.row);
    }

    // With no rows or a zero row height there is no row to hit, and the result is -1.
    EXPECT_EQ (LibrarianLayout::rowUnder (5, 30, 100, 1, 0, 20, 0), -1);
    EXPECT_EQ (LibrarianLayout::rowUnder (5, 30, 100, 1, 0, 0, 50), -1);
}
} // namespace kelpo
