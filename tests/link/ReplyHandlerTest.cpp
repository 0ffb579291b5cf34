/*
 * Runs the link against SimulatedKelpo6 through LinkTestRig's ports, or hands it packets framed
 * here. Each test posts a MidiJob or injects packets. It waits on decoded() before it checks the
 * status line and the reply kind, and on handedOver() or pumpTimer() before it counts the calls
 * FakeEditorView recorded. rig.clock moves only when a test advances it, so reply time-outs and
 * screenshot intervals are stepped exactly. The SimulatorLink fixture adds helpers for injecting
 * packets, reading the decoded reply and proving that a later patch request still works.
 */
#include <gtest/gtest.h>

#include "core/Records.h"
#include "support/FakeEditorView.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/SimulatedKelpo6.h"
#include "support/SimulatorLinkTest.h"

#include <vector>

// What the link makes of the synthesizer's replies, good and broken: the simulator's fault
// switches, replies framed here by hand, the patch sync, the screenshot stream and the
// hand-over of a decoded reply to the timer.
namespace kelpo
{
namespace
{
using test::FakeEditorView;
using test::LinkTestRig;
using test::SimulatedKelpo6;
using Bytes = std::vector<juce::uint8>;
using Call = FakeEditorView::Call;
using Faults = SimulatedKelpo6::ReplyFaults;

namespace kelpo6 = test::kelpo6;

using test::editBufferTimeMs;
using test::frameReply;
using test::requestBytes;
using test::withCrc;

// Bounds how long the helpers wait on the real threads; the time that drives time-outs is
// rig.clock instead.
constexpr int deadlineMs = test::simulatorDeadlineMs;
// These are the request commands as they appear in requestBytes and in the simulator's request
// counts. Replies come back under other commands, such as 0x3E for status and 0x2B for a
// compressed screenshot.
constexpr int patchRequestCommand = 0x14, screenshotRequestCommand = 0x10;

Bytes packetHeader (int command, juce::uint8 marker)
{
    // The 12-byte header the decoder expects on every packet, with the command at byte 7 and the
    // marker at byte 8.
    return { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, marker, 0, 0, 0 };
}

Bytes emptyPacket (int command)
{
    // An 'H' packet with no stream bytes: the header, then 0xF7 straight away.
    auto packet = packetHeader (command, 'H');
    packet.push_back (0xF7);
    return packet;
}

/** The 16-byte status with the synthesizer's patch checksum at bytes 4..7, and its CRC. */
Bytes statusReplyStream (juce::uint32 synthPatchCrc)
{
    Bytes status (16, 0);

    // Low byte first: a checksum of 0x11223344 puts 0x44, 0x33, 0x22, 0x11 at bytes 4..7.
    for (int i = 0; i < 4; ++i)
        status[(size_t) (4 + i)] = (juce::uint8) (synthPatchCrc >> (8 * i));

    // With its 4-byte checksum the stream is 20 bytes, the length expected for command 0x3E.
    return withCrc (status);
}

Faults faultsForPatchRequest (const std::function<void (Faults&)>& change)
{
    Faults faults;
    // The faults apply only to the reply to the patch request; the lambda then switches on the one
    // fault under test.
    faults.forRequest = patchRequestCommand;
    change (faults);
    return faults;
}

struct SimulatorLink : test::SimulatorLinkTest
{
    /** Puts packets on the synthesizer's input as if it had sent them. */
    void inject (const std::vector<Bytes>& packets)
    {
        for (const auto& packet : packets)
            ASSERT_TRUE (rig.ports.inject (sim.getInputPortId(), packet.data(), (int) packet.size()));
    }

    /** The reply the link decoded, read while it waits for the timer (the MIDI thread
        leaves it alone until the timer has taken it). */
    Bytes decodedReply()
    {
        const auto& reply = link().getDecodedReply();
        return Bytes (reply.begin(), reply.end());
    }

