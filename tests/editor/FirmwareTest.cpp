/*
 * Tests the firmware tab in three layers. First come the helpers that check a chosen file's size
 * and bytes and turn a device information block into readable lines. Next is the tab inside a
 * window that uses a recording dialog seam. Last are whole flows against the simulated
 * synthesizer. InfoBlock builds little-endian blocks at the offsets the helpers read. Tab and flow
 * tests answer each dialog by hand, so every step from click to request, answer, saved file or
 * transfer can be checked in order. The flow tests also advance the manual clock and pump the
 * timer so that sends and replies actually move.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/Firmware.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "link/SysExCommand.h"
#include "support/FakeDialogSeam.h"
#include "support/Kelpo6Codec.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/SimulatedKelpo6.h"
#include "support/SimulatorLinkTest.h"
#include "support/ChangingFileReader.h"

#include <cstring>
#include <memory>
#include <vector>

namespace kelpo
{
namespace
{
using test::FakeDialogSeam;
using test::LinkTestRig;
using Bytes = std::vector<juce::uint8>;
using Kind = Firmware::FileKind;
using Check = Firmware::FileCheck;
namespace kelpo6 = test::kelpo6;

constexpr int deadlineMs = test::simulatorDeadlineMs;

//==============================================================================
// The device information block, little-endian.
struct InfoBlock
{
    // Starts all zero, so any field a test does not set reads as zero.
    InfoBlock() : bytes ((size_t) Firmware::infoBlockSize, 0) {}

    // Writes four bytes, lowest first; for example 0x12ABCD at offset 0 stores CD AB 12 00. The
    // offset must leave four bytes inside the block.
    InfoBlock& word (int offset, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (offset + i)] = (juce::uint8) (value >> (8 * i));
        return *this;
    }

    // Writes two bytes, lowest first; any bits above sixteen are dropped.
    InfoBlock& half (int offset, juce::uint32 value)
    {
        bytes[(size_t) offset] = (juce::uint8) value;
        bytes[(size_t) offset + 1] = (juce::uint8) (value >> 8);
        return *this;
    }

    // Copies the bytes exactly as given and adds no NUL. A case that wants a terminated field
    // includes the 0 itself, and leaving it out lets the text run to the end of its field.
    InfoBlock& text (int offset, const Bytes& chars)
    {
        std::copy (chars.begin(), chars.end(), bytes.begin() + offset);
        return *this;
    }

    /** A valid block: marker, layout, version, date, board and name set. */
    static InfoBlock valid (juce::uint32 firmwareVersion = 0x0107, juce::uint32 layout = 2)
    {
        InfoBlock b;
        // The marker goes at 120, the layout at 124 and the version at 128; the date text starts
        // at 132, the board number at 144 and the name text at 146.
        b.word (120, Firmware::infoMarker).half (124, layout).word (128, firmwareVersion);
        b.text (132, { 'J', 'u', 'n', ' ', '1', ' ', '2', '0', '2', '6', 0 });
        b.half (144, 3).text (146, { 'B', 'a', 's', 's', 0 });
        return b;
    }

    Bytes bytes;
};

juce::StringArray linesOf (const Bytes& block)
{
    juce::StringArray lines;
    // The about text ends in a newline, so it forms the first line and the block's lines follow
    // it.
    lines.addLines (Firmware::infoTextFor ("ABOUT\n", block.data(), (int) block.size()));
    return lines;
}

juce::String lineStarting (const juce::StringArray& lines, const juce::String& start)
{
    for (const auto& l : lines)
        if (l.startsWith (start))
            return l;

    return "<none>";
}

bool advises (const Bytes& block)
{
    // Passes an empty about text and looks only for the update advice sentence.
    return Firmware::infoTextFor ({}, block.data(), (int) block.size()).contains ("has an older firmware version");
}
} // namespace

//==============================================================================
TEST (FirmwareFileCheck, AcceptsOnlyTheSizesOfEachKindAndSevenBitFirmware)
{
    // Firmware images may be 200 to 1048576 bytes; bulk images must be exactly 3145728 bytes and
    // setup blocks exactly 256. Sizes are 64-bit, so 2^32 + 256 must not pass as 256.
    struct Case { Kind kind; juce::int64 size; Check expected; };
    const Case cases[] {
        { Kind::firmwareImage, 0, Check::sizeError },      { Kind::firmwareImage, 199, Check::sizeError },
        { Kind::firmwareImage, 200, Check::ok },           { Kind::firmwareImage, 1048576, Check::ok },
        { Kind::firmwareImage, 1048577, Check::sizeError },
        { Kind::bulkImage, 3145727, Check::sizeError },    { Kind::bulkImage, 3145728, Check::ok },
        { Kind::bulkImage, 3145729, Check::sizeError },    { Kind::bulkImage, 0, Check::sizeError },
        { Kind::setupBlock, 255, Check::sizeError },       { Kind::setupBlock, 256, Check::ok },
        { Kind::setupBlock, 257, Check::sizeError },
        // Whole 64-bit sizes: these would be accepted if cut to 32 bits.
        { Kind::setupBlock, (juce::int64) 1 << 32 | 256, Check::sizeError },
        { Kind::bulkImage, ((juce::int64) 1 << 32) + 3145728, Check::sizeError },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.kind) + " " + juce::String (c.size));
        EXPECT_EQ (Firmware::checkFile (c.kind, c.size), c.expected);
    }
}

