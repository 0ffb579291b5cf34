/*
 * Drives MIDIProcessor's sending and receiving through a LinkTestRig, which supplies simulated
 * ports, a manual clock and a record of what was sent and when. Requests go out at once as 10-byte
 * SysEx. Data blocks go out as paced packets whose due times depend on the send rate and the byte
 * offset passed in, and a busy window refuses other sends until it closes, even across the 32-bit
 * clock wrap. Editor NRPN entries pass through a cache that leaves out controllers the synthesizer
 * already has. Incoming packets are collected into replies under a size cap, and completed replies
 * wait in a bounded queue until the caller takes them.
 */
#include <gtest/gtest.h>

#include "link/SysExCodec.h"
#include "support/LinkTestRig.h"
#include "support/NrpnAssembler.h"

#include <algorithm>
#include <vector>

namespace kelpo
{
namespace
{
using test::LinkTestRig;
using Bytes = LinkTestRig::Bytes;

struct Link : ::testing::Test
{
    // takeSent clears what was sent while connecting, so each test starts with an empty record.
    Link() { rig.connect(); rig.takeSent(); }

    MIDIProcessor& link() { return rig.link(); }
    juce::String status (int port) { return link().statusLines.read (port); }

    // In these tests sendRequest returns true when it is refused as busy, and false when the
    // message went out or the output refused it.
    bool request (int command, int value = 0) { return link().sendRequest ("test cmd", command, value); }

    juce::MidiBuffer single (const Bytes& message, int position = 1)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (message.data(), (int) message.size(), position);
        return buffer;
    }

    // Fills the data with i × 13 cut to a byte (i = 20 gives 260, stored as 4). Encoded sizes in
    // these tests: 56 data bytes give 82, 256 give 354 and 4096 give 5394.
    Bytes encoded (size_t dataBytes, int command)
    {
        Bytes data (dataBytes);
        for (size_t i = 0; i < dataBytes; ++i)
            data[i] = (juce::uint8) (i * 13);

        Bytes out ((size_t) SysExCodec::encodedSize ((juce::uint32) dataBytes));
        SysExCodec::encodeSysEx (out.data(), data.data(), (juce::uint32) dataBytes, command, 0x7E, 0, 0, 6, 1);
        return out;
    }

    /** The MIDI thread handles everything the test queues for it: waits until it has. */
    void queueEditorNrpn (std::initializer_list<int> nrpn)
    {
        const Bytes entry (nrpn.begin(), nrpn.end());
        // Always posts four bytes, so callers must give four values: the values for controllers
        // 99, 98, 6 and 38, in that order.
        ASSERT_TRUE (link().postJob (MidiJob::queueEditorNrpn, entry.data(), 4));
    }

    // takeSent empties the record on each call, so messages are collected across polls. On a
    // timeout the result is shorter than count, and it can also be longer, so callers compare
    // sizes.
    std::vector<Bytes> waitForMessages (size_t count)
    {
        std::vector<Bytes> messages;
        LinkTestRig::waitFor ([&]
        {
            for (auto& m : rig.takeSent())
                messages.push_back (std::move (m));
            return messages.size() >= count;
        });
        return messages;
    }

    /** The status line is written just after the messages went out: wait for it. */
    ::testing::AssertionResult showsOnOutput (const juce::String& text)
    {
        if (LinkTestRig::waitFor ([&] { return status (synthOutput) == text; }))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "the output's line reads \"" << status (synthOutput) << "\"";
    }

    LinkTestRig rig;
};

Bytes requestBytes (int command, int value)
{
    // The command and the value sit at bytes 7 and 8 of the ten.
    return { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, (juce::uint8) value, 0xF7 };
}
} // namespace

TEST_F (Link, RequestsGoOutAtOnceAsTenBytes)
{
    EXPECT_FALSE (link().sendRequest ("get bank patches cmd", 0x15, 3));
    EXPECT_EQ (rig.takeSent(), (std::vector<Bytes> { requestBytes (0x15, 3) }));
    EXPECT_EQ (status (synthOutput), "SysEx: get bank patches cmd");
    // The bank request expects a reply, so it sets awaitingReply.
    EXPECT_TRUE (link().awaitingReply.load());
    EXPECT_TRUE (link().sysExOutActive.load());

    // The screenshot and status requests expect no reply to wait for.
    link().awaitingReply = false;
    request (0x11, 1);
    request (0x10);
    EXPECT_FALSE (link().awaitingReply.load());
    EXPECT_EQ (rig.takeSent(), (std::vector<Bytes> { requestBytes (0x11, 1), requestBytes (0x10, 0) }));
}

