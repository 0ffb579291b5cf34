/*
 * Sets up a fixture that puts the link in front of a simulated synthesizer, and helpers that wait,
 * with a deadline, for the link's threads to catch up. The constructor wires the ports and
 * selections. prime then sends the plug-in's edit buffer and lets the first status exchange finish
 * before clearing every log, so each test starts with nothing recorded. The helpers poll the
 * link's status lines and its replyForUI flag, and pumpTimer runs the message loop on this thread.
 */
#include "support/SimulatorLinkTest.h"

#include "support/MessagePump.h"

namespace kelpo::test
{
Bytes withCrc (Bytes data)
{
    const auto crc = kelpo6::crc32OfWords (data.data(), data.size());

    // The checksum goes after the data low byte first: a checksum of 0x11223344 appends 44, 33,
    // 22, 11.
    for (int i = 0; i < 4; ++i)
        data.push_back ((juce::uint8) (crc >> (8 * i)));

    return data;
}

Bytes requestBytes (int command, int value)
{
    // The casts keep only the low eight bits, so a command or value above 255 wraps (300 becomes
    // 44).
    return { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, (juce::uint8) value, 0xF7 };
}

SimulatorLinkTest::SimulatorLinkTest()
{
    state().setIntSetting (MIDIsendRate, 1);
    // The tap is added before the device lists are refreshed, so that the refresh lists it and the
    // row selections below can reach it.
    tap = rig.ports.addOutput ("Kelpo-6 Tap");
    rig.recordOutput (tap);
    link().updateDeviceList (true);
    link().updateDeviceList (false);
    rig.selectRows (true, LinkTestRig::rowSet ({ 0 }));
    rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 }));
    link().setEditorView (&view);
    prime();
}

SimulatorLinkTest::~SimulatorLinkTest()
{
    // Once a test has destroyed the processor, link() would reach into it, so the teardown calls
    // are skipped.
    if (processorGone)
        return;

    link().setEditorView (nullptr);
    link().setEditorState (false, -1);
}

void SimulatorLinkTest::prime()
{
    // The synthesizer must hold the current preset before the status exchange runs: the job is
    // sent, the manual clock is moved past the transfer time, and one finished transfer is
    // awaited.
    ASSERT_TRUE (link().postJob (MidiJob::sendEditBuffer, nullptr, 0));
    waitForAWholePass();
    ASSERT_TRUE (rig.advance (editBufferTimeMs));
    ASSERT_TRUE (sim.waitForTransfers (1, simulatorDeadlineMs));

    link().setEditorState (true, 1);
    // pumpTimer compares the clock against this mark; staying below it keeps the timer from
    // starting its next once-a-second status request.
    quietUntil = rig.clock.getMillisecondCounter() + MIDIProcessor::onceASecondMs;
    ASSERT_TRUE (pumpTimer ([&]
    {
        return view.hasShown ("Received status", synthInput) && ! link().replyForUI.load();
    }));
    link().setEditorState (false, -1);
    waitForAWholePass();

    sim.clearLog();
    rig.takeSent();
    view.clear();
}

void SimulatorLinkTest::waitForAWholePass()
{
    ASSERT_TRUE (rig.ports.waitUntilDelivered (simulatorDeadlineMs));

    // Each round waits for the queue to drain before it posts the next no-op job. The last job
    // dispatched was therefore posted after an earlier pass had finished, and the final wait sees
    // that pass through.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link().isJobPending(); }, simulatorDeadlineMs));
        ASSERT_TRUE (link().postJob (MidiJob::selectPreset, nullptr, 0));
    }

    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link().isJobPending(); }, simulatorDeadlineMs));
}

::testing::AssertionResult SimulatorLinkTest::shows (int port, const juce::String& text)
{
    if (LinkTestRig::waitFor ([&] { return status (port) == text; }, simulatorDeadlineMs))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "status line " << port << " reads \"" << status (port)
                                         << "\" instead of \"" << text << "\"";
}

bool SimulatorLinkTest::pumpTimer (const std::function<bool()>& condition, bool rescanAllowed)
{
    if (! rescanAllowed)
    {
        EXPECT_LT (rig.clock.getMillisecondCounter(), quietUntil) << "the clock has reached the timer's next rescan";
    }

    return pumpMessagesUntil (condition, simulatorDeadlineMs);
}

::testing::AssertionResult SimulatorLinkTest::decoded()
{
    if (LinkTestRig::waitFor ([&] { return link().replyForUI.load(); }, simulatorDeadlineMs))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "no reply decoded; the input's status line reads \""
                                         << status (synthInput) << "\"";
}

bool SimulatorLinkTest::handedOver (bool rescanAllowed)
{
    return pumpTimer ([&] { return ! link().replyForUI.load(); }, rescanAllowed);
}

Bytes SimulatorLinkTest::copyOf (const juce::uint8* block)
{
    // The block is copied under the preset lock, so that its patchSize bytes are not read while
    // another thread writes them.
    const juce::ScopedLock lock (state().getPresetLock());
    return Bytes (block, block + PluginState::patchSize);
}
} // namespace kelpo::test
