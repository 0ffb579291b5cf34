/*
 * Exercises each MidiJob kind through SimulatorLink fixtures: a job is posted, the test waits for
 * a pass of the MIDI thread or moves the rig's clock, then checks what the simulated synthesizer
 * logged, what the rig captured and what the fake view received. Expected bytes are built apart
 * from the link: firmwarePackets splits an image into its SysEx packets, and afterReset rewrites
 * one module's block the way a module reset should, using blockStartOf to find it. Many cases run
 * in a loop within one fixture, so they clear the simulator's log or take the rig's sent messages
 * first, and the select preset cases rely on their order.
 */
#include <gtest/gtest.h>

#include "core/Crc32.h"
#include "core/Records.h"
#include "support/FakeEditorView.h"
#include "support/HostParameterCheck.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/SimulatedKelpo6.h"
#include "support/SimulatorLinkTest.h"

#include <cstring>
#include <vector>

// Every job end to end: posted to the link, sent over the virtual ports on the manual
// clock, answered by the simulated synthesizer, decoded and handed to a fake editor view.
namespace kelpo
{
namespace
{
using test::FakeEditorView;
using test::LinkTestRig;
using test::SimulatedKelpo6;
using Bytes = std::vector<juce::uint8>;
using Call = FakeEditorView::Call;

namespace kelpo6 = test::kelpo6;

using test::editBufferTimeMs;
using test::requestBytes;
using test::withCrc;

// Limit for each wait on the other threads; the simulated MIDI clock moves only when a test
// advances it.
constexpr int deadlineMs = test::simulatorDeadlineMs;

// Copies the characters without the terminating zero, so the rename job gets exactly the name's
// length.
Bytes textBytes (const char* text) { return { text, text + std::strlen (text) }; }

// Fixture shared by every test below, adding control over the outputs and helpers that read what
// went out.
struct SimulatorLink : test::SimulatorLinkTest
{
    // Output rows 0 and 1 make an output available; the empty set leaves the link with none, which
    // tests use to make a job wait or run without sending.
    void openOutputs() { rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 })); }
    void closeOutputs() { rig.selectRows (false, {}); }

    // Keeps polling rig.takeSent until at least count messages have come or the deadline passes,
    // and returns what it gathered either way, so a shortfall shows up in the caller's comparison.
    std::vector<Bytes> waitForTapMessages (size_t count)
    {
        std::vector<Bytes> messages;
        LinkTestRig::waitFor ([&]
        {
            for (auto& m : rig.takeSent())
                messages.push_back (std::move (m));

            return messages.size() >= count;
        }, deadlineMs);
        return messages;
    }

    /** Gives the current working preset a name of its own, so that it differs from every
        copy the synthesizer or the edit buffer holds. */
    void renameWorkingPreset (const char* name16)
    {
        // The preset lock is held across the rename and the header renewal, so the record is never
        // seen with a new name but an old header.
        const juce::ScopedLock lock (state().getPresetLock());
        auto* record = state().getCurrentPreset();
        Records::setPatchName (name16, record);
        Records::renewHeader (record, Records::patch);
    }
};

// Records the current program each time the processor reports a program change, as a host's
// display would; parameter changes are ignored.
struct HostDisplay : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (details.programChanged)
            programsShown.push_back (processor->getCurrentProgram());
    }

    std::vector<int> programsShown;
};

/** Packets of a firmware image as the synthesizer takes them: 64 raw bytes each, 'G' with
    three zero bytes first, 'I' for packet L / 64 (empty when L is a multiple of 64). */
std::vector<Bytes> firmwarePackets (const Bytes& image)
{
    std::vector<Bytes> packets;
    // The loop runs to last inclusive, giving size / 64 + 1 packets: 1000 bytes make 16, the last
    // holding 40 bytes; 1024 bytes make 17, the last empty.
    const auto last = image.size() / 64;

    for (size_t p = 0; p <= last; ++p)
    {
        const juce::uint8 marker = p == 0 ? 'G' : (p == last ? 'I' : 'H');
        Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x46, marker };

        if (p == 0)
            packet.insert (packet.end(), { 0, 0, 0 });

        // std::min keeps the final packet's end inside the image.
        packet.insert (packet.end(), image.begin() + (long) (p * 64), image.begin() + (long) std::min (image.size(), p * 64 + 64));
        packet.push_back (0xF7);
        packets.push_back (std::move (packet));
    }

    return packets;
}

// Clears the top bit of every byte, since a SysEx data byte must stay below 0x80 and the link
// refuses a firmware image holding one.
Bytes sevenBitImage (int size, juce::uint32 seed)
{
    auto image = kelpo6::makeBytes (size, seed);

    for (auto& b : image)
        b &= 0x7F;

    return image;
}
} // namespace

//==============================================================================
using JobsRequests = SimulatorLink;