TEST_F (Link, DataTransfersArriveWholeInTheirPackets)
{
    struct Case { size_t dataBytes; size_t packets; size_t totalBytes; juce::uint8 lastMarker; };
    // For example, 4096 data bytes travel as 65 packets totalling 5394 bytes. The last packet's
    // byte 8 is 'I' when there are several packets and 'J' when there is only one.
    const Case cases[] { { 4096, 65, 5394, 'I' }, { 256, 5, 354, 'I' }, { 56, 1, 82, 'J' } };

    for (const auto& c : cases)
    {
        const auto block = encoded (c.dataBytes, 0x32);
        EXPECT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 0), (juce::uint32) block.size());
        EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
        // A million milliseconds lets every packet fall due, even at the slowest rate.
        ASSERT_TRUE (rig.advance (1000000));

        const auto sent = rig.takeSent();
        ASSERT_EQ (sent.size(), c.packets) << c.dataBytes;

        Bytes joined;
        for (const auto& packet : sent)
            joined.insert (joined.end(), packet.begin(), packet.end());

        // Joined together, the packets give back the block byte for byte, so sending splits the
        // block and never re-encodes it.
        EXPECT_EQ (joined, block) << c.dataBytes;
        EXPECT_EQ (sent.back()[8], c.lastMarker) << c.dataBytes;
    }
}

TEST_F (Link, PacedMessagesFallDueAtTwiceTheirByteTimeAndTheBusyWindowAtOnce)
{
    struct Case { int choice; int rate; juce::uint32 busyWindow, due; };
    // A message at byte offset 33275: the busy window ends 20 ms plus its byte time after
    // the call, and the message falls due one more byte time later.
    const Case cases[] {
        { 1, 110000, 322, 624 }, { 2, 60500, 570, 1120 }, { 3, 33275, 1020, 2020 }, { 4, 18301, 1838, 3656 },
        { 5, 10065, 3326, 6632 }, { 6, 5536, 6030, 12040 }, { 7, 3044, 10951, 21882 },
    };
    // For example, at choice 1 the 33275-byte offset takes 302 ms at 110000 B/s, so the window
    // closes at 20 + 302 = 322 ms and the message falls due at 322 + 302 = 624 ms.
    const auto block = encoded (56, 0x2D);

    for (const auto& c : cases)
    {
        rig.getProcessor().pluginState.setIntSetting (MIDIsendRate, c.choice);
        ASSERT_EQ (link().sendRate.load(), c.rate);

        // Returns the offset plus the block's 82 bytes, which is where a following block would
        // start.
        EXPECT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 33275), 33275u + 82u);

        // A request one millisecond before the window ends is refused, and one at its end goes
        // out.
        ASSERT_TRUE (rig.advance (c.busyWindow - 1));
        EXPECT_TRUE (request (0x0E)) << c.rate;            // still in the busy window
        EXPECT_EQ (status (synthOutput), "Already busy sending!");
        ASSERT_TRUE (rig.advance (1));
        EXPECT_FALSE (request (0x0E)) << c.rate;           // the window has closed
        EXPECT_EQ (rig.takeSent(), (std::vector<Bytes> { requestBytes (0x0E, 0) })) << c.rate;

        // Nothing paced goes out until its own due time.
        ASSERT_TRUE (rig.advance (c.due - 1 - c.busyWindow));
        EXPECT_EQ (rig.numSent(), 0u) << c.rate;
        ASSERT_TRUE (rig.advance (1));
        EXPECT_EQ (rig.takeSent(), (std::vector<Bytes> { block })) << c.rate;
    }
}