TEST (FirmwareFileCheck, AFirmwareByteOfHexEightyOrMoreAnywhereIsCorruptionOtherKindsAreNotLookedAt)
{
    struct Case { int position; juce::uint8 value; Check expected; };
    // Position -1 leaves the image all 0x7F, the highest byte allowed. A single byte of 0x80 or
    // more, whether at the first, the last or a middle position, marks the image as corrupted.
    const Case cases[] { { -1, 0, Check::ok }, { 0, 0x80, Check::corrupted }, { 199, 0xFF, Check::corrupted },
                         { 100, 0x7F, Check::ok }, { 57, 0x80, Check::corrupted } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        Bytes image (200, 0x7F);

        if (c.position >= 0)
            image[(size_t) c.position] = c.value;

        EXPECT_EQ (Firmware::checkFile (Kind::firmwareImage, 200, image.data()), c.expected);
    }

    // Setup data is never scanned for high bytes, so 256 bytes of 0xFF pass.
    const Bytes setup (256, 0xFF);
    EXPECT_EQ (Firmware::checkFile (Kind::setupBlock, 256, setup.data()), Check::ok);
}

TEST (FirmwareInfoText, AValidBlockReadsLineByLine)
{
    // Identifier words go at 0, 4 and 8 and power cycles at 12. The first identifier word prints
    // as eight hex digits and the next two unpadded. Power cycles print as unsigned decimal, so
    // 0xFFFFFFFF reads 4294967295.
    auto block = InfoBlock::valid (0x10203).word (0, 0x12ABCD).word (4, 0x1F).word (8, 0x7).word (12, 0xFFFFFFFFu);
    const auto lines = linesOf (block.bytes);

    const juce::StringArray expected { "ABOUT", "", "System identifier (3 words):", "0012ABCD-1F-7",
                                       "Firmware version : 00010203", "Firmware build date : Jun 1 2026",
                                       "UI PCB version : 0003", "Active patch name: Bass", "Power cycles : 4294967295" };
    EXPECT_EQ (lines, expected);
}

TEST (FirmwareInfoText, FieldsAndTheirEdges)
{
    struct Case { const char* name; Bytes block; const char* start; const char* line; };
    // With any word other than the marker at 120, the version prints as unknown and the date,
    // board and name lines disappear, but power cycles are still read. A layout of 1 has no name
    // line.
    const Case cases[] {
        { "zero identifier", InfoBlock::valid().bytes, "0000", "00000000-0-0" },
        { "layout 1 has no name", InfoBlock::valid (0x107, 1).bytes, "Active patch name:", "<none>" },
        { "an empty name", InfoBlock::valid().text (146, { 0, 'x' }).bytes, "Active patch name:", "Active patch name: " },
        { "an empty date", InfoBlock::valid().text (132, { 0, '1' }).bytes, "Firmware build date", "Firmware build date : " },
        { "bad marker", InfoBlock::valid().word (120, 0x39FA790A).bytes, "Firmware version", "Firmware version : unknown" },
        { "bad marker has no date", InfoBlock::valid().word (120, 0).bytes, "Firmware build date", "<none>" },
        { "bad marker has no board", InfoBlock::valid().word (120, 0).bytes, "UI PCB", "<none>" },
        { "bad marker has no name", InfoBlock::valid().word (120, 0).bytes, "Active patch", "<none>" },
        { "bad marker keeps power cycles", InfoBlock::valid().word (120, 0).word (12, 7).bytes, "Power cycles", "Power cycles : 7" },
        // The synthesizer's text fields end with their field even without a NUL.
        { "a full date stops at its field", InfoBlock::valid().text (132, Bytes (12, 'D')).bytes, "Firmware build date",
          "Firmware build date : DDDDDDDDDDD" },
        { "a full name stops at its field", InfoBlock::valid().text (146, Bytes (17, 'N')).bytes, "Active patch name:",
          "Active patch name: NNNNNNNNNNNNNNNN" },
        { "a name ends at its first NUL", InfoBlock::valid().text (146, { 'A', 'b', 0, 'c' }).bytes, "Active patch name:",
          "Active patch name: Ab" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lineStarting (linesOf (c.block), c.start), c.line);
    }
}