    /** Asks for the synthesizer's patch and checks that it comes back whole. */
    void expectAPatchRequestToSucceed()
    {
        // Counting from the deliveries so far lets this run after earlier good replies, as the
        // fault loops do; exactly one more must arrive.
        const auto delivered = view.count (Call::deliverReply);
        ASSERT_TRUE (post (MidiJob::requestPatch, {}));
        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received patch");
        EXPECT_EQ (link().getReplyKind(), singlePatch);
        // The decoded reply keeps its 4-byte checksum, so it is compared with the patch plus its
        // CRC.
        EXPECT_TRUE (decodedReply() == withCrc (sim.getPatch()));
        ASSERT_TRUE (handedOver (true));
        EXPECT_EQ (view.count (Call::deliverReply), delivered + 1);
    }
};
} // namespace

//==============================================================================
using RepliesFaults = SimulatorLink;

TEST_F (RepliesFaults, EachBrokenReplyIsReportedAndTheNextRequestSucceeds)
{
    // Tab 2 is the tab on which RepliesPatch shows a good patch delivered as a record.
    link().setEditorState (true, 2);

    struct Case { const char* what; Faults faults; const char* shown; bool stillAwaited; };
    // A patch reply is 65 packets: 64 of 64 stream bytes, then the last four.
    const Case cases[] {
        { "a packet dropped", faultsForPatchRequest ([] (Faults& f) { f.dropPacket = 10; }),
          "Incorrect sysex length: 4036 Expected: 4100", true },
        { "a bad checksum", faultsForPatchRequest ([] (Faults& f) { f.corruptChecksum = true; }),
          "CRC error!", false },
        { "eight bytes too many", faultsForPatchRequest ([] (Faults& f) { f.lengthChange = 8; }),
          "Incorrect sysex length: 4108 Expected: 4100", true },
        { "eight bytes too few", faultsForPatchRequest ([] (Faults& f) { f.lengthChange = -8; }),
          "Incorrect sysex length: 4092 Expected: 4100", true },
        // The collection starts again after the foreign message: only packets 21..64 count.
        { "another maker's SysEx mid-reply", faultsForPatchRequest ([] (Faults& f) { f.foreignSysExAfterPacket = 20; }),
          "Incorrect sysex length: 2756 Expected: 4100", true },
        { "another maker's SysEx in place of the last packet",
          faultsForPatchRequest ([] (Faults& f) { f.dropPacket = 64; f.foreignSysExAfterPacket = 64; }),
          "aborted - SysEx not received correctly", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sim.setNextReplyFaults (c.faults);
        ASSERT_TRUE (post (MidiJob::requestPatch, {}));
        EXPECT_TRUE (shows (synthInput, c.shown));

        waitForAWholePass();
        // The text is checked again after a whole pass, so nothing written later may have replaced
        // it.
        EXPECT_EQ (status (synthInput), c.shown);
        // The length cases leave the request awaited while the checksum error ends the wait, and
        // no broken reply is marked for the UI.
        EXPECT_EQ (link().awaitingReply.load(), c.stillAwaited);
        EXPECT_FALSE (link().replyForUI.load());

        // Each case must leave the link able to take a good reply at once, before the next fault
        // is set.
        expectAPatchRequestToSucceed();
    }

    // Only the good replies reached the view.
    EXPECT_EQ (view.count (Call::deliverReply), (int) std::size (cases));
}

TEST_F (RepliesFaults, AReplyThatNeverEndsIsNotTakenForTheStartOfTheNext)
{
    link().setEditorState (true, 2);

    struct Case { const char* what; juce::uint32 clockMovesOn; int nextJob; };
    // A request that awaits a reply gives the broken one up at once. The status request
    // awaits none (it is sent during long replies too), so the broken reply is only given
    // up once the wait for it has timed out.
    const Case cases[] {
        { "a patch request at once", 0, MidiJob::requestPatch },
        { "a patch request after the wait for the reply has timed out", MIDIProcessor::replyTimeoutMs + 1, MidiJob::requestPatch },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Without packet 64 the reply never gets its closing packet, so the link goes on
        // collecting.
        sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.dropPacket = 64; }));

        // Packets 0..63 of 87 bytes came; the text is the one written at packet 63's start.
        ASSERT_TRUE (post (MidiJob::requestPatch, {}));
        // A packet is 12 header bytes, 64 stream bytes packed into nine groups of 8 and one of 2
        // (74), and 0xF7: 87 bytes. Packets 0..62 make 63 × 87 = 5481.
        EXPECT_TRUE (shows (synthInput, "Received SysEx... 5481 bytes"));
        waitForAWholePass();
        EXPECT_FALSE (link().replyForUI.load());
        EXPECT_TRUE (link().awaitingReply.load());

        // An advance of 0 tests a broken reply given up at once; replyTimeoutMs + 1 tests one
        // whose wait the time-out has already ended.
        rig.clock.advance (c.clockMovesOn);
        waitForAWholePass();

        if (c.nextJob == MidiJob::requestPatch)
        {
            // The new request's 'G' packet must start a fresh collection rather than be appended
            // to the 5481 bytes left over.
            expectAPatchRequestToSucceed();
            continue;
        }

        ASSERT_TRUE (post (c.nextJob, { 0 }));
        const auto understood = decoded();
        EXPECT_TRUE (understood);

        if (understood)
        {
            EXPECT_EQ (status (synthInput), "Received status");
            ASSERT_TRUE (handedOver (true));
        }
    }
}