TEST_F (Link, ASecondPacedTransferWaitsWhileTheFirstIsStillOnTheWire)
{
    rig.getProcessor().pluginState.setIntSetting (MIDIsendRate, 7);   // slowest
    const auto block = encoded (256, 0x2D);
    ASSERT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 0), (juce::uint32) block.size());

    // Past the busy window but with packets of the first transfer still queued.
    const auto busyWindow = (juce::uint32) (20 + 1000.0 * (354 - 15) / 3044);
    ASSERT_TRUE (rig.advance (busyWindow + 1));
    // Returns 0: a new transfer is refused while packets are still queued, even after the window
    // has closed.
    EXPECT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 0), 0u);
    EXPECT_EQ (status (synthOutput), "Already busy sending!");

    ASSERT_TRUE (rig.advance (1000000));
    EXPECT_EQ (rig.takeSent().size(), 5u);
    // Once all five packets are sent, the same transfer is accepted again.
    EXPECT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 0), (juce::uint32) block.size());
}

TEST (LinkClockEdges, TheBusyWindowWorksAcrossTheCountersWrap)
{
    // 0xFFFFFF00 puts the clock 256 ms before the 32-bit counter wraps.
    LinkTestRig rig (true, 0xFFFFFF00u);
    rig.connect();
    auto& link = rig.link();
    auto sendRequest = [&] { return link.sendRequest ("Info request", 0x0E, 0); };

    // Near the wrap an immediate send finds no window, and after the wrap neither.
    EXPECT_FALSE (sendRequest());
    // 512 ms carries the clock 256 ms past the wrap.
    ASSERT_TRUE (rig.advance (0x200));
    EXPECT_FALSE (sendRequest());
    EXPECT_EQ (rig.takeSent().size(), 2u);

    // A paced transfer started just before the wrap ends just after it.
    rig.clock.setTime (0xFFFFFFF0u);
    const juce::uint8 block[] { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x2D, 'J', 0, 0, 0, 0, 0xF7 };
    link.sendSysExData (block, (juce::uint32) sizeof (block), 0);
    EXPECT_TRUE (sendRequest());
    ASSERT_TRUE (rig.advance (20));
    EXPECT_EQ (rig.takeSent().size(), 1u);
    EXPECT_FALSE (sendRequest());
}

// 28 × 86400000 = 2419200000 ms, more than 2^31. A signed difference from the old window's end
// comes out negative again, yet the request must still go out.
TEST (LinkClockEdges, AWindowLongOverNeverComesBack)
{
    LinkTestRig rig;
    rig.connect();
    auto& link = rig.link();
    const juce::uint8 block[] { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x2D, 'J', 0, 0, 0, 0, 0xF7 };
    link.sendSysExData (block, (juce::uint32) sizeof (block), 0);
    ASSERT_TRUE (rig.advance (1000));

    // Four weeks later the old window's end lies "ahead" by signed difference.
    for (int day = 0; day < 28; ++day)
        rig.clock.advance (86400000u);

    EXPECT_FALSE (link.sendRequest ("Info request", 0x0E, 0));
}

TEST (LinkClockEdges, DueTimesKeepTheirMillisecondAtHighUptime)
{
    // At 4000000000 ms the single packet must still fall due exactly 20 ms after the call, and not
    // a millisecond early.
    LinkTestRig rig (true, 4000000000u);
    rig.connect();
    rig.takeSent();
    const juce::uint8 block[] { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x2D, 'J', 0, 0, 0, 0, 0xF7 };
    rig.link().sendSysExData (block, (juce::uint32) sizeof (block), 0);

    ASSERT_TRUE (rig.advance (19));
    EXPECT_EQ (rig.numSent(), 0u);
    ASSERT_TRUE (rig.advance (1));
    EXPECT_EQ (rig.numSent(), 1u);
}