TEST (FirmwareInfoText, BytesThatAreNotUtf8AreShownOneCharacterEachAndUtf8IsDecoded)
{
    // 0xC3 0xA9 is "é" in UTF-8; 0xE9 alone and a cut-off lead byte are not valid UTF-8.
    const auto utf8 = InfoBlock::valid().text (146, { 'C', 'a', 'f', 0xC3, 0xA9, 0 }).bytes;
    // A valid two-byte sequence decodes to a single character.
    EXPECT_EQ (lineStarting (linesOf (utf8), "Active"), juce::String ("Active patch name: Caf") + juce::String::charToString (0xE9));

    const auto latin = InfoBlock::valid().text (146, { 'C', 'a', 'f', 0xE9, 0 }).bytes;
    // A lone high byte that is not valid UTF-8 shows as the character with that byte's value, so
    // this line matches the decoded one.
    EXPECT_EQ (lineStarting (linesOf (latin), "Active"), juce::String ("Active patch name: Caf") + juce::String::charToString (0xE9));

    // A lead byte at the end of the field would take its continuation from the next field.
    auto cut = InfoBlock::valid().text (132, Bytes (10, 'D')).bytes;
    // Byte 142 is the date field's last byte and holds a lead byte; its continuations at 143 and
    // 144 lie outside the field, so the lead byte shows alone.
    cut[142] = 0xE2;
    cut[143] = 0x82;
    cut[144] = 0xAC;
    const auto date = lineStarting (linesOf (cut), "Firmware build date");
    EXPECT_EQ (date, "Firmware build date : DDDDDDDDDD" + juce::String::charToString (0xE2));
}

TEST (FirmwareInfoText, TheUpdateAdviceFollowsTheLowSixteenBitsWithoutBitZero)
{
    struct Case { juce::uint32 version; bool advice; };
    // Bit zero is cleared from the low sixteen bits before comparing. 0x105 and 0x00FF0105 both
    // reduce to 0x104 and get the advice, as does 0. 0x107 reduces to 0x106 and gets none, and
    // neither does 0x200.
    const Case cases[] { { 0x00000105, true }, { 0x00010104, true }, { 0x00000106, false }, { 0x00000107, false },
                         { 0x00000200, false }, { 0x00FF0105, true }, { 0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.version));
        EXPECT_EQ (advises (InfoBlock::valid (c.version).bytes), c.advice);
    }

    // Without the marker the version is unknown, so even 0x200 gets the advice.
    EXPECT_TRUE (advises (InfoBlock::valid (0x200).word (120, 0).bytes));

    // The advice is appended after a blank line, following the lines read from the block.
    const auto text = Firmware::infoTextFor ("A\n", InfoBlock::valid (0x105).bytes.data(), 256);
    EXPECT_TRUE (text.endsWith ("\n\nThe connected Kelpo synthesizer has an older firmware version.\nFor the best experience "
                                "please update your Kelpo now by downloading new firmware from https://kelpoedit.example.org"
                                "\nand applying with the 'Update firmware' button above. \n"));
}

TEST (FirmwareInfoText, NoBlockOrAShortOneShowsTheAboutTextAlone)
{
    const Bytes shortBlock (255, 0);
    // A null block, or one of 255 bytes (one short of infoBlockSize), adds nothing to the about
    // text.
    EXPECT_EQ (Firmware::infoTextFor ("ABOUT\n", nullptr, 0), "ABOUT\n");
    EXPECT_EQ (Firmware::infoTextFor ("ABOUT\n", shortBlock.data(), 255), "ABOUT\n");
}

//==============================================================================
namespace
{
/** The tab in a window on a plain plug-in instance, with the recording dialogs. */
struct FirmwareTab : ::testing::Test
{
    // The window owns the tab and takes the fake as its dialog seam; processor and dialogs are
    // declared first, so both exist before the window is built.
    FirmwareTab() { window = std::make_unique<HoldingWindowComponent> (processor, dialogs); }
    // The window goes first, while the processor and the seam it refers to still exist.
    ~FirmwareTab() override { window.reset(); }

    Firmware& tab() { return *window->getFirmwareTab(); }

    KelpoEditPluginAudioProcessor processor;
    FakeDialogSeam dialogs;
    std::unique_ptr<HoldingWindowComponent> window;
    juce::TemporaryFile folderName;
    // TemporaryFile supplies a unique path that does not exist yet; tests that need a folder
    // create it there.
    juce::File folder { folderName.getFile() };
};
} // namespace