TEST_F (RepliesFaults, AStatusReplyAfterABrokenReplyIsUnderstoodOnceTheWaitHasTimedOut)
{
    link().setEditorState (true, 2);
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.dropPacket = 64; }));

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    EXPECT_TRUE (shows (synthInput, "Received SysEx... 5481 bytes"));
    waitForAWholePass();

    // One millisecond past the time-out ends the wait, and the status line then reports that no
    // reply came.
    rig.clock.advance (MIDIProcessor::replyTimeoutMs + 1);
    waitForAWholePass();
    EXPECT_FALSE (link().awaitingReply.load());
    EXPECT_EQ (status (synthInput), "No reply from Kelpo");

    // The status reply must be understood even though the broken patch reply was never closed.
    ASSERT_TRUE (post (MidiJob::requestStatus, { 0 }));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received status");
}

TEST_F (RepliesFaults, SilenceLeavesTheRequestAwaitedAndTheNextRequestSucceeds)
{
    link().setEditorState (true, 2);
    const auto before = status (synthInput);
    // silent makes the simulator take the request without answering, so only the link's own state
    // can change.
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.silent = true; }));

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    // Waiting until the simulator has the request keeps the checks below from passing before
    // anything was sent.
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    waitForAWholePass();

    EXPECT_TRUE (link().awaitingReply.load());
    EXPECT_FALSE (link().replyForUI.load());
    // With no reply and no clock movement the status line stays as it was.
    EXPECT_EQ (status (synthInput), before);

    expectAPatchRequestToSucceed();
}

TEST_F (RepliesFaults, ASlowReplyIsTakenEvenAfterTheWaitForItTimedOut)
{
    link().setEditorState (true, 2);
    // Holding replies lets the test time the reply out before any of it reaches the link.
    sim.setHoldReplies (true);

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (sim.waitUntil ([&] { return sim.getHeldReplyCount() == 1; }, deadlineMs));
    waitForAWholePass();
    EXPECT_TRUE (link().awaitingReply.load());

    rig.clock.advance (MIDIProcessor::replyTimeoutMs + 1);
    waitForAWholePass();
    EXPECT_FALSE (link().awaitingReply.load());

    // Holding is switched off before the release so that no later reply is held again.
    sim.setHoldReplies (false);
    sim.releaseHeldReplies();
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received patch");
    EXPECT_EQ (link().getReplyKind(), singlePatch);
    EXPECT_TRUE (decodedReply() == withCrc (sim.getPatch()));
}

TEST_F (RepliesFaults, AfterThePortsVanishMidReplyTheReconnectedSynthesizerIsUnderstood)
{
    link().setEditorState (true, 2);
    const auto input = sim.getInputPortId();
    // The simulator disconnects after 10 packets of the patch reply, part-way through the
    // transfer.
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.vanishAfterPackets = 10; }));

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    // Both the simulator's side and the rig's port must be gone before the link rescans.
    ASSERT_TRUE (sim.waitUntil ([&] { return ! sim.isConnected(); }, deadlineMs));
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! rig.ports.exists (input); }, deadlineMs));
    waitForAWholePass();
    EXPECT_FALSE (link().replyForUI.load());

    // The rescan closes the devices that went away; the tap stays open.
    link().updateDeviceList (true);
    link().updateDeviceList (false);
    // After both rescans the input and the output status lines each report the closing, with the
    // texts differing only by the full stop.
    EXPECT_EQ (status (synthInput), "Closing device");
    EXPECT_EQ (status (synthOutput), "Closing device.");
    EXPECT_TRUE (link().isOutputOpen());

    // Plugged in again, it comes last in the lists.
    sim.connect();
    link().updateDeviceList (true);
    link().updateDeviceList (false);
    // The rows are selected again so that the request reaches the new ports, and isStarted
    // confirms the new input port is running first.
    rig.selectRows (true, LinkTestRig::rowSet ({ 0 }));
    rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 }));
    ASSERT_TRUE (rig.ports.isStarted (sim.getInputPortId()));

    expectAPatchRequestToSucceed();
}

//==============================================================================
using RepliesPatch = SimulatorLink;

TEST_F (RepliesPatch, OnTheLibrarianTabAPatchIsDeliveredAndNothingIsStored)
{
    sim.setPatch (kelpo6::makePatchRecord (55));
    // Taken before the request, so any store of the reply into preset 0 would show.
    const auto storedBefore = storedPreset (0);
    link().setEditorState (true, 2);

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received patch");
    ASSERT_TRUE (handedOver());

    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    // The record is delivered as a single patch, checksum included, while preset 0 is left
    // untouched.
    EXPECT_EQ (delivered[0].number, singlePatch);
    EXPECT_TRUE (delivered[0].bytes == withCrc (sim.getPatch()));
    EXPECT_TRUE (storedPreset (0) == storedBefore);
}