TEST_F (JobsRequests, EachRequestGoesOutAndItsReplyReachesTheLibrarianTab)
{
    sim.setPatch (kelpo6::makePatchRecord (42));
    link().setEditorState (true, 2);

    // command and value are the request's bytes on the wire, kind is the number the view receives
    // with the reply, and received is the input status once decoded.
    struct Case
    {
        const char* name;
        int job;
        Bytes data;
        int command, value, kind;
        Bytes reply;
        const char* received;
    };

    // Requests without a value ignore the data they are given.
    const Case cases[] {
        { "Info request", MidiJob::requestInfo, { 9 }, 0x0E, 0, info, sim.getInfo(), "Received Kelpo info" },
        { "global setup data cmd", MidiJob::requestSetup, {}, 0x0F, 0, setup, sim.getSetup(), "Received setup data" },
        { "get patch cmd", MidiJob::requestPatch, { 9 }, 0x14, 0, singlePatch, sim.getPatch(), "Received patch" },
        { "get bank patches cmd", MidiJob::requestPatchBank, { 3 }, 0x15, 3, patchBank, sim.getPatchBank (3), "Received patch bank" },
        { "get pattern cmd", MidiJob::requestPattern, {}, 0x19, 0, singlePattern, sim.getPattern(), "Received pattern" },
        { "get patterns bank cmd", MidiJob::requestPatternBank, { 5 }, 0x1A, 5, patternBank, sim.getPatternBank (5), "Received pattern bank" },
        { "get sequence cmd", MidiJob::requestSequence, { 1 }, 0x1E, 0, singleSequence, sim.getSequence(), "Received sequence" },
        { "get sequence bank cmd", MidiJob::requestSequenceBank, { 2 }, 0x1F, 2, sequenceBank, sim.getSequenceBank (2), "Received sequence bank" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counting beforehand lets each case check for exactly one new delivery.
        const auto deliveredBefore = view.count (Call::deliverReply);

        ASSERT_TRUE (post (c.job, c.data));
        EXPECT_EQ (waitForTapMessages (1), (std::vector<Bytes> { requestBytes (c.command, c.value) }));
        EXPECT_TRUE (shows (synthOutput, juce::String ("SysEx: ") + c.name));

        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), c.received);
        ASSERT_TRUE (handedOver());

        const auto delivered = view.callsOf (Call::deliverReply);
        ASSERT_EQ ((int) delivered.size(), deliveredBefore + 1);
        EXPECT_EQ (delivered.back().number, c.kind);
        // The view gets the simulator's own data with a CRC appended by withCrc.
        EXPECT_TRUE (delivered.back().bytes == withCrc (c.reply));
    }

    // One request per case reached the synthesizer, so none was sent twice.
    EXPECT_EQ (sim.getRequests().size(), std::size (cases));
    EXPECT_EQ (view.getCallsOffTheMessageThread(), 0);
}

TEST_F (JobsRequests, TheStatusRequestCarriesThePageFlagAndItsReplyIsOnlyShown)
{
    link().setEditorState (true, 2);

    for (const juce::uint8 pageFollows : { 0, 1 })
    {
        SCOPED_TRACE ((int) pageFollows);
        ASSERT_TRUE (post (MidiJob::requestStatus, { pageFollows }));
        EXPECT_EQ (waitForTapMessages (1), (std::vector<Bytes> { requestBytes (0x11, pageFollows) }));
        EXPECT_TRUE (shows (synthOutput, "SysEx: Status request"));

        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received status");
        ASSERT_TRUE (handedOver());
    }

    // The synthesizer holds what the link sent last: nothing is sent back, nothing delivered.
    waitForAWholePass();
    // editBufferTimeMs is what the other tests allow for an edit buffer send to go out, so zero
    // messages after it means none was started.
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    EXPECT_EQ (rig.numSent(), 0u);
    EXPECT_EQ (view.count (Call::deliverReply), 0);
}

// Each of these jobs needs a value; every post still succeeds, which shows the slot was freed by
// the pass that dropped the one before.
TEST_F (JobsRequests, ARequestWithoutItsValueSendsNothingAndFreesTheSlot)
{
    for (const auto job : { MidiJob::requestPatchBank, MidiJob::requestPatternBank, MidiJob::requestSequenceBank, MidiJob::requestStatus })
    {
        ASSERT_TRUE (post (job, {})) << job;
        waitForAWholePass();
    }

    EXPECT_EQ (rig.numSent(), 0u);
    EXPECT_TRUE (sim.getRequests().empty());
}

//==============================================================================
using JobsBulk = SimulatorLink;

TEST_F (JobsBulk, ABackupAsksForTheWholeMemoryAndDeliversIt)
{
    sim.setMemory (kelpo6::makeBytes (kelpo6::memorySize, 1234));
    link().setEditorState (true, 1);

    // The 7 is ignored: the request goes out with value 0.
    ASSERT_TRUE (post (MidiJob::requestBulk, { 7 }));
    EXPECT_EQ (waitForTapMessages (1), (std::vector<Bytes> { requestBytes (0x0C, 0) }));
    EXPECT_TRUE (shows (synthOutput, "SysEx: bulk FLASH data cmd"));
    EXPECT_EQ (sim.getRequestCount (0x0C), 1);

    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received bulk data");
    ASSERT_TRUE (handedOver());

    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].number, bulk);
    // The memory plus a four byte CRC: 8 * 393216 = 3145728, and 3145728 + 4 = 3145732.
    EXPECT_EQ (delivered[0].bytes.size(), 3145732u);
    EXPECT_TRUE (delivered[0].bytes == withCrc (sim.getMemory()));
}