TEST_F (FirmwareTab, ButtonsCarryTheirTextsAndTooltipsAndTheAboutTextShows)
{
    struct Case { juce::TextButton* button; const char* text; const char* tooltipStart; };
    const Case cases[] { { &tab().updateFirmwareButton, "Update firmware", "Press to load a new firmware binary" },
                         { &tab().requestBulkButton, "Request bulk data", "Press to request entire bulk data" },
                         { &tab().sendBulkButton, "Send bulk data", "Press to load bulk entire memory file" },
                         { &tab().requestSetupButton, "Request setup data", "Press to request global settings data" },
                         { &tab().sendSetupButton, "Send setup data", "Press to load  global settings data" },
                         { &tab().getInfoButton, "Get Kelpo info", "Press to request info from Kelpo" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.button->getButtonText(), c.text);
        EXPECT_TRUE (c.button->getTooltip().startsWith (c.tooltipStart));
        // Each button is a direct child of the tab and draws with the window's look-and-feel.
        EXPECT_EQ (c.button->getParentComponent(), &tab());
        EXPECT_EQ (&c.button->getLookAndFeel(), &window->getLook());
    }

    EXPECT_EQ (tab().infoText.getText(), "KelpoEdit - software for controlling Kelpo synthesizers\n\nTHIS PLUGIN DOES NO AUDIO "
                                         "PROCESSING\nIt uses a direct MIDI connection to a Kelpo synthesizer\n\nVersion 1.0.4\n");
    EXPECT_TRUE (tab().infoText.isReadOnly());
    EXPECT_TRUE (tab().infoText.isMultiLine());
}

TEST_F (FirmwareTab, LaysOutOnATwelveRowGridInsideATenPixelMargin)
{
    tab().setBounds (0, 0, 820, 620);   // 800 x 600 inside: cells 200 x 50
    // Buttons sit on a four-column grid of 50-pixel rows: update on row 0, the request buttons on
    // row 2, the send buttons on row 3 and get info on row 5. The text fills rows 7 to 11.
    EXPECT_EQ (tab().updateFirmwareButton.getBounds(), juce::Rectangle<int> (10, 10, 200, 50));
    EXPECT_EQ (tab().requestBulkButton.getBounds(), juce::Rectangle<int> (10, 110, 200, 50));
    EXPECT_EQ (tab().requestSetupButton.getBounds(), juce::Rectangle<int> (210, 110, 200, 50));
    EXPECT_EQ (tab().sendBulkButton.getBounds(), juce::Rectangle<int> (10, 160, 200, 50));
    EXPECT_EQ (tab().sendSetupButton.getBounds(), juce::Rectangle<int> (210, 160, 200, 50));
    EXPECT_EQ (tab().getInfoButton.getBounds(), juce::Rectangle<int> (10, 260, 200, 50));
    EXPECT_EQ (tab().infoText.getBounds(), juce::Rectangle<int> (10, 360, 800, 250));

    // Bounds smaller than twice the margin leave an empty inside area, so the text gets zero size
    // at the margin corner.
    tab().setBounds (0, 0, 15, 15);
    EXPECT_EQ (tab().infoText.getBounds(), juce::Rectangle<int> (10, 10, 0, 0));
}

TEST_F (FirmwareTab, InfoRepliesReachTheTabThroughTheWindow)
{
    auto block = InfoBlock::valid().word (12, 99);
    // An info reply passes from the window to the tab, which shows its about text followed by the
    // block's lines.
    window->deliverReply (info, block.bytes.data(), (int) block.bytes.size());
    EXPECT_TRUE (tab().infoText.getText().contains ("\nPower cycles : 99"));
    EXPECT_TRUE (tab().infoText.getText().startsWith (tab().getAboutText()));
}