TEST_F (RepliesPatch, OnTheEditTabAValidPatchBecomesBothCopiesOfTheCurrentPreset)
{
    const auto patch = kelpo6::makePatchRecord (56);
    sim.setPatch (patch);
    link().setEditorState (true, 0);

    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received patch");
    // On tab 0 the record without its checksum becomes both the working and the stored copy of
    // preset 0.
    EXPECT_TRUE (workingPreset (0) == patch);
    EXPECT_TRUE (storedPreset (0) == patch);

    // The panel shows it; nothing is delivered as a record.
    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::updateControlsFromPatch) == 1 && ! link().replyForUI.load(); }));
    // The panel receives the record itself, and currentModified stays false with both copies
    // equal.
    EXPECT_TRUE (view.callsOf (Call::updateControlsFromPatch)[0].bytes == patch);
    EXPECT_GE (view.count (Call::updatePatchList), 1);
    EXPECT_EQ (view.count (Call::deliverReply), 0);
    EXPECT_FALSE (state().currentModified.load());
}

TEST_F (RepliesPatch, OnTheEditTabAPatchWithABadMagicOrChecksumIsRefused)
{
    auto badMagic = kelpo6::makePatchRecord (57);
    // Flipping a bit in byte 0 breaks the magic, and flipping one in byte 100 breaks the record's
    // own checksum. The transfer still passes its CRC, as the status text shows, so only the check
    // of the record refuses it.
    badMagic[0] ^= 0x01;
    auto badChecksum = kelpo6::makePatchRecord (58);
    badChecksum[100] ^= 0x01;

    link().setEditorState (true, 0);
    const auto working = workingPreset (0);
    const auto stored = storedPreset (0);

    for (const auto& record : { badMagic, badChecksum })
    {
        sim.setPatch (record);
        ASSERT_TRUE (post (MidiJob::requestPatch, {}));
        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received patch refused: bad magic or CRC");
        ASSERT_TRUE (handedOver());
        // A whole pass gives any late store the chance to appear before the presets are compared.
        waitForAWholePass();

        EXPECT_TRUE (workingPreset (0) == working);
        EXPECT_TRUE (storedPreset (0) == stored);
    }

    // Three indicator ticks show that the timer ran several times, enough for a wrong panel update
    // or delivery to have appeared.
    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::tickIndicators) >= 3; }));
    EXPECT_EQ (view.count (Call::updateControlsFromPatch), 0);
    EXPECT_EQ (view.count (Call::deliverReply), 0);
}

TEST_F (RepliesPatch, OnOtherTabsAPatchIsNeitherStoredNorDelivered)
{
    sim.setPatch (kelpo6::makePatchRecord (59));
    const auto working = workingPreset (0);

    struct Case { const char* what; int tab; };
    const Case cases[] { { "a patch on the Settings tab", 1 }, { "a patch on the Firmware tab", 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        link().setEditorState (true, c.tab);
        ASSERT_TRUE (post (MidiJob::requestPatch, {}));

        ASSERT_TRUE (decoded());
        // These tabs add no status text of their own, so the progress text from the last packet
        // stays.
        EXPECT_TRUE (status (synthInput).startsWith ("Received SysEx... "));   // no text of its own
        EXPECT_EQ (link().getReplyKind(), noData);
        ASSERT_TRUE (handedOver());
        EXPECT_TRUE (workingPreset (0) == working);
        sim.clearLog();
    }

    EXPECT_EQ (view.count (Call::deliverReply), 0);
    EXPECT_EQ (view.count (Call::updateControlsFromPatch), 0);
}

TEST_F (RepliesPatch, APatchBankIsDeliveredWhicheverTabIsInFrontAndStoresNoPreset)
{
    const auto working = workingPreset (0);

    // A bank is delivered on every tab from 0 to 3, four deliveries in all, and it is never
    // written into preset 0.
    for (int tab : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (tab);
        link().setEditorState (true, tab);
        ASSERT_TRUE (post (MidiJob::requestPatchBank, { 1 }));

        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received patch bank");
        EXPECT_EQ (link().getReplyKind(), patchBank);
        ASSERT_TRUE (handedOver());
        EXPECT_TRUE (workingPreset (0) == working);

        const auto delivered = view.callsOf (Call::deliverReply);
        ASSERT_FALSE (delivered.empty());
        EXPECT_EQ (delivered.back().number, patchBank);
        EXPECT_TRUE (delivered.back().bytes == withCrc (sim.getPatchBank (1)));
        sim.clearLog();
    }

    EXPECT_EQ (view.count (Call::deliverReply), 4);
    EXPECT_EQ (view.count (Call::updateControlsFromPatch), 0);
}

//==============================================================================
// The status replies come by hand, the link's sends go to the tap only: the simulator
// would take in each resent patch and report it back as matching.
struct RepliesPatchSync : SimulatorLink
{
    RepliesPatchSync()
    {
        // Only output row 1 is selected, so the link's sends reach the tap alone, and tab 1 asks
        // for no screenshots.
        rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));
        link().setEditorState (true, 1);
    }

    int editBufferSendsOn (const std::vector<Bytes>& messages)
    {
        // An edit-buffer send is recognised by its first packet, command 0x32 with marker 'G', so
        // a send of many packets counts once. The size check keeps bytes 7 and 8 in range.
        int sends = 0;

        for (const auto& m : messages)
            if (m.size() > 9 && m[0] == 0xF0 && m[7] == 0x32 && m[8] == 'G')
                ++sends;

        return sends;
    }

    /** Hands the link a status reply with this patch checksum and returns how many times it
        sent its edit buffer in answer. */
    int editBufferSendsAfterStatus (juce::uint32 synthPatchCrc)
    {
        inject (frameReply (0x3E, statusReplyStream (synthPatchCrc)));

        if (! decoded())
        {
            ADD_FAILURE() << "the status reply was not decoded";
            // Returning -1 makes the caller's vector differ from the expected one, so a missing
            // decode also fails the comparison.
            return -1;
        }

        EXPECT_EQ (status (synthInput), "Received status");
        EXPECT_TRUE (handedOver (true));
        waitForAWholePass();
        // The clock moves on by the edit-buffer time before the sends are taken, so any send the
        // reply triggered has gone out.
        EXPECT_TRUE (rig.advance (editBufferTimeMs));
        return editBufferSendsOn (rig.takeSent());
    }

    std::vector<int> sendsAfterStatus (juce::uint32 synthPatchCrc, int replies)
    {
        std::vector<int> sends;

        for (int i = 0; i < replies; ++i)
            sends.push_back (editBufferSendsAfterStatus (synthPatchCrc));

        return sends;
    }

    // XOR with a non-zero constant always gives a checksum different from the last one sent.
    juce::uint32 differing() { return link().getLastSentPatchCrc() ^ 0x5A5A5A5Au; }
};