TEST_F (JobsBulk, ARestoreSendsEightTransfersThatArriveIntact)
{
    struct Case { int imageSize; size_t transfers; };
    // A transfer that the image does not cover in full is not sent.
    const Case cases[] { { kelpo6::memorySize, 8 }, { kelpo6::memorySize - 1, 7 }, { 393216, 1 }, { 393215, 0 } };
    // Read as p1 * 128 + p2, the starts step by 96, the same as p3: transfer 2 starts at 1 * 128 +
    // 64 = 192.
    const int firstSectors[8][2] { { 0, 0 }, { 0, 96 }, { 1, 64 }, { 2, 32 }, { 3, 0 }, { 3, 96 }, { 4, 64 }, { 5, 32 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.imageSize);
        // Memory before the restore, so the part of it no transfer covers can be checked as
        // untouched.
        const auto before = sim.getMemory();
        const auto image = kelpo6::makeBytes (c.imageSize, (juce::uint32) c.imageSize);
        sim.clearLog();

        ASSERT_TRUE (post (MidiJob::sendBulk, image));
        waitForAWholePass();
        ASSERT_TRUE (rig.advance (1000000));

        const auto transfers = sim.getTransfers();
        ASSERT_EQ (transfers.size(), c.transfers);

        for (size_t k = 0; k < transfers.size(); ++k)
        {
            const auto& t = transfers[k];
            EXPECT_EQ (t.command, 0x0D) << k;
            EXPECT_EQ (t.p1, firstSectors[k][0]) << k;
            EXPECT_EQ (t.p2, firstSectors[k][1]) << k;
            EXPECT_EQ (t.p3, 96) << k;
            EXPECT_TRUE (t.isGood()) << k;
            EXPECT_TRUE (std::equal (t.data.begin(), t.data.end(), image.begin() + (long) (k * 393216))) << k;
        }

        auto expectedMemory = before;
        // Only the covered transfers overwrite memory; with 7 transfers the last 393216 bytes keep
        // their old contents.
        std::copy (image.begin(), image.begin() + (long) (c.transfers * 393216), expectedMemory.begin());
        EXPECT_TRUE (sim.getMemory() == expectedMemory);

        if (c.transfers > 0)
        {
            EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
        }
    }
}

TEST_F (JobsBulk, ARestoreWhoseFirstTransferIsRefusedSendsNothingAndSaysWhy)
{
    // A setup transfer still on the wire (the clock does not move) makes the restore's
    // first packet wait its turn: refused as busy.
    ASSERT_TRUE (post (MidiJob::sendSetup, kelpo6::makeBytes (256, 5)));
    waitForAWholePass();

    const auto before = sim.getMemory();
    ASSERT_TRUE (post (MidiJob::sendBulk, kelpo6::makeBytes (kelpo6::memorySize, 77)));
    waitForAWholePass();
    EXPECT_EQ (status (synthOutput), "Already busy sending!");

    ASSERT_TRUE (rig.advance (1000000));
    const auto transfers = sim.getTransfers();
    // Only the setup block's 0x2D transfer went out; the refused restore is not retried once the
    // clock moves.
    ASSERT_EQ (transfers.size(), 1u);
    EXPECT_EQ (transfers[0].command, 0x2D);
    EXPECT_TRUE (sim.getMemory() == before);   // no part of the image went out
    EXPECT_EQ (status (synthOutput), "Already busy sending!");
}

TEST_F (JobsBulk, AtTheSlowestRateEveryPacketKeepsItsOwnTimePastTheBusyWindowsCap)
{
    state().setIntSetting (MIDIsendRate, 7);
    const auto image = kelpo6::makeBytes (kelpo6::memorySize, 77);

    ASSERT_TRUE (post (MidiJob::sendBulk, image));
    waitForAWholePass();

    // 300 s into the restore at 3044 bytes a second not even the first transfer is due.
    ASSERT_TRUE (rig.advance (MIDITransceiver::busyWindowCapMs + 1));
    EXPECT_TRUE (sim.getTransfers().empty());
    // Packets of the first transfer have gone out, only its end lies past the cap.
    EXPECT_GT (rig.numSent(), 0u);

    // Enough time for all eight transfers at this rate.
    ASSERT_TRUE (rig.advance (3000000));
    const auto transfers = sim.getTransfers();
    ASSERT_EQ (transfers.size(), 8u);

    for (const auto& t : transfers)
        EXPECT_TRUE (t.isGood());

    EXPECT_TRUE (sim.getMemory() == image);
}

TEST_F (JobsBulk, DestroyingThePluginWhileARestoreIsOnTheWireEndsCleanly)
{
    state().setIntSetting (MIDIsendRate, 7);
    ASSERT_TRUE (post (MidiJob::sendBulk, kelpo6::makeBytes (kelpo6::memorySize, 78)));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (100000));
    ASSERT_GT (rig.numSent(), 0u);

    // Destroyed once part of the restore has gone out, so the rest is still queued.
    rig.destroyProcessor();
    processorGone = true;

    // Nothing that was still queued goes out afterwards.
    const auto sentAtShutdown = rig.numSent();
    // Three million milliseconds would let the whole restore finish if anything kept sending.
    rig.clock.advance (3000000);
    EXPECT_EQ (rig.numSent(), sentAtShutdown);
    EXPECT_TRUE (sim.getTransfers().empty());
}

TEST_F (JobsBulk, DestroyingThePluginRightAfterPostingARestoreEndsCleanly)
{
    // The MIDI thread may be anywhere in the dispatch of the eight transfers.
    ASSERT_TRUE (post (MidiJob::sendBulk, kelpo6::makeBytes (kelpo6::memorySize, 79)));

    rig.destroyProcessor();
    processorGone = true;

    rig.clock.advance (3000000);
    // Nothing at all went out: the posted restore never reached the wire.
    EXPECT_EQ (rig.numSent(), 0u);
    EXPECT_TRUE (sim.getTransfers().empty());
}

//==============================================================================
using JobsFirmware = SimulatorLink;