TEST_F (Link, SlowTransfersBeyondTheCapKeepTheirOwnDueTimes)
{
    rig.getProcessor().pluginState.setIntSetting (MIDIsendRate, 7);
    const auto block = encoded (4096, 0x32);
    // At 3044 B/s the offset is 328515 ms of bytes, so the first packet falls due at 20 + 2 ×
    // 328515 = 657050 ms. The 5394 bytes spread the packets over about 3.5 s after that.
    link().sendSysExData (block.data(), (juce::uint32) block.size(), 1000000);   // far into a transfer

    // The packets fall due from 657050 ms to about 660600 ms after the call.
    ASSERT_TRUE (rig.advance (657000));
    EXPECT_EQ (rig.numSent(), 0u);            // nothing piled up at the five-minute cap

    for (int step = 0; step < 40; ++step)
        ASSERT_TRUE (rig.advance (100));

    const auto arrivals = rig.takeArrivals();
    ASSERT_EQ (arrivals.size(), 65u);
    // Arrivals must keep their spacing instead of all arriving together.
    EXPECT_GE (arrivals.back().time - arrivals.front().time, 3400u);
}

TEST_F (Link, TooLongAMessageIsReportedNotSent)
{
    // A 70000-byte block is refused with a status message; the 1048576-byte block is refused too,
    // and nothing goes out later.
    Bytes block (70000, 0x11);
    block[0] = 0xF0;
    EXPECT_EQ (link().sendSysExData (block.data(), (juce::uint32) block.size(), 0), 0u);
    EXPECT_EQ (status (synthOutput), "SysEx message too long to send!");

    Bytes tooLong (1048576, 0xF7);
    EXPECT_EQ (link().sendSysExData (tooLong.data(), (juce::uint32) tooLong.size(), 0), 0u);

    ASSERT_TRUE (rig.advance (100000));
    EXPECT_EQ (rig.numSent(), 0u);
}

TEST_F (Link, SendsWithoutAnOutputOrOfAnUnknownKind)
{
    // Kinds 0 and 14 are refused without changing the status line, which still reads "Opened
    // device.".
    EXPECT_FALSE (link().sendToSynth (single ({ 0x90, 60, 1 }), true, 0, 0, "kind 0"));
    EXPECT_FALSE (link().sendToSynth (single ({ 0x90, 60, 1 }), true, 0, 14, "kind 14"));
    EXPECT_EQ (status (synthOutput), "Opened device.");
    EXPECT_EQ (rig.numSent(), 0u);

    rig.selectRows (false, {});
    // Set by hand so that clearing it on the failed send is visible.
    link().midiOutActive = true;
    EXPECT_FALSE (link().sendToSynth (single ({ 0x90, 60, 1 }), true, 0, dawNote, "note"));
    EXPECT_EQ (status (synthOutput), "No Kelpo device available.");
    EXPECT_FALSE (link().midiOutActive.load());
}

TEST_F (Link, NrpnLeavesOutWhatTheSynthesizerAlreadyHas)
{
    queueEditorNrpn ({ 2, 1, 64, 5 });
    // Right after the output opens the cache is empty, so all four controllers are sent.
    EXPECT_EQ (waitForMessages (4).size(), 4u);       // the output has just opened: all four

    queueEditorNrpn ({ 2, 1, 64, 7 });
    // Only the value of controller 38 changed, so only it is sent.
    EXPECT_EQ (waitForMessages (1), (std::vector<Bytes> { { 0xB0, 38, 7 } }));
    EXPECT_TRUE (showsOnOutput (" 7 from KelpoEdit"));

    queueEditorNrpn ({ 2, 1, 65, 0 });
    EXPECT_EQ (waitForMessages (2), (std::vector<Bytes> { { 0xB0, 6, 65 }, { 0xB0, 38, 0 } }));
    // The status shows values in hex: 65 appears as 41.
    EXPECT_TRUE (showsOnOutput (" 41 0 from KelpoEdit"));

    // More than 450 ms after the last reset: this send still uses the cache, then resets it.
    rig.clock.advance (451);
    queueEditorNrpn ({ 2, 1, 65, 1 });
    EXPECT_EQ (waitForMessages (1).size(), 1u);
    queueEditorNrpn ({ 2, 1, 65, 2 });
    // The cache was reset after the previous send, so controllers 99, 98, 6 and 38 all go out
    // again.
    EXPECT_EQ (waitForMessages (4), (std::vector<Bytes> { { 0xB0, 99, 2 }, { 0xB0, 98, 1 }, { 0xB0, 6, 65 }, { 0xB0, 38, 2 } }));
    EXPECT_TRUE (showsOnOutput (" 2 1 41 2 from KelpoEdit"));
}