TEST_F (RepliesPatchSync, SixDifferingRepliesSendTheEditBufferFiveTimesAndTheCycleStartsAgain)
{
    // Five differing replies each send the edit buffer, and the sixth is let pass with no send.
    // The seventh sends again as the cycle restarts.
    EXPECT_EQ (sendsAfterStatus (differing(), 6), (std::vector<int> { 1, 1, 1, 1, 1, 0 }));
    EXPECT_EQ (sendsAfterStatus (differing(), 1), (std::vector<int> { 1 }));
}

TEST_F (RepliesPatchSync, AMatchingReplySendsNothingAndStartsTheCountAgain)
{
    EXPECT_EQ (sendsAfterStatus (differing(), 3), (std::vector<int> { 1, 1, 1 }));
    // A reply matching the last sent checksum sends nothing.
    EXPECT_EQ (sendsAfterStatus (link().getLastSentPatchCrc(), 1), (std::vector<int> { 0 }));

    // Counted from nought again: the sixth is the one let pass, not the third.
    EXPECT_EQ (sendsAfterStatus (differing(), 6), (std::vector<int> { 1, 1, 1, 1, 1, 0 }));
}

TEST_F (RepliesPatchSync, WithAnEditorOpenAndAJobPendingNothingIsQueuedButTheReplyCounts)
{
    // With no output row selected the patch request stays pending for want of an output.
    rig.selectRows (false, {});
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));   // waits for an output

    inject (frameReply (0x3E, statusReplyStream (differing())));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received status");
    ASSERT_TRUE (handedOver (true));
    // The reply is understood while the job still waits, and nothing is queued behind it.
    EXPECT_TRUE (link().isJobPending());

    // The pending job is the one that goes out, and no edit buffer after it.
    rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    const auto sent = rig.takeSent();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0], requestBytes (patchRequestCommand, 0));
    EXPECT_EQ (editBufferSendsOn (sent), 0);

    // The earlier reply counted as the first of the cycle: four sends follow, and the fifth here,
    // the sixth overall, is let pass.
    EXPECT_EQ (sendsAfterStatus (differing(), 5), (std::vector<int> { 1, 1, 1, 1, 0 }));
}

//==============================================================================
struct RepliesScreenshots : SimulatorLink
{
    RepliesScreenshots()
    {
        // Held replies let each screenshot be released one at a time, so the request count after
        // each release is exact.
        sim.setHoldReplies (true);
        state().setBoolSetting (liveScreenshot, true);
    }

    int screenshotRequests() { return sim.getRequestCount (screenshotRequestCommand); }

    ::testing::AssertionResult requestsAfterAWholePass (int expected)
    {
        waitForAWholePass();
        const auto actual = screenshotRequests();

        if (actual == expected)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual << " screenshot requests instead of " << expected;
    }
};