TEST_F (JobsFirmware, AnImageGoesOutInPacketsOfSixtyFourBytesUnchanged)
{
    struct Case { int size; size_t packets; };
    // Packet counts follow firmwarePackets: 64 bytes make a full 'G' packet and an empty 'I'
    // packet.
    const Case cases[] { { 1024, 17 }, { 1000, 16 }, { 64, 2 }, { 200, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const auto image = sevenBitImage (c.size, (juce::uint32) c.size);
        const auto expected = firmwarePackets (image);
        ASSERT_EQ (expected.size(), c.packets);

        ASSERT_TRUE (post (MidiJob::sendFirmware, image));
        waitForAWholePass();
        ASSERT_TRUE (rig.advance (1000));

        // The packets go out byte for byte as firmwarePackets builds them.
        EXPECT_EQ (rig.takeSent(), expected);
        EXPECT_EQ (status (synthOutput), "Sending Firmware data SysEx");

        const auto transfer = sim.getLastTransfer (0x46);
        ASSERT_TRUE (transfer.has_value());
        EXPECT_EQ (transfer->packets, (int) c.packets);
        // A firmware transfer carries no parameters, so all three are 0.
        EXPECT_EQ (transfer->p1 + transfer->p2 + transfer->p3, 0);
        EXPECT_TRUE (transfer->isGood());
        EXPECT_TRUE (sim.getFirmware() == image);
    }
}

TEST_F (JobsFirmware, EachPacketFallsDueAtTheByteTimeOfThePacketsBeforeIt)
{
    state().setIntSetting (MIDIsendRate, 7);   // 3044 bytes a second
    const auto image = sevenBitImage (200, 9);
    const auto expected = firmwarePackets (image);
    const auto start = rig.clock.getMillisecondCounter();

    std::vector<juce::uint32> due;
    juce::uint32 before = 0;

    for (const auto& packet : expected)
    {
        // Worked through: the first packet is due at start + 20; it has 77 bytes (nine header
        // bytes, three zeros, 64 data, 0xF7), so the second is due at start + 20 + 25, as 1000 *
        // 77 / 3044 = 25.3 is cut to 25.
        due.push_back (start + 20 + (juce::uint32) (1000.0 * before / 3044));
        before += (juce::uint32) packet.size();
    }

    ASSERT_TRUE (post (MidiJob::sendFirmware, image));
    waitForAWholePass();

    // One millisecond at a time, so that each arrival is stamped with its due time.
    while (rig.clock.getMillisecondCounter() != due.back())
        ASSERT_TRUE (rig.advance (1));

    std::vector<juce::uint32> times;
    for (const auto& a : rig.takeArrivals())
        times.push_back (a.time);

    EXPECT_EQ (times, due);
}

TEST_F (JobsFirmware, AnImageThatCannotBeSentIsRefusedAndNothingGoesOut)
{
    auto withHighByte = sevenBitImage (1024, 1);
    withHighByte[500] = 0x80;

    // 63 bytes is less than one packet.
    EXPECT_FALSE (post (MidiJob::sendFirmware, sevenBitImage (63, 2)));
    // A single byte of 0x80 anywhere is enough for a refusal.
    EXPECT_FALSE (post (MidiJob::sendFirmware, withHighByte));

    waitForAWholePass();
    ASSERT_TRUE (rig.advance (1000));
    EXPECT_EQ (rig.numSent(), 0u);
    EXPECT_TRUE (sim.getTransfers().empty());
}

//==============================================================================
using JobsSetup = SimulatorLink;

TEST_F (JobsSetup, ARestoreReachesTheSynthesizerAndComesBackOnRequest)
{
    const auto block = kelpo6::makeBytes (256, 31);
    // The block must differ from the simulator's setup, or the check that it arrived proves
    // nothing.
    ASSERT_FALSE (sim.getSetup() == block);

    ASSERT_TRUE (post (MidiJob::sendSetup, block));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (100));

    const auto transfer = sim.getLastTransfer (0x2D);
    ASSERT_TRUE (transfer.has_value());
    EXPECT_EQ (transfer->p1 + transfer->p2 + transfer->p3, 0);
    EXPECT_EQ (transfer->packets, 5);
    EXPECT_TRUE (transfer->isGood());
    // The setup restore sets the status line the same way a memory restore does.
    EXPECT_TRUE (sim.getSetup() == block);
    EXPECT_EQ (status (synthOutput), "Sending SysEx data...");

    link().setEditorState (true, 1);
    // Asking for the setup back shows the synthesizer kept the block the restore sent.
    ASSERT_TRUE (post (MidiJob::requestSetup, {}));
    ASSERT_TRUE (decoded());
    ASSERT_TRUE (handedOver());

    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].number, setup);
    EXPECT_TRUE (delivered[0].bytes == withCrc (block));
}

//==============================================================================
using JobsEditBuffer = SimulatorLink;

TEST_F (JobsEditBuffer, TheCurrentWorkingPresetGoesOutAsTheSingleEditPatch)
{
    // With its own name the working preset matches no other copy, so the equality checks below
    // show it is what was sent.
    renameWorkingPreset ("Edited for send ");
    const auto preset = workingPreset (0);

    ASSERT_TRUE (post (MidiJob::sendEditBuffer, { 1 }));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));

    const auto transfer = sim.getLastTransfer (0x32);
    ASSERT_TRUE (transfer.has_value());
    // The edit buffer goes out as a 0x32 transfer with p1 0x7E, in 65 packets.
    EXPECT_EQ (transfer->p1, 0x7E);
    EXPECT_EQ (transfer->p2, 0);
    EXPECT_EQ (transfer->p3, 0);
    EXPECT_EQ (transfer->packets, 65);
    EXPECT_TRUE (transfer->isGood());
    EXPECT_TRUE (transfer->data == preset);
    // The link remembers the CRC of the patch body it sent, and it matches what the synthesizer
    // now holds.
    EXPECT_EQ (link().getLastSentPatchCrc(), sim.getPatchBodyCrc());
    EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
}