TEST_F (Link, NrpnValuesThatNeverArrivedAreNotTakenAsKnown)
{
    // Sends one entry and returns what reached the synthesizer for it, up to its controller 38.
    auto sendEntry = [&] (juce::uint8 lsb)
    {
        queueEditorNrpn ({ 3, 1, 46, lsb });
        std::vector<Bytes> messages;
        LinkTestRig::waitFor ([&]
        {
            for (auto& m : rig.takeSent())
                messages.push_back (std::move (m));
            // Collects until controller 38 carries this entry's LSB, which marks the entry as
            // finished.
            return ! messages.empty() && messages.back() == Bytes { 0xB0, 38, lsb };
        });
        return messages;
    };

    struct Case { const char* what; std::function<void()> interrupt; };
    const Case cases[] {
        { "a send refused as busy", [&]
          {
              const auto block = encoded (4096, 0x32);
              link().sendSysExData (block.data(), (juce::uint32) block.size(), 0);
              // This entry is refused while the 4096-byte transfer is busy, so its values must not
              // enter the cache as known.
              queueEditorNrpn ({ 3, 1, 46, 3 });
              ASSERT_TRUE (LinkTestRig::waitFor ([&] { return status (synthOutput) == "Already busy sending!"; }));
              ASSERT_TRUE (rig.advance (1000000));
              rig.takeSent();
          } },
        { "no output", [&]
          {
              rig.selectRows (false, {});
              queueEditorNrpn ({ 3, 1, 46, 3 });
              ASSERT_TRUE (LinkTestRig::waitFor ([&] { return status (synthOutput) == "No Kelpo device available."; }));
              rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));
          } },
        { "the DAW's own NRPN", [&]
          {
              juce::AudioBuffer<float> audio (2, 16);
              juce::MidiBuffer midi;
              // Controller 99 from the DAW changes the synthesizer's NRPN state without the cache
              // seeing it.
              midi.addEvent (juce::MidiMessage::controllerEvent (1, 99, 9), 0);
              rig.getProcessor().processBlock (audio, midi);
              waitForMessages (1);
          } },
        { "a newly opened output", [&]
          {
              rig.selectRows (false, {});
              // Closing and reopening the output must clear what the cache thought the synthesizer
              // had.
              rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));
          } },
    };

    for (const auto& c : cases)
    {
        sendEntry (1);
        // The first entry fills the cache, so the second sends only controller 38.
        ASSERT_EQ (sendEntry (2).size(), 1u) << c.what;   // the cache holds 3, 1, 46
        c.interrupt();
        // After each interruption the cache must be empty again, so all four controllers are sent.
        EXPECT_EQ (sendEntry (4).size(), 4u) << c.what;
    }
}

TEST_F (Link, DawMidiIsPassedOnAndShown)
{
    struct Case { Bytes message; const char* synthOutputText; const char* dawInputText; };
    // 0x3C, which is 60, is shown as C1, and 0 as C-4. A note-on with velocity 0 is shown as a
    // note off. Program change and SysEx show different text on the two ports.
    const Case cases[] {
        { { 0x90, 0x3C, 0x64 }, "Note on: C1 vel = 100", "Note on: C1 vel = 100" },
        { { 0x90, 0x3C, 0x00 }, "Note off: C1 vel = 0", "Note off: C1 vel = 0" },
        { { 0x80, 0x00, 0x40 }, "Note off: C-4 vel = 64", "Note off: C-4 vel = 64" },
        { { 0xB0, 7, 100 }, "Volume (coarse) 100", "Volume (coarse) 100" },
        { { 0xB0, 20, 100 }, "controller: 20 100", "controller: 20 100" },
        { { 0xC0, 5 }, "2 bytes 192 5 ", "data received" },
        { { 0xE0, 0x00, 0x40 }, "Pitch Wheel 0 64", "Pitch Wheel 0 64" },
        { { 0xA0, 60, 30 }, "Aftertouch 60 30", "Aftertouch 60 30" },
        { { 0xF0, 0x7E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7 }, "SysEx from DAW", "SyEx data received 12 bytes" },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> audio (2, 16);
        juce::MidiBuffer midi;
        midi.addEvent (c.message.data(), (int) c.message.size(), 0);
        rig.getProcessor().processBlock (audio, midi);

        EXPECT_EQ (waitForMessages (1), (std::vector<Bytes> { c.message })) << c.synthOutputText;
        EXPECT_TRUE (LinkTestRig::waitFor ([&] { return status (dawInput) == c.dawInputText; })) << c.dawInputText;
        EXPECT_EQ (status (synthOutput), c.synthOutputText);
    }
}