TEST_F (RepliesScreenshots, OnTheEditTabEachDecodedScreenshotAsksForTheNextOne)
{
    link().setEditorState (true, 0);
    // Bringing tab 0 to the front asks for a screenshot at once, with no clock movement.
    ASSERT_TRUE (sim.waitUntil ([&] { return screenshotRequests() == 1; }, deadlineMs));   // the first at once
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return rig.numSent() == 1; }, deadlineMs));
    EXPECT_TRUE (rig.takeSent() == (std::vector<Bytes> { requestBytes (screenshotRequestCommand, 0) }));
    EXPECT_EQ (status (synthOutput), "SysEx: bitmap cmd");

    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        sim.releaseHeldReplies();
        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received screenshot");
        EXPECT_TRUE (requestsAfterAWholePass (k + 1));   // the clock stands still: no timed request

        ASSERT_TRUE (handedOver());
        const auto delivered = view.callsOf (Call::deliverReply);
        ASSERT_EQ ((int) delivered.size(), k);
        EXPECT_EQ (delivered.back().number, screenshot);
        // The delivered bytes are the decoded bitmap, equal to the simulator's screen.
        EXPECT_TRUE (delivered.back().bytes == sim.getScreen());
    }

    EXPECT_FALSE (link().awaitingReply.load());   // a screenshot request awaits nothing
}

TEST_F (RepliesScreenshots, WithoutRepliesTheEditTabAsksEverySecondOfTheClock)
{
    link().setEditorState (true, 0);
    ASSERT_TRUE (sim.waitUntil ([&] { return screenshotRequests() == 1; }, deadlineMs));

    for (int k = 2; k <= 3; ++k)
    {
        // One millisecond short of the interval brings no request; the last millisecond brings the
        // next one.
        rig.clock.advance (MIDIProcessor::screenshotIntervalMs - 1);
        EXPECT_TRUE (requestsAfterAWholePass (k - 1));
        rig.clock.advance (1);
        EXPECT_TRUE (requestsAfterAWholePass (k));
    }
}

TEST_F (RepliesScreenshots, OnlyTheEditTabAsksAndComingBackToItAsksAtOnce)
{
    link().setEditorState (true, 0);
    ASSERT_TRUE (sim.waitUntil ([&] { return screenshotRequests() == 1; }, deadlineMs));

    link().setEditorState (true, 1);
    // Tab 1 asks nothing even after 5000 ms of clock.
    rig.clock.advance (5000);
    EXPECT_TRUE (requestsAfterAWholePass (1));

    link().setEditorState (true, 0);
    EXPECT_TRUE (requestsAfterAWholePass (2));

    // Switching away and back without the clock moving asks again.
    link().setEditorState (true, 2);
    EXPECT_TRUE (requestsAfterAWholePass (2));
    link().setEditorState (true, 0);
    EXPECT_TRUE (requestsAfterAWholePass (3));

    // With live screenshots off the Edit tab asks nothing.
    state().setBoolSetting (liveScreenshot, false);
    rig.clock.advance (5000);
    EXPECT_TRUE (requestsAfterAWholePass (3));
}

TEST_F (RepliesScreenshots, WhileARequestAwaitsItsReplyTheStreamPausesForThreeSecondsAtMost)
{
    link().setEditorState (true, 2);
    // A silent patch reply keeps the request awaited while the Edit tab comes to the front.
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.silent = true; }));
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    EXPECT_TRUE (link().awaitingReply.load());

    link().setEditorState (true, 0);
    EXPECT_TRUE (requestsAfterAWholePass (0));

    // At exactly replyTimeoutMs the wait holds and no screenshot is asked. One millisecond more
    // ends the wait, and the first request goes out.
    rig.clock.advance (MIDIProcessor::replyTimeoutMs);
    EXPECT_TRUE (requestsAfterAWholePass (0));
    EXPECT_TRUE (link().awaitingReply.load());

    rig.clock.advance (1);
    EXPECT_TRUE (requestsAfterAWholePass (1));
    EXPECT_FALSE (link().awaitingReply.load());
}

//==============================================================================
struct RepliesScreenshotDecoding : SimulatorLink
{
    // Tab 1 asks for no screenshots, so only the injected replies reach the decoder.
    RepliesScreenshotDecoding() { link().setEditorState (true, 1); }

    /** A picture as run-length codes, low nibble first, padded to whole words. */
    static Bytes packNibbles (const std::vector<juce::uint8>& nibbles)
    {
        // The size is padded to whole 4-byte words: 7 nibbles give 4 bytes and 9 give 8, with the
        // padding nibbles left at 0.
        Bytes packed ((nibbles.size() + 7) / 8 * 4, 0);

        for (size_t j = 0; j < nibbles.size(); ++j)
            packed[j / 2] |= (juce::uint8) (nibbles[j] << (j % 2 == 0 ? 0 : 4));

        return packed;
    }