TEST_F (FirmwareTab, ADumpIsCopiedBeforeItsDialogOpensAndOnlyOneDialogOpensAtATime)
{
    ASSERT_TRUE (folder.createDirectory());
    // The remembered file need not exist; the save dialog starts in its folder.
    window->setDefaultPath (folder.getChildFile ("earlier.dat").getFullPathName());

    auto dump = kelpo6::makeBytes (256 + 4, 5);
    // The reply is 260 bytes, but only the first 256, a setup block's size, should end up in the
    // file.
    const Bytes expected (dump.begin(), dump.begin() + 256);
    window->deliverReply (setup, dump.data(), (int) dump.size());

    ASSERT_EQ (dialogs.numUnanswered(), 1);
    const auto request = dialogs.getRequests().back();
    EXPECT_EQ (request.kind, FakeDialogSeam::Kind::saveFile);
    EXPECT_EQ (request.title, "Save setup data");
    EXPECT_EQ (request.instructions, "Please choose the file that you want to save...");
    EXPECT_EQ (request.filterPattern, "*.setup");
    EXPECT_EQ (request.filterDescription, "Kelpo setup data file");
    EXPECT_EQ (request.start, folder);

    // The link reuses its buffer, and a second dump arrives while the dialog waits.
    std::fill (dump.begin(), dump.end(), 0xEE);
    // If the tab had kept a pointer to the reply, the saved file would hold 0xEE bytes and fail
    // the comparison below.
    const auto bulkDump = kelpo6::makeBytes (kelpo6::memorySize + 4, 6);
    window->deliverReply (bulk, bulkDump.data(), (int) bulkDump.size());
    // The bulk dump is not queued behind the waiting dialog; it opens no second one.
    EXPECT_EQ (dialogs.numUnanswered(), 1);

    // The answer has no extension; the tab adds .setup and remembers the full path it wrote.
    ASSERT_TRUE (dialogs.answerSave (folder.getChildFile ("mine")));
    const auto saved = folder.getChildFile ("mine.setup");
    juce::MemoryBlock contents;
    ASSERT_TRUE (saved.loadFileAsData (contents));
    EXPECT_EQ (Bytes ((const juce::uint8*) contents.getData(), (const juce::uint8*) contents.getData() + contents.getSize()), expected);
    EXPECT_EQ (window->getRememberedPath(), saved.getFullPathName());
    EXPECT_FALSE (tab().isDumpDialogOpen());
}

TEST_F (FirmwareTab, DialogsStartAtTheRememberedPathOnlyWhenItIsAbsoluteAndItsFolderExists)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto chosen = folder.getChildFile ("last.setup");

    struct Case { juce::String remembered; juce::File openStart; juce::File saveStart; };
    // An absolute file in an existing folder starts the open dialog at that file and the save
    // dialog at its folder. A relative path, a missing folder or an empty string starts both at an
    // empty File.
    const Case cases[] { { chosen.getFullPathName(), chosen, folder },
                         { "relative/last.setup", {}, {} },
                         { folder.getChildFile ("gone/last.setup").getFullPathName(), {}, {} },
                         { {}, {}, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.remembered);
        window->setDefaultPath (c.remembered);

        tab().sendSetupButton.triggerClick();
        // The click reaches the tab through the message queue, so the test pumps until the request
        // appears.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialogs.numUnanswered() == 1; }));
        EXPECT_EQ (dialogs.getRequests().back().start, c.openStart);
        ASSERT_TRUE (dialogs.cancel());

        const Bytes dump (256, 1);
        // A dump of exactly 256 bytes opens the save dialog directly.
        tab().saveDumpToFile (Firmware::setupDumpKind, dump.data(), 256);
        ASSERT_EQ (dialogs.numUnanswered(), 1);
        EXPECT_EQ (dialogs.getRequests().back().start, c.saveStart);
        ASSERT_TRUE (dialogs.cancel());
    }
}

TEST_F (FirmwareTab, WithAJobPendingEveryButtonShowsOnlyTheBusyBox)
{
    // No output is open: the job stays in the slot.
    ASSERT_TRUE (processor.midiProcessor->postJob (MidiJob::requestPatch, nullptr, 0));

    // Each button checks the job slot before anything else and shows only the busy box, never a
    // file dialog.
    for (auto* button : std::initializer_list<juce::Button*> { &tab().updateFirmwareButton, &tab().requestBulkButton,
                                                               &tab().sendBulkButton, &tab().requestSetupButton,
                                                               &tab().sendSetupButton, &tab().getInfoButton })
    {
        SCOPED_TRACE (button->getButtonText());
        const auto before = dialogs.getRequests().size();
        button->triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialogs.getRequests().size() > before; }));
        EXPECT_EQ (dialogs.getRequests().back().title, "Sorry");
        EXPECT_EQ (dialogs.getRequests().back().text, "Already busy with another MIDI request");
        ASSERT_TRUE (dialogs.dismissBox());
        EXPECT_EQ (dialogs.numUnanswered(), 0);
    }
}

TEST_F (FirmwareTab, ADumpShorterThanItsKindIsNotOffered)
{
    // One byte short of a setup block, so the reply is ignored.
    const Bytes shortDump (255, 1);
    window->deliverReply (setup, shortDump.data(), (int) shortDump.size());
    EXPECT_EQ (dialogs.numUnanswered(), 0);
}