TEST_F (Link, TheEditorsNotesAndControllersArePassedOnButNothingElse)
{
    // Written straight into the FIFO; only the posted note and controller come out.
    const Bytes notPassed[] { { 0xE0, 0, 64 }, { 0xA0, 60, 1 }, { 0xF0, 0x7E, 0xF7 } };

    for (const auto& message : notPassed)
        link().editorMessageFifo.write (message.data(), (int) message.size());

    const Bytes note { 0x90, 60, 64 };
    ASSERT_TRUE (link().postJob (MidiJob::queueEditorMessage, note.data(), 3));
    const Bytes controller { 0xB0, 1, 64 };
    ASSERT_TRUE (link().postJob (MidiJob::queueEditorMessage, controller.data(), 3));

    // The editor's channel-1 messages go out on channel 2.
    EXPECT_EQ (waitForMessages (2), (std::vector<Bytes> { { 0x91, 60, 64 }, { 0xB1, 1, 64 } }));
}

TEST_F (Link, ADrainThatMeetsADataByteStopsWithoutReadingOn)
{
    const Bytes stray { 0x40, 0x40, 0x40 };
    // Data bytes with no status byte ahead of them.
    link().editorMessageFifo.write (stray.data(), 3);
    link().postJob (MidiJob::refreshPanel, nullptr, 0);
    // The refreshPanel job drains the FIFO; the test then waits until nothing is left in it.
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().editorMessageFifo.getNumReady() == 0; }));

    const Bytes note { 0x90, 61, 64 };
    link().postJob (MidiJob::queueEditorMessage, note.data(), 3);
    // The stray bytes must not join the next note, which comes out whole on channel 2.
    EXPECT_EQ (waitForMessages (1), (std::vector<Bytes> { { 0x91, 61, 64 } }));
}

TEST_F (Link, TheSynthesizersNrpnIsAssembledAppliedAndMirrored)
{
    // After the first entry, a second controller 38 alone completes a new entry with the earlier
    // 99, 98 and 6 values.
    for (auto [controller, value] : { std::pair { 99, 1 }, { 98, 20 }, { 6, 64 }, { 38, 0 }, { 38, 5 } })
        rig.ports.inject (rig.synthInput, juce::MidiMessage::controllerEvent (1, controller, value));

    juce::uint8 entries[1023];
    int got = 0;
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { got += link().synthNrpnFifo.read (entries + got, 4); return got >= 8; }));
    EXPECT_EQ (Bytes (entries, entries + 8), (Bytes { 1, 20, 64, 0, 1, 20, 64, 5 }));
    EXPECT_TRUE (link().midiInActive.load());
    EXPECT_EQ (status (synthInput), "Data Entry (fine) 5");

    // Module 1's LFOx amount, 5 after the offset, in the working preset.
    auto& state = rig.getProcessor().pluginState;
    const juce::ScopedLock lock (state.getPresetLock());
    const auto* amount = state.getCurrentPreset() + 208 + 46;
    // The two bytes are read as a little-endian signed 16-bit value.
    EXPECT_EQ ((juce::int16) (amount[0] | (amount[1] << 8)), 5);
    EXPECT_EQ (rig.numSent(), 0u);   // nothing goes back to the synthesizer
}

