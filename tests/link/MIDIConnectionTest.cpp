/*
 * Tests how MIDIConnection lists, opens, closes and uses MIDI devices, driven through LinkTestRig,
 * whose fake port system can add, remove, fail, hold and feed ports. The early tests cover the
 * device filter, opening on selection and closing on deselection, failed opens, rescans that keep
 * open entries by name, and input feeding the link's status lines. The later tests run threads
 * against held port changes: a send to one output must not wait for another output's open or
 * close, and the last test repeats a one-lock port system scenario that must end without deadlock
 * and without losing any byte of a bank reply.
 */
#include <gtest/gtest.h>

#include "support/Kelpo6Codec.h"
#include "support/LinkTestRig.h"
#include "support/SimulatorLinkTest.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace kelpo
{
namespace
{
using test::LinkTestRig;

// Holds the entry list's lock for the whole walk, so the names all come from one version of the
// list.
juce::StringArray listedNames (MIDIConnection& link, bool isInput)
{
    juce::StringArray names;
    auto& entries = link.getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());

    for (auto* entry : entries)
        names.add (entry->name);

    return names;
}

// Collects the rows whose entry reports open in the given direction, in the form rowSet builds, so
// the two compare directly.
juce::SparseSet<int> openRows (MIDIConnection& link, bool isInput)
{
    juce::SparseSet<int> rows;
    auto& entries = link.getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());

    for (int i = 0; i < entries.size(); ++i)
        if (entries.getObjectPointerUnchecked (i)->isOpen (isInput))
            rows.addRange ({ i, i + 1 });

    return rows;
}

// A single note-on on channel 1 at sample 1, used wherever a test needs the host to send
// something.
juce::MidiBuffer noteOn()
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    return buffer;
}

// Upper bound in milliseconds for every wait; a wait that runs out returns false, so a stuck link
// fails the test instead of hanging it.
constexpr int deadlineMs = 20000;
} // namespace

TEST (MidiDevices, OnlyTheSynthesizersDevicesAreListedWhileOthersAreHidden)
{
    LinkTestRig rig (false);
    // The filter is case-sensitive and rejects "KelpoX", yet keeps "My Kelpo" and "Kelpo"; the
    // expected list below fixes which names pass.
    for (auto* name : { "Kelpo-6 MIDI 1", "IAC Bus 1", "KelpoX", "My Kelpo", "kelpo-6 lower case", "Kelpo" })
        rig.ports.addOutput (name);

    auto& link = rig.link();
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false), juce::StringArray ({ "Kelpo-6 MIDI 1", "My Kelpo", "Kelpo" }));

    // With hideNonKelpo off, a rescan lists all six outputs.
    rig.getProcessor().pluginState.setBoolSetting (hideNonKelpo, false);
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false).size(), 6);
}

TEST (MidiDevices, SelectingARowOpensItsDeviceAndDeselectingClosesIt)
{
    LinkTestRig rig;
    auto& link = rig.link();
    // Opening is checked on both sides: the fake ports report open or started, and the link shows
    // it in its status lines.
    rig.connect();

    EXPECT_TRUE (rig.ports.isStarted (rig.synthInput));
    EXPECT_TRUE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_TRUE (link.isOutputOpen());
    EXPECT_EQ (link.statusLines.read (synthInput), "Opened device.");
    EXPECT_EQ (link.statusLines.read (synthOutput), "Opened device.");

    // An empty selection closes the device of that direction.
    rig.selectRows (false, {});
    rig.selectRows (true, {});
    EXPECT_FALSE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_FALSE (rig.ports.isOpen (rig.synthInput));
    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (link.statusLines.read (synthOutput), "Closing device.");
    EXPECT_EQ (link.statusLines.read (synthInput), "Closing device");

    rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));
    EXPECT_TRUE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_EQ (link.statusLines.read (synthOutput), "Opened device.");
}