TEST_F (FirmwareTab, AnUnwritableTargetIsReportedAndWhatStoodThereStays)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto inPlace = folder.getChildFile ("old.setup");
    // A folder with a file inside stands where the target file would go; writing there must fail
    // without replacing it.
    ASSERT_TRUE (inPlace.createDirectory());
    ASSERT_TRUE (inPlace.getChildFile ("kept").replaceWithText ("old"));

    // The first target's parent folder does not exist; the second target is that folder.
    const juce::File targets[] { folder.getChildFile ("missing/backup.setup"), inPlace };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto dump = kelpo6::makeBytes (256, 9);
        tab().saveDumpToFile (Firmware::setupDumpKind, dump.data(), 256);
        ASSERT_TRUE (dialogs.answerSave (target));

        const auto box = dialogs.getRequests().back();
        EXPECT_EQ (box.kind, FakeDialogSeam::Kind::messageBox);
        EXPECT_EQ (box.title, "Error");
        EXPECT_EQ (box.text, "Problem opening file");
        EXPECT_EQ (box.buttonText, "OK");
        ASSERT_TRUE (dialogs.dismissBox());
    }

    EXPECT_TRUE (inPlace.isDirectory());
    EXPECT_EQ (inPlace.getChildFile ("kept").loadFileAsString(), "old");
    // The missing parent folder is not created either.
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

TEST_F (FirmwareTab, AWindowClosedWhileASaveDialogWaitsWritesNothing)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto dump = kelpo6::makeBytes (256, 9);
    tab().saveDumpToFile (Firmware::setupDumpKind, dump.data(), 256);
    // The window, and with it the tab, goes away while the save dialog waits.
    window.reset();

    // The answer may be reported as delivered or dropped; either way no file may appear.
    EXPECT_FALSE (dialogs.answerSave (folder.getChildFile ("late.setup")) && folder.getChildFile ("late.setup").exists());
    EXPECT_FALSE (folder.getChildFile ("late.setup").exists());
}

//==============================================================================
namespace
{
/** The tab in a window of the link on the simulated synthesizer. */
struct FirmwareFlows : test::SimulatorLinkTest
{
    FirmwareFlows()
    {
        // The window uses the rig's processor, and the folder exists before any test writes files
        // into it.
        window = std::make_unique<HoldingWindowComponent> (rig.getProcessor(), dialogs);
        folder.createDirectory();
    }

    ~FirmwareFlows() override { window.reset(); }

    Firmware& tab() { return *window->getFirmwareTab(); }

    /** Clicks as a user does; the click arrives through the message queue. */
    void click (juce::Button& button)
    {
        // Waits up to two seconds for the click to add a request or to change whether a job is
        // pending. The result is not checked, so each test asserts what it expects afterwards.
        const auto before = dialogs.getRequests().size();
        const bool wasPending = link().isJobPending();
        button.triggerClick();
        test::pumpMessagesUntil ([&] { return dialogs.getRequests().size() > before || link().isJobPending() != wasPending; },
                                 2000);
    }

    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        // Replaces any earlier file of that name in the test folder.
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    static Bytes contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* data = (const juce::uint8*) block.getData();
        return Bytes (data, data + block.getSize());
    }

    ::testing::AssertionResult lastBoxIs (const juce::String& title, const juce::String& text)
    {
        // Looks only at the newest request. It must be a message box with exactly this title and
        // text and the OK button; a failure reports what was there instead.
        if (dialogs.getRequests().empty())
            return ::testing::AssertionFailure() << "no dialog at all";

        const auto& r = dialogs.getRequests().back();

        if (r.kind != FakeDialogSeam::Kind::messageBox || r.title != title || r.text != text || r.buttonText != "OK")
            return ::testing::AssertionFailure() << "last dialog: \"" << r.title << "\" / \"" << r.text << "\"";

        return ::testing::AssertionSuccess();
    }

    juce::Button& sendButton (Kind kind)
    {
        return kind == Kind::firmwareImage ? (juce::Button&) tab().updateFirmwareButton
                                           : kind == Kind::bulkImage ? (juce::Button&) tab().sendBulkButton
                                                                     : (juce::Button&) tab().sendSetupButton;
    }

    static Bytes imageOf (Kind kind, juce::uint32 seed)
    {
        // Firmware images are 1000 bytes, inside the allowed range, bulk images are the memory
        // size and setup blocks are 256 bytes.
        auto bytes = kelpo6::makeBytes (kind == Kind::firmwareImage ? 1000 : kind == Kind::bulkImage ? kelpo6::memorySize : 256, seed);

        // Masking firmware bytes to seven bits keeps the image clear of the corruption check.
        if (kind == Kind::firmwareImage)
            for (auto& b : bytes)
                b &= 0x7F;

        return bytes;
    }