    /** Codes for `count` zero bytes: runs of 16 (code 8, count 15), then one shorter run. */
    static void appendZeros (std::vector<juce::uint8>& nibbles, int count)
    {
        // For 4095 zeros this gives 255 runs of 16 and one run of 15 (count 14), 512 nibbles.
        for (; count >= 16; count -= 16)
            nibbles.insert (nibbles.end(), { 0x8, 0xF });

        if (count > 0)
            nibbles.insert (nibbles.end(), { 0x8, (juce::uint8) (count - 1) });
    }
};

TEST_F (RepliesScreenshotDecoding, TheRunLengthCodesFillTheBitmap)
{
    // Each case totals 4096 bytes. One literal byte plus 4095 zeros, seven single codes plus 4089
    // zeros, and 256 runs of 16 each fill the bitmap exactly.
    std::vector<juce::uint8> literal { 0xF, 0x0, 0xA, 0x5 };
    appendZeros (literal, 4095);

    std::vector<juce::uint8> singles { 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x0 };
    appendZeros (singles, 4089);

    std::vector<juce::uint8> fullRuns;
    for (int i = 0; i < 256; ++i)
        fullRuns.insert (fullRuns.end(), { 0x9, 0xF });

    auto expectedLiteral = Bytes (4096, 0);
    expectedLiteral[0] = 0xA5;
    auto expectedSingles = Bytes (4096, 0);
    std::copy_n (Bytes { 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11, 0x00 }.begin(), 7, expectedSingles.begin());

    struct Case { const char* what; std::vector<juce::uint8> nibbles; Bytes bitmap; };
    const Case cases[] {
        { "code 9 with count 15: sixteen bytes of 0xFF", fullRuns, Bytes (4096, 0xFF) },
        { "code 15 with count 0 and nibbles 0xA, 0x5: one byte 0xA5", literal, expectedLiteral },
        { "codes 0 to 6 without a count: one byte each", singles, expectedSingles },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each picture is packed, given its checksum and framed under command 0x2B.
        inject (frameReply (0x2B, withCrc (packNibbles (c.nibbles))));
        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received screenshot");
        ASSERT_TRUE (handedOver());

        const auto delivered = view.callsOf (Call::deliverReply);
        ASSERT_FALSE (delivered.empty());
        EXPECT_EQ (delivered.back().number, screenshot);
        EXPECT_TRUE (delivered.back().bytes == c.bitmap);
    }
}

TEST_F (RepliesScreenshotDecoding, APictureOneByteShortIsReportedAndNotDrawn)
{
    std::vector<juce::uint8> nibbles;
    appendZeros (nibbles, 4095);   // 512 nibbles exactly: no padding to read past the picture
    ASSERT_EQ (nibbles.size() % 8, 0u);

    inject (frameReply (0x2B, withCrc (packNibbles (nibbles))));
    ASSERT_TRUE (decoded());
    // The status reports the 4095 bytes decoded, and the reply kind falls back to noData, so
    // nothing is delivered.
    EXPECT_EQ (status (synthInput), "bitmap  - incorrect num of byes decoded: 4095");
    EXPECT_EQ (link().getReplyKind(), noData);
    ASSERT_TRUE (handedOver());
    EXPECT_EQ (view.count (Call::deliverReply), 0);
}

TEST_F (RepliesScreenshotDecoding, AReplyTooShortForAChecksumOrNotOfWholeWordsIsACrcError)
{
    // The six bytes end in four zero bytes, which a checksum of an incomplete word would match.
    for (const auto& stream : { Bytes { 0x12, 0x34 }, Bytes { 0x12, 0x34, 0, 0, 0, 0 }, Bytes { 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF } })
    {
        SCOPED_TRACE ((int) stream.size());
        // Writing "before" first makes each case's "CRC error!" a fresh text rather than the one
        // left by the previous case.
        link().statusLines.write (synthInput, "before");
        inject (frameReply (0x2B, stream));
        EXPECT_TRUE (shows (synthInput, "CRC error!"));
        waitForAWholePass();
        EXPECT_FALSE (link().replyForUI.load());
    }
}

TEST_F (RepliesScreenshotDecoding, AnUncompressedScreenshotIsTakenAsAScreenshot)
{
    // Its 4096 bytes are the picture, drawn as they came (not the one shown before).
    const auto picture = kelpo6::makeBytes (4096, 28);
    // 4096 bytes plus the checksum make 4100, the length listed for command 0x28.
    inject (frameReply (0x28, withCrc (picture)));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received screenshot (uncompressed)");
    EXPECT_EQ (link().getReplyKind(), screenshot);
    ASSERT_TRUE (handedOver());

    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].number, screenshot);
    EXPECT_TRUE (delivered[0].bytes == picture);
}

//==============================================================================
using RepliesFraming = SimulatorLink;