TEST_F (Link, RepliesAreCollectedUntilTheirLastPacket)
{
    auto packet = [] (juce::uint8 marker, int payload)
    {
        // The header is 12 bytes, so 8 payload bytes plus F7 make 21 bytes.
        Bytes p { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x32, marker, 0, 0, 0 };
        p.insert (p.end(), (size_t) payload, 0x11);
        p.push_back (0xF7);
        return p;
    };

    auto receive = [&] (const Bytes& message)
    {
        link().handleMidiMessage (juce::MidiMessage (message.data(), (int) message.size()), synth);
    };

    receive (packet ('G', 8));
    EXPECT_EQ (status (synthInput), "Received SysEx... 0 bytes");
    receive (packet ('H', 8));
    EXPECT_EQ (status (synthInput), "Received SysEx... 21 bytes");
    EXPECT_FALSE (link().replyReady);

    receive ({ 0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7 });                     // short foreign: kept
    receive (packet ('I', 2));
    EXPECT_TRUE (link().replyReady);
    EXPECT_EQ (link().replyCommand, 0x32);
    // The total counts both 21-byte packets, the 6-byte foreign message kept in between and the
    // 15-byte last packet.
    EXPECT_EQ (link().getCompletedReply().size(), 21 + 21 + 6 + 15);
    EXPECT_TRUE (link().sysExInActive.load());

    // A long foreign SysEx discards a collection in progress.
    link().completedReplyTaken();
    receive (packet ('G', 8));
    // This 20-byte foreign SysEx is longer than the kept one and aborts the collection.
    receive ({ 0xF0, 0x7E, 0x00, 0x06, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xF7 });
    EXPECT_EQ (status (synthInput), "aborted - SysEx not received correctly");
    receive (packet ('I', 2));
    // The lone 'I' packet becomes a whole reply of 15 bytes.
    EXPECT_EQ (link().getCompletedReply().size(), 15);
}

// Replies may come faster than the decoder takes them (it waits while the timer still holds
// the previous one): a reply that completes meanwhile queues up instead of replacing one.
TEST_F (Link, RepliesThatCompleteBeforeTheFirstIsTakenWaitInTheirOrder)
{
    auto packet = [] (juce::uint8 command, juce::uint8 marker, int payload)
    {
        Bytes p { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, command, marker, 0, 0, 0 };
        p.insert (p.end(), (size_t) payload, 0x22);
        p.push_back (0xF7);
        return p;
    };

    auto receiveReply = [&] (juce::uint8 command, int middlePackets)
    {
        // Each packet is 12 header bytes, 4 payload bytes and F7, which makes 17 bytes.
        link().handleMidiMessage (juce::MidiMessage (packet (command, 'G', 4).data(), 17), synth);

        for (int i = 0; i < middlePackets; ++i)
            link().handleMidiMessage (juce::MidiMessage (packet (command, 'H', 4).data(), 17), synth);

        link().handleMidiMessage (juce::MidiMessage (packet (command, 'I', 4).data(), 17), synth);
    };

    receiveReply (0x32, 1);   // 3 packets of 17 bytes
    receiveReply (0x2D, 0);   // 2 packets
    receiveReply (0x2A, 3);   // 5 packets

    struct Expected { int command; int size; };

    // Completed replies come out in the order they arrived.
    for (const auto e : { Expected { 0x32, 51 }, { 0x2D, 34 }, { 0x2A, 85 } })
    {
        ASSERT_TRUE (link().replyReady);
        EXPECT_EQ (link().replyCommand, e.command);
        EXPECT_EQ (link().getCompletedReply().size(), e.size);
        link().completedReplyTaken();
    }

    EXPECT_FALSE (link().replyReady);

    // When nobody takes them, only the freshest are kept.
    const auto kept = MIDITransceiver::maximumWaitingReplies;

    // Two more than the limit: the two oldest, 0x10 and 0x11, are dropped.
    for (int i = 0; i < kept + 2; ++i)
        receiveReply ((juce::uint8) (0x10 + i), 0);

    EXPECT_EQ (status (synthInput), "Reply dropped: too many waiting");

    for (int i = 2; i < kept + 2; ++i)
    {
        ASSERT_TRUE (link().replyReady);
        EXPECT_EQ (link().replyCommand, 0x10 + i);
        link().completedReplyTaken();
    }

    EXPECT_FALSE (link().replyReady);
}