    FakeDialogSeam dialogs;
    std::unique_ptr<HoldingWindowComponent> window;
    juce::TemporaryFile folderName;
    juce::File folder { folderName.getFile() };
};

struct FirmwareRestore : FirmwareFlows, ::testing::WithParamInterface<Kind> {};

const Kind allKinds[] { Kind::firmwareImage, Kind::bulkImage, Kind::setupBlock };
} // namespace

TEST_P (FirmwareRestore, AFileChosenReachesTheSynthesizerIntact)
{
    const auto kind = GetParam();
    const auto& info = Firmware::infoFor (kind);
    // Each kind gets its own seed, so the images differ between kinds.
    const auto image = imageOf (kind, 100 + (juce::uint32) kind);
    // The extension comes from the kind's filter pattern, so *.setup gives restore.setup.
    const auto file = write (juce::String ("restore") + juce::String (info.pattern).fromFirstOccurrenceOf ("*", false, false), image);

    click (sendButton (kind));
    ASSERT_EQ (dialogs.numUnanswered(), 1);
    const auto request = dialogs.getRequests().back();
    EXPECT_EQ (request.kind, FakeDialogSeam::Kind::openFile);
    EXPECT_EQ (request.title, info.title);
    EXPECT_EQ (request.instructions, info.instructions);
    EXPECT_EQ (request.filterPattern, info.pattern);
    EXPECT_EQ (request.filterDescription, info.description);

    ASSERT_TRUE (dialogs.answerOpen (file));
    EXPECT_EQ (dialogs.numUnanswered(), 0);
    // Choosing a file remembers its full path, which the next dialog starts from.
    EXPECT_EQ (window->getRememberedPath(), file.getFullPathName());
    waitForAWholePass();

    // The next dialog starts at the file just chosen.
    click (sendButton (kind));
    ASSERT_EQ (dialogs.numUnanswered(), 1);
    EXPECT_EQ (dialogs.getRequests().back().start, file);
    ASSERT_TRUE (dialogs.cancel());

    // Moves the manual clock far ahead so the paced sender can send the whole image; the simulator
    // must then hold exactly the image, with no bad transfers.
    ASSERT_TRUE (rig.advance (1000000));
    ASSERT_TRUE (sim.waitUntil ([&]
    {
        return kind == Kind::firmwareImage ? sim.getFirmware() == image
                                           : kind == Kind::bulkImage ? sim.getMemory() == image : sim.getSetup() == image;
    }, deadlineMs));
    EXPECT_EQ (sim.getBadTransferCount(), 0);
}

INSTANTIATE_TEST_SUITE_P (EachKind, FirmwareRestore, ::testing::ValuesIn (allKinds));

TEST_F (FirmwareFlows, ABackupRequestedIsDeliveredByTheTimerAndSavedEqualToTheSynthesizers)
{
    struct Case { bool isSetup; const char* title; const char* extension; };
    const Case cases[] { { true, "Save setup data", ".setup" }, { false, "Save bulk data", ".dat" } };
    // Distinct setup and memory contents let each saved file be matched to its source.
    sim.setSetup (kelpo6::makeBytes (256, 71));
    sim.setMemory (kelpo6::makeBytes (kelpo6::memorySize, 72));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        click (c.isSetup ? tab().requestSetupButton : tab().requestBulkButton);
        // The request goes out on the click; the reply comes back through the timer, which is
        // pumped until the save dialog asks.
        ASSERT_TRUE (pumpTimer ([&] { return dialogs.numUnanswered() == 1; }));

        const auto request = dialogs.getRequests().back();
        EXPECT_EQ (request.kind, FakeDialogSeam::Kind::saveFile);
        EXPECT_EQ (request.title, c.title);
        EXPECT_EQ (request.filterPattern, juce::String ("*") + c.extension);

        // The answer has no extension, so the kind's extension is added.
        ASSERT_TRUE (dialogs.answerSave (folder.getChildFile ("backup")));
        const auto saved = folder.getChildFile (juce::String ("backup") + c.extension);
        EXPECT_TRUE (contentsOf (saved) == (c.isSetup ? sim.getSetup() : sim.getMemory()));
        EXPECT_EQ (window->getRememberedPath(), saved.getFullPathName());
    }
}