TEST_F (RepliesFraming, AnEmptyPacketInsideAReplyShiftsNothing)
{
    link().setEditorState (true, 3);
    const auto stream = withCrc (kelpo6::makeBytes (256, 61));

    struct Case { const char* what; size_t emptyBefore; };
    const Case cases[] { { "after the first packet", 1 }, { "before the last packet", 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 256 stream bytes and the checksum make 260: four packets of 64 and a last one of 4, five
        // in all.
        auto packets = frameReply (0x2A, stream);
        ASSERT_EQ (packets.size(), 5u);
        // The empty packet goes after packet 0 or before packet 4; either way the stream must come
        // out unchanged.
        packets.insert (packets.begin() + (long) c.emptyBefore, emptyPacket (0x2A));

        inject (packets);
        ASSERT_TRUE (decoded());
        EXPECT_EQ (status (synthInput), "Received Kelpo info");
        EXPECT_EQ (link().getReplyKind(), info);
        EXPECT_TRUE (decodedReply() == stream);
        ASSERT_TRUE (handedOver());
    }
}

//==============================================================================
using RepliesAwaiting = SimulatorLink;

TEST_F (RepliesAwaiting, ARequestWithoutAReplyStopsBeingAwaitedAfterThreeSeconds)
{
    link().setEditorState (true, 2);
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.silent = true; }));
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    EXPECT_TRUE (link().awaitingReply.load());

    // At exactly replyTimeoutMs the request is still awaited; one millisecond more ends the wait.
    rig.clock.advance (MIDIProcessor::replyTimeoutMs);
    waitForAWholePass();
    EXPECT_TRUE (link().awaitingReply.load());

    rig.clock.advance (1);
    waitForAWholePass();
    EXPECT_FALSE (link().awaitingReply.load());

    // Without an editor too: the time-out needs no reply decoding.
    link().setEditorState (false, -1);
    sim.setNextReplyFaults (faultsForPatchRequest ([] (Faults& f) { f.silent = true; }));
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    // The count of 2 includes the first request, so this waits for the second to arrive.
    ASSERT_TRUE (sim.waitForRequests (2, deadlineMs));
    rig.clock.advance (MIDIProcessor::replyTimeoutMs + 1);
    waitForAWholePass();
    EXPECT_FALSE (link().awaitingReply.load());
}

//==============================================================================
using RepliesHandOver = SimulatorLink;

TEST_F (RepliesHandOver, AReplyCompletedWhileThePreviousOneWaitsForTheTimerIsKept)
{
    link().setEditorState (true, 2);

    // The info is decoded but not yet taken by the timer when the pattern request goes out.
    ASSERT_TRUE (post (MidiJob::requestInfo, {}));
    ASSERT_TRUE (decoded());
    ASSERT_TRUE (post (MidiJob::requestPattern, {}));
    ASSERT_TRUE (sim.waitForRequests (2, deadlineMs));
    waitForAWholePass();

    // The pattern has come in whole, but the info is still the timer's.
    EXPECT_EQ (link().getReplyKind(), info);
    EXPECT_TRUE (decodedReply() == withCrc (sim.getInfo()));
    // The decoded reply and its kind still belong to the info; the pattern shows only as progress
    // text.
    EXPECT_TRUE (status (synthInput).startsWith ("Received SysEx... "));

    // Once the timer takes the info, the kept pattern is decoded and delivered after it, and the
    // status ends with the pattern's text.
    ASSERT_TRUE (pumpTimer ([&] { return view.count (Call::deliverReply) == 2; }));
    const auto delivered = view.callsOf (Call::deliverReply);
    EXPECT_EQ (delivered[0].number, info);
    EXPECT_TRUE (delivered[0].bytes == withCrc (sim.getInfo()));
    EXPECT_EQ (delivered[1].number, singlePattern);
    EXPECT_TRUE (delivered[1].bytes == withCrc (sim.getPattern()));
    EXPECT_EQ (status (synthInput), "Received pattern");
}

TEST_F (RepliesHandOver, WithoutAnEditorRepliesWaitAndAreDecodedOnceOneOpens)
{
    // No editor state has been set, so the reply is left undecoded while the request stays
    // awaited.
    ASSERT_TRUE (post (MidiJob::requestInfo, {}));
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    waitForAWholePass();
    EXPECT_FALSE (link().replyForUI.load());
    EXPECT_TRUE (link().awaitingReply.load());

    // Opening an editor on tab 3 lets the waiting reply be decoded, which also ends the wait.
    link().setEditorState (true, 3);
    ASSERT_TRUE (decoded());
    EXPECT_EQ (status (synthInput), "Received Kelpo info");
    EXPECT_FALSE (link().awaitingReply.load());
    ASSERT_TRUE (handedOver());

    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].number, info);
    EXPECT_TRUE (delivered[0].bytes == withCrc (sim.getInfo()));
}
} // namespace kelpo