TEST (MidiDevices, ADeviceThatWillNotOpenStaysSelectedWithoutADevice)
{
    LinkTestRig rig;
    rig.ports.setOpenFails (rig.synthOutput, true);
    rig.ports.setOpenFails (rig.synthInput, true);
    auto& link = rig.link();
    link.statusLines.write (synthOutput, "before");
    link.statusLines.write (synthInput, "before");
    // Both ports are set to fail before connect, so the selected rows end up with no open device.
    rig.connect();

    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (link.getSelector (false).getSelectedRows(), LinkTestRig::rowSet ({ 0 }));
    // A failed open leaves the output's status line as it was.
    EXPECT_EQ (link.statusLines.read (synthOutput), "before");

    rig.selectRows (true, {});   // there was nothing to close
    EXPECT_EQ (link.statusLines.read (synthInput), "Device removed from system.");

    // With no output open, the note reaches no device and the status line says so.
    EXPECT_FALSE (link.sendToSynth (noteOn(), true, 0, dawNote, "note"));
    EXPECT_EQ (link.statusLines.read (synthOutput), "No Kelpo device available.");
}

TEST (MidiDevices, RescansKeepOpenDevicesWithTheirNames)
{
    LinkTestRig rig (false);
    const auto a = rig.ports.addOutput ("Kelpo-6 A");
    const auto b = rig.ports.addOutput ("Kelpo-6 B");
    auto& link = rig.link();
    link.updateDeviceList (false);
    rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));
    ASSERT_TRUE (rig.ports.isOpen (b));

    // The same names in the same order: nothing changes.
    link.statusLines.write (synthOutput, "quiet");
    link.updateDeviceList (false);
    EXPECT_EQ (openRows (link, false), LinkTestRig::rowSet ({ 1 }));
    EXPECT_EQ (link.statusLines.read (synthOutput), "quiet");

    // Another order: the entry moves with its name and stays open and selected.
    rig.ports.removePort (a);
    rig.ports.addOutput ("Kelpo-6 A");
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false), juce::StringArray ({ "Kelpo-6 B", "Kelpo-6 A" }));
    EXPECT_EQ (openRows (link, false), LinkTestRig::rowSet ({ 0 }));
    EXPECT_EQ (link.getSelector (false).getSelectedRows(), LinkTestRig::rowSet ({ 0 }));
    // Port b is still the one that was opened, so the rescan moved the entry without closing its
    // port.
    EXPECT_TRUE (rig.ports.isOpen (b));
}

TEST (MidiDevices, AVanishedOutputIsClosedAndItsRowGoes)
{
    LinkTestRig rig;
    auto& link = rig.link();
    rig.connect();

    // The port leaves the system; only the rescan lets the link notice and close it.
    rig.ports.removePort (rig.synthOutput);
    link.updateDeviceList (false);

    EXPECT_EQ (link.statusLines.read (synthOutput), "Closing device.");
    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (listedNames (link, false).size(), 0);
    EXPECT_EQ (link.getSelector (false).getNumSelectedRows(), 0);
}

TEST (MidiDevices, AnOutputStaysOpenForJobsWhileAnotherIsDeselected)
{
    LinkTestRig rig;
    const auto second = rig.ports.addOutput ("Kelpo-6 MIDI 2");
    std::atomic<int> reachedSecond { 0 };
    rig.ports.setReceiver (second, [&] (const juce::uint8*, int) { ++reachedSecond; });

    auto& link = rig.link();
    link.updateDeviceList (false);
    // Both outputs are opened first, then row 0 is deselected, which closes the first and leaves
    // only the second.
    rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 }));
    rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));

    EXPECT_TRUE (link.isOutputOpen());
    EXPECT_FALSE (link.sendToSynth (noteOn(), true, 0, dawNote, "note"));
    // The note reaches the second output exactly once, and the deselected first output gets
    // nothing.
    EXPECT_EQ (reachedSecond.load(), 1);
    EXPECT_EQ (rig.numSent(), 0u);
}