TEST_F (JobsEditBuffer, AHostRestoreIsSentOnceAnOutputOpensWhileAJobWaitsWithAnEditorOpen)
{
    // The saved state has preset 3 current; setting 0 again afterwards makes the restore a real
    // change.
    state().changePresetName (3, "Restored preset ");
    state().setIntSetting (presetPatchNumber, 3);
    juce::MemoryBlock block;
    rig.getProcessor().getStateInformation (block);
    state().setIntSetting (presetPatchNumber, 0);

    closeOutputs();
    link().setEditorState (true, 1);
    // With an editor open and no output this job waits, so the restore below happens while a job
    // is pending.
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));   // waits for an output, refusing others
    rig.getProcessor().setStateInformation (block.getData(), (int) block.getSize());
    sim.clearLog();

    openOutputs();
    // Advances the clock 10 ms per poll until an edit buffer transfer has arrived.
    EXPECT_TRUE (LinkTestRig::waitFor ([&]
    {
        EXPECT_TRUE (rig.advance (10));
        return sim.getLastTransfer (0x32).has_value();
    }, deadlineMs));

    const auto transfer = sim.getLastTransfer (0x32);
    ASSERT_TRUE (transfer.has_value());
    // The restored preset, not preset 0, is what went out.
    EXPECT_EQ (Records::getPatchName (transfer->data.data()), "Restored preset ");
    // Closes the editor state again.
    link().setEditorState (false, -1);
}

//==============================================================================
using JobsProgramChange = SimulatorLink;