TEST_F (FirmwareFlows, AFileThatVanishesOrShrinksAfterItsSizeCheckSendsNothingAndIsReported)
{
    for (auto change : { test::ChangingFileReader::Change::removed, test::ChangingFileReader::Change::shrunk })
    {
        for (auto kind : allKinds)
        {
            SCOPED_TRACE (juce::String ((int) change) + " " + juce::String ((int) kind));
            // The reader removes or shrinks the file after its size has been checked and before it
            // is read.
            tab().setReaderMaker ([change] (FileReader::SizeRange sizes) { return std::make_unique<test::ChangingFileReader> (sizes, change); });
            const auto file = write ("changing", imageOf (kind, 3));
            // Clearing the log means any transfers seen below can only come from this case.
            sim.clearLog();

            click (sendButton (kind));
            ASSERT_TRUE (dialogs.answerOpen (file));
            EXPECT_TRUE (lastBoxIs ("Error", "Problem opening file"));
            ASSERT_TRUE (dialogs.dismissBox());
            // A failed read leaves the job slot free.
            EXPECT_FALSE (link().isJobPending());

            waitForAWholePass();
            ASSERT_TRUE (rig.advance (100));
            EXPECT_TRUE (sim.getTransfers().empty());
            EXPECT_TRUE (rig.takeSent().empty());
        }
    }
}

TEST_F (FirmwareFlows, AWrongSizeOrACorruptImageIsReportedAndSendsNothing)
{
    click (tab().updateFirmwareButton);
    // 199 bytes is one below the firmware minimum.
    ASSERT_TRUE (dialogs.answerOpen (write ("small.kbin", Bytes (199, 1))));
    EXPECT_TRUE (lastBoxIs ("Error", "File size error"));
    ASSERT_TRUE (dialogs.dismissBox());

    auto image = imageOf (Kind::firmwareImage, 4);
    // A single byte of 0x80 among seven-bit bytes marks the image as corrupted.
    image[500] = 0x80;
    click (tab().updateFirmwareButton);
    ASSERT_TRUE (dialogs.answerOpen (write ("bad.kbin", image)));
    EXPECT_TRUE (lastBoxIs ("Error", "Error in firmware data, it appears to be corrupted or incorrect"));
    EXPECT_FALSE (link().isJobPending());
}

TEST_F (FirmwareFlows, ASlotTakenWhileTheDialogWasOpenShowsTheBusyBoxForEveryKind)
{
    for (auto kind : allKinds)
    {
        SCOPED_TRACE ((int) kind);
        const auto file = write ("restore", imageOf (kind, 5));
        click (sendButton (kind));
        ASSERT_EQ (dialogs.numUnanswered(), 1);

        // Without an output the job that took the slot stays there.
        rig.selectRows (false, {});
        // The slot is taken after the dialog opened, so the tab must check it again when the file
        // arrives, not only on the click.
        ASSERT_TRUE (link().postJob (MidiJob::requestInfo, nullptr, 0));
        ASSERT_TRUE (dialogs.answerOpen (file));
        EXPECT_TRUE (lastBoxIs ("Sorry", "Already busy with another MIDI request"));
        ASSERT_TRUE (dialogs.dismissBox());

        // A click while the slot is taken opens no dialog at all.
        click (sendButton (kind));
        EXPECT_TRUE (lastBoxIs ("Sorry", "Already busy with another MIDI request"));
        ASSERT_TRUE (dialogs.dismissBox());
        EXPECT_EQ (dialogs.numUnanswered(), 0);

        // Reopening output rows lets the waiting job drain before the next kind runs.
        rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 }));
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link().isJobPending(); }, deadlineMs));
    }
}

TEST_F (FirmwareFlows, ASendWithNoOutputOpenIsRefused)
{
    // No output stays selected for the whole test; the refusal comes only after a valid file has
    // been chosen.
    rig.selectRows (false, {});

    for (auto kind : allKinds)
    {
        SCOPED_TRACE ((int) kind);
        click (sendButton (kind));
        ASSERT_TRUE (dialogs.answerOpen (write ("restore", imageOf (kind, 6))));
        EXPECT_TRUE (lastBoxIs ("Error", "No Kelpo device available."));
        ASSERT_TRUE (dialogs.dismissBox());
        EXPECT_FALSE (link().isJobPending());
    }
}

TEST_F (FirmwareFlows, AnAnswerAfterTheWindowWasClosedIsDropped)
{
    const auto file = write ("restore.setup", imageOf (Kind::setupBlock, 7));
    click (tab().sendSetupButton);
    ASSERT_EQ (dialogs.numUnanswered(), 1);
    // Closing the window leaves the open request waiting.
    window.reset();

    EXPECT_FALSE (link().isEditorOpen());
    // The answer is delivered, but its callback is dropped: no job is posted and no further
    // request, such as an error box, appears.
    ASSERT_TRUE (dialogs.answerOpen (file));
    EXPECT_FALSE (link().isJobPending());
    EXPECT_EQ (dialogs.getRequests().size(), 1u);
}
} // namespace kelpo