TEST (MidiDevices, TheSynthesizersInputFeedsTheLinkWhileOpen)
{
    LinkTestRig rig;
    auto& link = rig.link();
    rig.connect();

    rig.ports.inject (rig.synthInput, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    // Input arrives on another thread, so the test polls the status line until the decoded note
    // appears or the deadline passes.
    EXPECT_TRUE (LinkTestRig::waitFor ([&] { return link.statusLines.read (synthInput) == "Note on: C1 vel = 90"; }));
}

TEST (MidiDevices, ShutdownWhileTheSynthesizerKeepsSendingIsClean)
{
    // Five rounds, because a shutdown race shows up only now and then.
    for (int round = 0; round < 5; ++round)
    {
        LinkTestRig rig;
        rig.connect();
        std::atomic<bool> stop { false };

        // Feeds the open input as fast as it can, so a delivery is very likely under way when the
        // processor goes.
        std::thread synthesizer ([&]
        {
            while (! stop.load())
                rig.ports.inject (rig.synthInput, juce::MidiMessage::controllerEvent (1, 7, 64));
        });

        rig.destroyProcessor();   // closes the ports before anything they feed goes
        EXPECT_FALSE (rig.ports.isOpen (rig.synthInput));
        stop = true;
        synthesizer.join();
    }
}

TEST (MidiDevices, APortSlowToOpenOrCloseHoldsUpNoSendToTheOtherOutputs)
{
    // Each change is made on the test thread while the fake port system holds it, so the call
    // blocks until the host thread releases port changes.
    enum Change { reopen, deselect, select, vanish };
    struct Case { const char* what; Change change; bool firstStillReached, firstOpenAfter; };
    const Case cases[] {
        { "reopening the first output: the old port serves until the new one is in", reopen, true, true },
        { "deselecting the first output", deselect, false, false },
        { "selecting the first output", select, false, true },
        { "the first output vanishing from the system", vanish, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::atomic<int> atFirst { 0 }, atSecond { 0 };   // outlive the rig, whose outputs count into them
        LinkTestRig rig;
        const auto second = rig.ports.addOutput ("Kelpo-6 MIDI 2");
        rig.ports.setReceiver (rig.synthOutput, [&] (const juce::uint8*, int) { ++atFirst; });
        rig.ports.setReceiver (second, [&] (const juce::uint8*, int) { ++atSecond; });

        auto& link = rig.link();
        link.updateDeviceList (false);
        // For the select case only row 1 starts selected, so the change under test is opening row
        // 0.
        rig.selectRows (false, LinkTestRig::rowSet (c.change == select ? std::initializer_list<int> { 1 }
                                                                        : std::initializer_list<int> { 0, 1 }));

        // The host sends a note while the port system keeps the first output's change waiting.
        std::atomic<bool> secondReachedMeanwhile { false };
        // Starts at -1, so a host thread that never got to send shows up as -1 rather than as 0 or
        // 1.
        std::atomic<int> firstReachedMeanwhile { -1 };
        rig.ports.setPortChangesHeld (true);

        std::thread host ([&]
        {
            // Sends only once the change is waiting inside the port system, so the note goes out
            // while that port is in the middle of opening or closing.
            if (LinkTestRig::waitFor ([&] { return rig.ports.getNumPortChangesWaiting() == 1; }, deadlineMs))
            {
                juce::AudioBuffer<float> audio (2, 16);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                rig.getProcessor().processBlock (audio, midi);
                secondReachedMeanwhile = LinkTestRig::waitFor ([&] { return atSecond.load() == 1; }, deadlineMs);
                firstReachedMeanwhile = atFirst.load();
            }

            // Releases the held change even if the wait failed, so the blocked change returns and
            // host.join() cannot hang.
            rig.ports.setPortChangesHeld (false);
        });

        switch (c.change)
        {
            case reopen:   link.openDevice (false, 0); break;
            case deselect: rig.selectRows (false, LinkTestRig::rowSet ({ 1 })); break;
            case select:   rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 })); break;
            case vanish:   rig.ports.removePort (rig.synthOutput); link.updateDeviceList (false); break;
        }

        host.join();
        EXPECT_TRUE (secondReachedMeanwhile.load());
        // For a reopen the old port still takes the note; in every other case the first output
        // gets none while its change waits.
        EXPECT_EQ (firstReachedMeanwhile.load(), c.firstStillReached ? 1 : 0);
        EXPECT_EQ (rig.ports.isOpen (rig.synthOutput), c.firstOpenAfter);
    }
}