TEST_F (JobsProgramChange, GoesOutOnTheFirstChannelAndNumbersTheNextEditBufferSend)
{
    struct Case { int program; juce::uint8 sent; };
    // A program number of 0x80 or more keeps its low seven bits on the wire.
    const Case cases[] { { 5, 5 }, { 127, 127 }, { 0x85, 0x05 }, { 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        sim.clearLog();

        // Program numbers above 0xFF would not fit this one data byte; 0x85 does and is cut to its
        // low seven bits on the wire.
        ASSERT_TRUE (post (MidiJob::sendProgramChange, { (juce::uint8) c.program }));
        // Status 0xC0 is a program change on the first channel.
        EXPECT_EQ (waitForTapMessages (1), (std::vector<Bytes> { { 0xC0, c.sent } }));
        EXPECT_EQ (sim.getProgramChanges(), (std::vector<int> { c.sent }));
        EXPECT_TRUE (shows (synthOutput, "program change " + juce::String (c.program)));

        ASSERT_TRUE (post (MidiJob::sendEditBuffer, {}));
        waitForAWholePass();
        ASSERT_TRUE (rig.advance (editBufferTimeMs));
        const auto transfer = sim.getLastTransfer (0x32);
        ASSERT_TRUE (transfer.has_value());
        // The edit buffer send that follows carries the program number just sent as p2.
        EXPECT_EQ (transfer->p2, c.sent);
        EXPECT_TRUE (transfer->isGood());
        // Discards the edit buffer's messages so the next case's wait sees only its program
        // change.
        rig.takeSent();
    }
}

TEST_F (JobsProgramChange, WaitsForAnOutputAndGoesOutWhenOneOpens)
{
    closeOutputs();
    ASSERT_TRUE (post (MidiJob::sendProgramChange, { 9 }));
    // Still pending with no output, and taken once one opens.
    EXPECT_TRUE (link().isJobPending());   // not taken without an output

    openOutputs();
    ASSERT_TRUE (sim.waitUntil ([&] { return ! sim.getProgramChanges().empty(); }, deadlineMs));
    EXPECT_EQ (sim.getProgramChanges(), (std::vector<int> { 9 }));
    EXPECT_FALSE (link().isJobPending());
}

//==============================================================================
using JobsModuleReset = SimulatorLink;

namespace
{
// Writes the low byte first; a negative value goes out in two's complement, so -250 in two bytes
// is 0x06, 0xFF.
void putLittleEndian (juce::uint8* location, int numBytes, int value)
{
    for (int i = 0; i < numBytes; ++i)
        location[i] = (juce::uint8) ((juce::uint32) value >> (8 * i));
}

/** Where a module's block starts: modules 1..29 own blocks 0..28, 30 shares 29's, 31..33
    own 29..31, and 35 (with 34 and every number beyond) block 32. */
int blockStartOf (int module)
{
    if (module == 0)
        return -1;

    // Module 2 uses block 1, starting at 208 + 108 = 316; modules 29 and 30 both use block 28, at
    // 208 + 108 * 28 = 3232.
    const auto block = module <= 29 ? module - 1 : module == 30 ? 28 : module <= 33 ? module - 2 : 32;
    return 208 + 108 * block;
}

// Offset within a block of its signed 16 bit base offset, which the reset keeps and reads.
constexpr int baseOffsetAt = 58;

/** What a module reset leaves: every field of the module's block at its reset value, the
    base value counted from the block's base offset, the rest of the record as it was and
    a renewed header. */
Bytes afterReset (Bytes record, int module)
{
    const auto blockStart = blockStartOf (module);

    // Module 0 has no block: only the header is renewed.
    if (blockStart >= 0)
    {
        struct Field { int offset, size, value; };
        std::vector<Field> fields {
            { 4, 2, 0 }, { 6, 2, 0 }, { 8, 4, 312076 }, { 12, 4, 312076 }, { 16, 4, 312076 },
            { 20, 1, 0 }, { 21, 1, 0 }, { 22, 1, 0 }, { 28, 1, 255 }, { 30, 2, 0 },
            { 44, 1, 0 }, { 46, 2, 0 }, { 48, 1, 0 }, { 49, 1, 0 }, { 50, 2, 0 }, { 52, 2, 0 },
            { 54, 1, 0 }, { 55, 1, 0 }, { 56, 1, 0 }, { 57, 1, 0 },
        };

        // Six routes of six bytes from offset 60: route 5's fields sit at 90, 92 and 94.
        for (int route = 0; route < 6; ++route)
            for (const auto& part : { Field { 0, 1, 0 }, Field { 2, 2, 0 }, Field { 4, 2, 0 } })
                fields.push_back ({ 60 + 6 * route + part.offset, part.size, 0 });

        auto* block = record.data() + blockStart;
        // The two bytes are read little endian as signed, so 0x06, 0xFF gives -250.
        const auto baseOffset = (juce::int16) (block[baseOffsetAt] | (block[baseOffsetAt + 1] << 8));
        const auto isOscillatorPitch = module == 3 || module == 10 || module == 17;
        // The base value is the reset value less the base offset: with -250 a plain module gets
        // 250 and an oscillator pitch 18000 + 250 = 18250.
        fields.push_back ({ 0, 4, (isOscillatorPitch ? 18000 : 0) - baseOffset });

        for (const auto& field : fields)
            putLittleEndian (block + field.offset, field.size, field.value);
    }

    // The header is renewed even for module 0, so the expected record is valid in every case.
    Records::renewHeader (record.data(), Records::patch);
    return record;
}
} // namespace

TEST_F (JobsModuleReset, ResetsTheModulesBlockOfTheWorkingPresetAndSendsIt)
{
    // A plain module, an oscillator pitch (its base value resets to 18000), the module that
    // shares its block with module 29, and module 0, which resets nothing.
    for (const int module : { 2, 3, 30, 0 })
    {
        SCOPED_TRACE (module);

        {
            // Every byte of the record but its header is made something no reset writes.
            const juce::ScopedLock lock (state().getPresetLock());
            auto* record = state().getCurrentPreset();

            for (int i = 8; i < PluginState::patchSize; ++i)
                record[i] = (juce::uint8) (0x41 + (i * 7 + module) % 23);

            const auto blockStart = blockStartOf (module);

            // A nonzero base offset, so the expected base value differs from the plain reset
            // value.
            if (blockStart >= 0)
                putLittleEndian (record + blockStart + baseOffsetAt, 2, -250);
        }

        // Built from the record as filled above and before the job runs, so the link's result is
        // checked against an independent reset.
        const auto expected = afterReset (workingPreset (0), module);
        ASSERT_TRUE (Records::isValid (expected.data(), Records::patch));
        sim.clearLog();

        ASSERT_TRUE (post (MidiJob::resetModule, { (juce::uint8) module, 0, 0, 0 }));
        waitForAWholePass();
        EXPECT_TRUE (workingPreset (0) == expected);
        EXPECT_TRUE (editBuffer() == expected);   // refreshed at the end of the pass

        ASSERT_TRUE (rig.advance (editBufferTimeMs));
        const auto transfer = sim.getLastTransfer (0x32);
        ASSERT_TRUE (transfer.has_value());
        EXPECT_TRUE (transfer->isGood());
        EXPECT_EQ (transfer->p1, 0x7E);
        EXPECT_TRUE (transfer->data == expected);
        // The last sent CRC follows the reset patch that went out.
        EXPECT_EQ (link().getLastSentPatchCrc(), crcOfPatchBody (expected.data()));
        EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
    }
}

TEST_F (JobsModuleReset, EveryHostParameterFollowsTheResetPatch)
{
    auto& processor = rig.getProcessor();
    constexpr int module = 24;
    int numChecked = 0;

    {
        // Every field of every module away from its reset value.
        const juce::ScopedLock lock (state().getPresetLock());
        auto* record = state().getCurrentPreset();

        for (int i = 8; i < PluginState::patchSize; ++i)
            record[i] = (juce::uint8) (0x41 + (i * 7 + module) % 23);

        Records::renewHeader (record, Records::patch);
    }

    // The host parameters show the edited preset first, and the reset changes some of them.
    ASSERT_TRUE (post (MidiJob::selectPreset, { 0 }));
    const auto edited = workingPreset (0);
    ASSERT_TRUE (pumpTimer ([&]
    {
        return test::hostParametersDisagreeingWith (processor, edited.data(), numChecked).isEmpty();
    }));
    const auto expected = afterReset (edited, module);
    // The reset must change at least one parameter, or agreement after it would prove nothing.
    ASSERT_FALSE (test::hostParametersDisagreeingWith (processor, expected.data(), numChecked).isEmpty());
    // Lets the send started by selecting the preset finish, then clears the log, so the next 0x32
    // transfer is the reset's.
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    ASSERT_TRUE (sim.waitForTransfers (1, deadlineMs));
    sim.clearLog();

    ASSERT_TRUE (post (MidiJob::resetModule, { (juce::uint8) module, 0, 0, 0 }));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    ASSERT_TRUE (sim.waitForTransfers (1, deadlineMs));
    const auto transfer = sim.getLastTransfer (0x32);
    ASSERT_TRUE (transfer.has_value());
    ASSERT_TRUE (transfer->data == expected);

    // Waits for the parameters to agree; the result is ignored and checked again below, so a
    // failure lists the parameters that still disagree.
    pumpTimer ([&] { return test::hostParametersDisagreeingWith (processor, transfer->data.data(), numChecked).isEmpty(); });
    const auto disagreeing = test::hostParametersDisagreeingWith (processor, transfer->data.data(), numChecked);
    // Every one of the 354 host parameters was compared.
    EXPECT_EQ (numChecked, 354);
    EXPECT_TRUE (disagreeing.isEmpty()) << disagreeing.joinIntoString ("\n");
}

TEST_F (JobsModuleReset, WithoutAnOutputThePresetIsResetAllTheSame)
{
    closeOutputs();
    const auto expected = afterReset (workingPreset (0), 5);

    ASSERT_TRUE (post (MidiJob::resetModule, { 5, 0, 0, 0 }));
    waitForAWholePass();

    EXPECT_TRUE (workingPreset (0) == expected);
    EXPECT_TRUE (editBuffer() == expected);
    // The reset still happens; only the send falls through to the no device status.
    EXPECT_EQ (status (synthOutput), "No Kelpo device available.");
    EXPECT_TRUE (sim.getTransfers().empty());
}

//==============================================================================
using JobsSelectPreset = SimulatorLink;

TEST_F (JobsSelectPreset, MakesThePresetCurrentSendsItAndTellsTheHost)
{
    state().changePresetName (7, "Preset Seven");
    HostDisplay host;
    rig.getProcessor().addListener (&host);

    struct Case { const char* what; int index; bool withOutput; int current; };
    // An index past the last preset changes nothing, yet sends the current preset.
    const Case cases[] {
        { "preset 7", 7, true, 7 },
        { "preset 3 without an output", 3, false, 3 },
        { "index 50", 50, true, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sim.clearLog();
        host.programsShown.clear();

        if (! c.withOutput)
            closeOutputs();

        ASSERT_TRUE (post (MidiJob::selectPreset, { (juce::uint8) c.index }));
        waitForAWholePass();

        EXPECT_EQ (state().getCurrentIndex(), c.current);
        EXPECT_EQ (state().getIntSetting (presetPatchNumber), c.current);
        EXPECT_TRUE (editBuffer() == workingPreset (c.current));   // the hand-over at the end of the pass

        ASSERT_TRUE (rig.advance (editBufferTimeMs));

        if (c.withOutput)
        {
            const auto transfer = sim.getLastTransfer (0x32);
            ASSERT_TRUE (transfer.has_value());
            EXPECT_TRUE (transfer->isGood());
            EXPECT_TRUE (transfer->data == workingPreset (c.current));
            EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
        }
        else
        {
            EXPECT_TRUE (sim.getTransfers().empty());
            EXPECT_EQ (status (synthOutput), "No Kelpo device available.");
        }

        ASSERT_TRUE (pumpTimer ([&] { return ! host.programsShown.empty(); }));
        // The host is told once, with the preset that is now current.
        EXPECT_EQ (host.programsShown, (std::vector<int> { c.current }));
        EXPECT_EQ (rig.getProcessor().getCurrentProgram(), c.current);

        openOutputs();
    }

    rig.getProcessor().removeListener (&host);
}

TEST_F (JobsSelectPreset, TheEditBufferFollowsOnlyOnceThePanelHasReadIt)
{
    state().changePresetName (7, "Preset Seven");
    link().setEditorState (true, 0);

    // The panel is about to read the edit buffer: the MIDI thread leaves it alone meanwhile.
    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    // Once the flag is set the panel read is under way, and the edit buffer it reads is captured
    // next.
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().panelRefreshPending.load(); }, deadlineMs));
    const auto beingRead = editBuffer();

    ASSERT_TRUE (post (MidiJob::selectPreset, { 7 }));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    ASSERT_TRUE (sim.waitForTransfers (1, deadlineMs));
    EXPECT_EQ (state().getCurrentIndex(), 7);
    // The MIDI thread left the edit buffer alone while the panel read was pending.
    EXPECT_TRUE (editBuffer() == beingRead);

    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::updateControlsFromPatch) >= 2; }));
    const auto refreshes = view.callsOf (Call::updateControlsFromPatch);
    EXPECT_TRUE (refreshes[0].bytes == beingRead);
    // A second refresh brings the panel to the new preset once the first read is done.
    EXPECT_TRUE (refreshes[1].bytes == workingPreset (7));
}