TEST_F (Link, APeerThatNeverEndsItsReplyCannotFillTheMemory)
{
    // One 'H' packet is 60013 bytes; 110 of them would be over 6.6 MB, so the abort must come
    // before the loop ends.
    Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x0C, 'H', 0, 0, 0 };
    packet.insert (packet.end(), 60000, 0x22);
    packet.push_back (0xF7);
    const juce::MidiMessage message (packet.data(), (int) packet.size());

    for (int i = 0; i < 110 && status (synthInput) != "aborted - SysEx not received correctly"; ++i)
        link().handleMidiMessage (message, synth);

    EXPECT_EQ (status (synthInput), "aborted - SysEx not received correctly");

    // The link is ready for the next reply.
    Bytes last { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x2D, 'I', 0, 0, 0, 0x00, 0x01, 0xF7 };
    link().handleMidiMessage (juce::MidiMessage (last.data(), (int) last.size()), synth);
    EXPECT_TRUE (link().replyReady);
    EXPECT_EQ (link().getCompletedReply().size(), (int) last.size());
}

TEST_F (Link, TheMessageThatCrossesTheReceiveCapStartsTheNextReply)
{
    auto packet = [] (juce::uint8 command, juce::uint8 marker, size_t payload)
    {
        Bytes p { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, command, marker, 0, 0, 0 };
        p.insert (p.end(), payload, 0x22);
        p.push_back (0xF7);
        return p;
    };
    auto receive = [&] (const Bytes& message)
    {
        link().handleMidiMessage (juce::MidiMessage (message.data(), (int) message.size()), synth);
    };

    // A reply that never ends, 104 packets of 60015 bytes: 49896 bytes short of the cap.
    const auto stuck = packet (0x0C, 'H', 60002);
    // 104 × 60015 = 6241560 bytes, and 6241560 + 49896 = 6291456, the cap.
    ASSERT_EQ (stuck.size(), 60015u);

    for (int i = 0; i < 104; ++i)
        receive (stuck);

    ASSERT_NE (status (synthInput), "aborted - SysEx not received correctly");

    // The first packet of a good reply is what crosses the cap.
    const auto first = packet (0x2D, 'G', 60002);
    // This 'G' packet crosses the cap and aborts the stuck reply, but it starts the next reply
    // instead of being discarded with it.
    receive (first);
    EXPECT_EQ (status (synthInput), "aborted - SysEx not received correctly");
    EXPECT_FALSE (link().replyReady);

    const auto last = packet (0x2D, 'I', 2);
    receive (last);
    ASSERT_TRUE (link().replyReady);
    EXPECT_EQ (link().replyCommand, 0x2D);
    // The reply holds the 60015-byte first packet and the 15-byte last packet.
    EXPECT_EQ (link().getCompletedReply().size(), (int) (first.size() + last.size()));
}

TEST_F (Link, SendsThatTheOutputRefusesAreReportedNotShownAsSent)
{
    // The device vanished while the link still holds its port: the port refuses every send.
    rig.ports.removePort (rig.synthOutput);

    // The refusal returns false, like a send that went out, so only the status line and the
    // cleared activity flag tell the two apart.
    EXPECT_FALSE (request (0x0E));
    EXPECT_EQ (status (synthOutput), "Output refused the message!");
    EXPECT_FALSE (link().sysExOutActive.load());

    // Paced messages are refused later, on the sender's thread: the timer's look reports them, once.
    const auto data = encoded (200, 0x2D);
    // Paced data is accepted when queued, because the port refuses it only later, when each packet
    // falls due.
    ASSERT_NE (link().sendSysExData (data.data(), (juce::uint32) data.size(), 0), 0u);
    EXPECT_EQ (status (synthOutput), "Sending SysEx data...");
    ASSERT_TRUE (rig.advance (1000));

    link().reportPacedRefusals();
    // Counts one F7 for each packet, so one refusal for each queued message.
    const auto packets = std::count (data.begin(), data.end(), (juce::uint8) 0xF7);
    EXPECT_EQ (status (synthOutput), "Output refused " + juce::String ((int) packets) + " queued messages!");

    // Overwriting the line shows that a second report finds nothing new and leaves the line alone.
    link().statusLines.write (synthOutput, "looked at");
    link().reportPacedRefusals();
    EXPECT_EQ (status (synthOutput), "looked at");
}
} // namespace kelpo