// The port system of JUCE's ALSA back-end holds one lock around every delivery and takes
// it to open and close any port. The link's message thread reopens the synthesizer's
// output while a bank reply comes in faster than the MIDI thread drains it, and the panel
// and the host send notes and edits meanwhile. A delivery that waited for the MIDI thread
// while the output's reopen waited for the delivery, under a lock the MIDI thread needs to
// send, would hang all three threads for good.
TEST (MidiDevicesOnOnePortLock, ReopeningTheOutputDuringABankReplyWithTrafficFlowingHangsNothingAndLosesNoByte)
{
    std::atomic<int> checkNotesArrived { 0 };   // outlives the rig, whose output counts into it
    LinkTestRig rig;
    // Makes the fake port system use one lock around every delivery and every open and close, as
    // the comment above describes.
    rig.ports.setOneLockForAllPorts (true);
    auto& link = rig.link();
    auto& processor = rig.getProcessor();
    rig.connect();
    // The second argument is passed as 2 here, where other tests pass 0.
    link.setEditorState (true, 2);   // the librarian takes banks

    constexpr int checkNote = 127;   // no other traffic plays it
    const juce::uint8 bank = 3;
    ASSERT_TRUE (link.postJob (MidiJob::requestPatchBank, &bank, 1));
    // The receiver is swapped in only after the request has gone out, and it counts only
    // three-byte note-ons of checkNote.
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return rig.numSent() > 0; }, deadlineMs));   // the request
    rig.ports.setReceiver (rig.synthOutput, [&] (const juce::uint8* bytes, int numBytes)
    {
        if (numBytes == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[1] == checkNote)
            ++checkNotesArrived;
    });

    // A whole bank of patch data with a CRC added, framed into packets by the codec; the decoded
    // reply must equal these bytes.
    const auto reply = test::withCrc (test::kelpo6::makeBytes (test::kelpo6::patchSize * test::kelpo6::patchesPerBank, 77));
    const auto packets = test::kelpo6::frameReply (0x33, reply);
    const auto firstHalf = packets.size() / 2;
    // The input is counted as full once less than this many bytes fit in its fifo.
    constexpr int packetSize = 87;
    // Two reopens happen while the MIDI thread is held and twenty in total, so the reopens overlap
    // both the held period and the draining of the reply.
    constexpr int reopensWhileHeld = 2, reopensInAll = 20;

    std::atomic<int> reopens { 0 };
    std::atomic<bool> trafficStops { false };
    // The message thread fulfils this promise when it ends, so the main thread can wait with a
    // time limit instead of a join that could hang.
    std::promise<void> scenarioEnded;
    auto scenarioEnd = scenarioEnded.get_future();

    auto inject = [&] (size_t index)
    {
        rig.ports.inject (rig.synthInput, packets[index].data(), (int) packets[index].size());
    };

    // The host's audio thread: a note whenever the MIDI thread has taken the last one.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> audioBuffer (2, 16);

        while (! trafficStops.load())
        {
            // A note is added only once the MIDI thread has taken the previous one, so host
            // traffic keeps flowing without piling up in the fifo.
            if (processor.dawMidiFifo.getNumReady() > 0)
            {
                std::this_thread::yield();
                continue;
            }

            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 0);
            processor.processBlock (audioBuffer, midi);
        }
    });

    // The message thread, while the MIDI thread cannot drain the input for a moment: the
    // first half of the reply comes, then the output is reopened again and again while the
    // panel sends and the rest of the reply comes.
    std::thread messageThread;
    {
        // For as long as this lock is held, the MIDI thread cannot drain the input.
        const juce::ScopedLock holdTheMidiThread (processor.pluginState.getPresetLock());
        link.statusLines.write (synthOutput, "before the NRPN");
        const juce::uint8 entry[4] { 2, 1, 64, 0 };
        EXPECT_TRUE (link.postJob (MidiJob::queueEditorNrpn, entry, 4));
        // The status line changes once the queued NRPN has been handled, so the MIDI thread is
        // known to have just run when the hold begins.
        EXPECT_TRUE (LinkTestRig::waitFor ([&] { return link.statusLines.read (synthOutput) != "before the NRPN"; }, deadlineMs));

        messageThread = std::thread ([&]
        {
            for (size_t i = 0; i < firstHalf; ++i)
                inject (i);

            // Until the input has taken all of it, or cannot take more without a drain.
            LinkTestRig::waitFor ([&]
            {
                // Waits until every injected packet has been delivered, or until a delivery is
                // stuck because the fifo lacks room for a packet.
                return rig.ports.waitUntilDelivered (0) || link.synthInputFifo.getFreeSpace() < packetSize;
            }, deadlineMs);

            // The +1 keeps integer division from leaving packets for after the last reopen; with
            // 100 packets left, 100 / 20 + 1 = 6 per reopen, and all are in by round 17.
            const auto perReopen = (packets.size() - firstHalf) / (size_t) reopensInAll + 1;
            // Bounds the loop if the reply never decodes, so the thread still ends and sets the
            // promise.
            const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;
            auto next = firstHalf;

            for (int round = 0;; ++round)
            {
                // The NRPN value stays below 128 and the key stays between 48 and 71, so these
                // edits never reach checkNote's 127.
                const juce::uint8 edit[4] { 2, 1, (juce::uint8) (round % 128), 0 };
                const juce::uint8 key[3] { 0x90, (juce::uint8) (48 + round % 24), 100 };
                link.postJob (MidiJob::queueEditorNrpn, edit, 4);
                link.postJob (MidiJob::queueEditorMessage, key, 3);

                // Closing and reopening from this thread, while deliveries hold the shared lock,
                // is the step that could deadlock.
                link.closeDevice (false, 0);
                link.openDevice (false, 0);
                ++reopens;

                for (size_t k = 0; k < perReopen && next < packets.size(); ++k)
                    inject (next++);

                // Ends only when every packet is in, at least twenty reopens are done, and the
                // link reports the decoded reply.
                const auto done = next == packets.size() && reopens.load() >= reopensInAll && link.replyForUI.load();

                if (done || juce::Time::getMillisecondCounter() > giveUpAt)
                    break;
            }

            // Set on a give-up as well, so the main thread moves on and the later checks report
            // what failed.
            scenarioEnded.set_value();
        });

        // Let the MIDI thread go once the reopens are under way, or one of them waits.
        EXPECT_TRUE (LinkTestRig::waitFor ([&]
        {
            // Leaving this scope releases the lock, once two reopens are done or a port change is
            // already waiting.
            return reopens.load() >= reopensWhileHeld || rig.ports.getNumPortChangesWaiting() > 0;
        }, deadlineMs));
    }

    // Three deadlines leave room for the message thread's own give-up time before the run counts
    // as deadlocked.
    if (scenarioEnd.wait_for (std::chrono::milliseconds (3 * deadlineMs)) != std::future_status::ready)
    {
        ADD_FAILURE() << "deadlocked: " << reopens.load() << " reopens, " << rig.ports.getNumPortChangesWaiting()
                      << " port changes waiting, " << link.synthInputFifo.getNumReady() << " bytes in the input";
        // std::_Exit does not flush stdio buffers, so the failure message is flushed first.
        std::fflush (stdout);
        // The stuck threads hold locks that taking the rig down needs: end the run here.
        std::_Exit (EXIT_FAILURE);
    }

    // The message thread is joined first; the audio thread sends until the scenario is over and is
    // stopped only then.
    messageThread.join();
    trafficStops = true;
    audio.join();

    EXPECT_GE (reopens.load(), reopensInAll);
    ASSERT_TRUE (link.replyForUI.load());
    const auto& decoded = link.getDecodedReply();
    // The decoded reply matching the bytes before framing, with no lost messages on the input
    // writer, shows no byte was lost to the reopens or the traffic.
    EXPECT_TRUE (test::Bytes (decoded.begin(), decoded.end()) == reply);
    EXPECT_EQ (link.getSynthInputWriter().getLostMessages(), 0);

    // The output works as before the reopens.
    ASSERT_TRUE (link.isOutputOpen());
    juce::MidiBuffer check;
    check.addEvent (juce::MidiMessage::noteOn (1, checkNote, (juce::uint8) 100), 1);
    // After all the reopens, a note must still reach the reopened output, and exactly once.
    EXPECT_FALSE (link.sendToSynth (check, true, 0, dawNote, "note"));
    EXPECT_EQ (checkNotesArrived.load(), 1);
}
} // namespace kelpo