TEST_F (JobsSelectPreset, AHostRestoreLeavesTheEditBufferToTheHandOverToo)
{
    state().changePresetName (7, "Preset Seven");
    // The saved state holds preset 7 as current, and 0 is set again so the restore changes the
    // index.
    state().setIntSetting (presetPatchNumber, 7);
    juce::MemoryBlock block;
    rig.getProcessor().getStateInformation (block);
    state().setIntSetting (presetPatchNumber, 0);

    link().setEditorState (true, 0);
    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().panelRefreshPending.load(); }, deadlineMs));
    const auto beingRead = editBuffer();

    rig.getProcessor().setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (state().getCurrentIndex(), 7);
    waitForAWholePass();
    EXPECT_TRUE (editBuffer() == beingRead);   // the panel is still reading it

    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::updateControlsFromPatch) >= 2; }));
    const auto refreshes = view.callsOf (Call::updateControlsFromPatch);
    EXPECT_TRUE (refreshes[0].bytes == beingRead);
    EXPECT_TRUE (refreshes[1].bytes == workingPreset (7));
    // After the hand over the edit buffer holds preset 7 as stored, and the restore does not mark
    // it modified.
    EXPECT_TRUE (editBuffer() == storedPreset (7));
    EXPECT_FALSE (state().currentModified.load());
}

//==============================================================================
using JobsRenamePreset = SimulatorLink;

TEST_F (JobsRenamePreset, RenamesBothCopiesAndTheNextStatusReplySendsTheRenamedPreset)
{
    struct Case { const char* name; const char* stored; };
    const Case cases[] {
        { "Short", "Short           " },                   // padded with spaces
        { "Exactly sixteen!", "Exactly sixteen!" },
        { "Seventeen letters", "Seventeen letter" },       // cut
    };

    link().setEditorState (true, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sim.clearLog();
        // Cleared before each case, so the check below shows this rename set it.
        state().presetsChanged = false;

        ASSERT_TRUE (post (MidiJob::renamePreset, textBytes (c.name)));
        waitForAWholePass();
        ASSERT_TRUE (rig.advance (editBufferTimeMs));
        // A rename alone sends nothing.
        EXPECT_EQ (rig.numSent(), 0u);   // nothing goes out now

        const auto working = workingPreset (0);
        EXPECT_TRUE (storedPreset (0) == working);
        EXPECT_EQ (Records::getPatchName (working.data()), c.stored);
        EXPECT_TRUE (Records::isValid (working.data(), Records::patch));
        EXPECT_TRUE (state().presetsChanged.load());
        // The CRC of the renamed body, although nothing was sent; the status reply below still
        // reports the old patch, so the two differ.
        EXPECT_EQ (link().getLastSentPatchCrc(), crcOfPatchBody (working.data()));

        // The synthesizer still reports the old patch: the patch sync sends the renamed one.
        ASSERT_TRUE (post (MidiJob::requestStatus, { 0 }));
        ASSERT_TRUE (decoded());
        ASSERT_TRUE (handedOver());
        waitForAWholePass();
        ASSERT_TRUE (rig.advance (editBufferTimeMs));

        const auto transfer = sim.getLastTransfer (0x32);
        ASSERT_TRUE (transfer.has_value());
        EXPECT_TRUE (transfer->isGood());
        EXPECT_TRUE (transfer->data == working);
        EXPECT_EQ (sim.getPatchBodyCrc(), link().getLastSentPatchCrc());
        rig.takeSent();
    }
}

TEST_F (JobsRenamePreset, WithoutAnOutputThePresetIsRenamedAllTheSame)
{
    closeOutputs();
    ASSERT_TRUE (post (MidiJob::renamePreset, textBytes ("Offline")));
    waitForAWholePass();

    // Both copies are renamed and padded to sixteen characters without an output.
    EXPECT_EQ (Records::getPatchName (workingPreset (0).data()), "Offline         ");
    EXPECT_EQ (Records::getPatchName (storedPreset (0).data()), "Offline         ");
    EXPECT_FALSE (link().isJobPending());
}

//==============================================================================
using JobsEditorMessages = SimulatorLink;

TEST_F (JobsEditorMessages, ChannelMessagesGoOutWithTheChannelByteInTheirStatus)
{
    struct Case { Bytes queued, sent; const char* shown; };
    const Case cases[] {
        { { 0x90, 60, 100 }, { 0x91, 60, 100 }, "Note on: C1 vel = 100" },
        { { 0x80, 60, 0 }, { 0x81, 60, 0 }, "Note off: C1 vel = 0" },
        { { 0xB0, 7, 90 }, { 0xB1, 7, 90 }, "Volume (coarse) 90" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        ASSERT_TRUE (post (MidiJob::queueEditorMessage, c.queued));
        EXPECT_EQ (waitForTapMessages (1), (std::vector<Bytes> { c.sent }));
        EXPECT_TRUE (shows (synthOutput, c.shown));
    }

    ASSERT_TRUE (sim.waitForChannelMessages (3, deadlineMs));
    const auto heard = sim.getChannelMessages();
    EXPECT_TRUE (heard[0].isNoteOn() && heard[0].getChannel() == 2);
    EXPECT_TRUE (heard[2].isController() && heard[2].getControllerValue() == 90);
}

TEST_F (JobsEditorMessages, NrpnFromThePanelReachesTheSynthesizerWhole)
{
    ASSERT_TRUE (post (MidiJob::queueEditorNrpn, { 2, 1, 64, 100 }));
    // The four standard NRPN controllers in order: 99 and 98 select parameter 2, 1, then 6 and 38
    // carry 64 and 100, on the first channel.
    EXPECT_EQ (waitForTapMessages (4), (std::vector<Bytes> { { 0xB0, 99, 2 }, { 0xB0, 98, 1 }, { 0xB0, 6, 64 }, { 0xB0, 38, 100 } }));
    EXPECT_TRUE (shows (synthOutput, " 2 1 40 64 from KelpoEdit"));

    ASSERT_TRUE (sim.waitForNrpn (1, deadlineMs));
    EXPECT_EQ (sim.getNrpn(), (std::vector<SimulatedKelpo6::Nrpn> { { 2, 1, 64, 100 } }));
}

//==============================================================================
using JobsRefreshPanel = SimulatorLink;

TEST_F (JobsRefreshPanel, ThePanelReadsTheWorkingPresetAndNothingIsSent)
{
    link().setEditorState (true, 0);
    renameWorkingPreset ("Refresh me      ");

    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::updateControlsFromPatch) == 1; }));
    // The panel reads the renamed working preset.
    EXPECT_TRUE (view.callsOf (Call::updateControlsFromPatch)[0].bytes == workingPreset (0));

    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    // A panel refresh sends nothing.
    EXPECT_EQ (rig.numSent(), 0u);
}

//==============================================================================
using JobsSlot = SimulatorLink;

TEST_F (JobsSlot, WithAnEditorOpenASecondJobIsRefusedWithoutOneItReplacesThePending)
{
    struct Case { const char* what; bool editorOpen; bool secondTaken; int requestSent; };
    // With an editor open the second post is refused and the patch request 0x14 goes out; without
    // one the info request 0x0E replaces it.
    const Case cases[] {
        { "editor open", true, false, 0x14 },
        { "no editor", false, true, 0x0E },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sim.clearLog();
        link().setEditorState (c.editorOpen, 2);
        // Without an output the first job stays pending, so the second post meets a full slot.
        closeOutputs();

        ASSERT_TRUE (post (MidiJob::requestPatch, {}));
        EXPECT_EQ (post (MidiJob::requestInfo, {}), c.secondTaken);

        openOutputs();
        ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
        waitForAWholePass();

        const auto requests = sim.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].command, c.requestSent);

        // With an editor open the patch reply must be decoded and handed over before the next case
        // starts.
        if (c.editorOpen)
        {
            ASSERT_TRUE (decoded());
            ASSERT_TRUE (handedOver());
        }
    }
}
} // namespace kelpo
