/*
 * Tests the MIDI thread and link settings owned by KelpoEditPluginAudioProcessor, and what a
 * simulated synthesizer finally receives when the host changes programs, parameters or state. The
 * processor's construction starts the thread and its destruction stops it, and each plugin-state
 * setter updates the link's atomic settings at once. The HostPresetSends fixture runs on
 * test::SimulatorLinkTest with a manual clock, so a preset's packets stay queued until rig.advance
 * moves time. Each of its tests starts a send, then changes the program, a parameter or the whole
 * state while that send is still queued, and then waits for the last intact 0x32 transfer. The
 * final test saves state in one processor instance and restores it into the rig's processor.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/MIDIProcessor.h"
#include "link/PatchParameterMap.h"
#include "support/MessagePump.h"
#include "support/SimulatorLinkTest.h"

#include <cstring>
#include <vector>

namespace kelpo
{
// The thread starts from construction alone, with no other call; the reset at the end sends the
// test through the processor's destructor while the thread is still running.
TEST (MIDIThread, RunsUnderItsNameFromConstructionToDestruction)
{
    auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();
    EXPECT_EQ (processor->midiProcessor->getThreadName(), "KelpoMIDIThread");
    EXPECT_TRUE (processor->midiProcessor->isThreadRunning());
    processor.reset();   // must stop the thread promptly and cleanly
}

TEST (SendRate, ChoicesInBytesPerSecond)
{
    struct Case { int choice; int bytesPerSecond; };
    // Choices 1 to 8 each give about 0.55 of the previous rate (110000 × 0.55 = 60500, 60500 ×
    // 0.55 = 33275). Zero and negative choices give the 200000 maximum, and choice 21 and a
    // billion both give 1.
    const Case cases[] {
        { 1, 110000 }, { 2, 60500 }, { 3, 33275 }, { 4, 18301 }, { 5, 10065 }, { 6, 5536 }, { 7, 3044 },
        { 8, 1674 }, { 0, 200000 }, { -3, 200000 },
        { 21, 1 }, { 1000000000, 1 },   // never 0, so pacing never divides by zero
    };

    for (const auto& c : cases)
        EXPECT_EQ (MIDIProcessor::sendRateForChoice (c.choice), c.bytesPerSecond) << c.choice;
}

TEST (LinkSettings, LoadedFromThePluginState)
{
    KelpoEditPluginAudioProcessor processor;
    auto& link = *processor.midiProcessor;

    // 33275 is choice 3 in the send-rate table, so the default state holds choice 3.
    EXPECT_EQ (link.sendRate.load(), 33275);
    EXPECT_TRUE (link.hideNonKelpo.load());
    EXPECT_TRUE (link.autoConnectKelpo.load());
    EXPECT_FALSE (link.liveScreenshot.load());

    // The flags are set by hand so that clearing them is visible: turning auto-connect off must
    // reset both of them.
    link.inputAutoConnected = true;
    link.outputAutoConnected = true;
    // Each check follows its setter directly, with no message pumping, so the settings must reach
    // the link inside the setter call.
    processor.pluginState.setBoolSetting (autoConnectKelpo, false);
    EXPECT_FALSE (link.autoConnectKelpo.load());
    EXPECT_FALSE (link.inputAutoConnected.load());
    EXPECT_FALSE (link.outputAutoConnected.load());

    processor.pluginState.setIntSetting (MIDIsendRate, 7);
    processor.pluginState.setBoolSetting (hideNonKelpo, false);
    processor.pluginState.setBoolSetting (thruEnabled, true);
    processor.pluginState.setBoolSetting (forwardSysExtoDAW, true);
    // Choice 7 maps to 3044 bytes per second, the same value the send-rate table gives.
    EXPECT_EQ (link.sendRate.load(), 3044);
    EXPECT_FALSE (link.hideNonKelpo.load());
    EXPECT_TRUE (link.thruEnabled.load());
    EXPECT_TRUE (link.forwardSysExtoDAW.load());
}
} // namespace kelpo

namespace kelpo
{
namespace
{
// The host's program changes and restores on the simulated synthesizer: the first
// preset's packets wait for the manual clock, so the second send meets them queued.
struct HostPresetSends : test::SimulatorLinkTest
{
    // Without an editor the host's program goes straight to the MIDI thread.
    HostPresetSends() { link().setEditorView (nullptr); }

    // Moves the manual clock 10 ms on each poll of waitFor. It stops when the simulator's last
    // 0x32 transfer is intact, nothing paced is left queued and the patch name matches. Stored
    // names are 16 characters padded with spaces, so callers pass them padded.
    bool synthesizerEndsOn (const juce::String& name)
    {
        return test::LinkTestRig::waitFor ([&]
        {
            rig.advance (10);
            const auto transfer = sim.getLastTransfer (0x32);
            return transfer.has_value() && transfer->isGood() && ! link().isPacedTransferQueued()
                && Records::getPatchName (transfer->data.data()) == name;
        }, test::simulatorDeadlineMs);
    }

    // Does not advance the clock, so once the preset is current its transfer stays queued, and the
    // test's next send meets it there.
    void waitUntilQueuedFor (int preset)
    {
        ASSERT_TRUE (test::LinkTestRig::waitFor ([&]
        {
            return state().getCurrentIndex() == preset && link().isPacedTransferQueued();
        }, test::simulatorDeadlineMs));
    }
};
} // namespace

TEST_F (HostPresetSends, AQuickSecondProgramChangeReachesTheSynthesizerOnceTheFirstIsOut)
{
    state().changePresetName (7, "Seven");
    state().changePresetName (0, "Zero");
    // The clock is not moved, so preset 7's packets are still queued when program 0 is chosen.
    rig.getProcessor().setCurrentProgram (7);
    waitUntilQueuedFor (7);

    rig.getProcessor().setCurrentProgram (0);
    // Passes only if program 0's transfer follows program 7's instead of being lost behind it.
    EXPECT_TRUE (synthesizerEndsOn ("Zero            "));
}

TEST_F (HostPresetSends, AProgramChosenWhileNoOutputIsOpenReachesTheSynthesizerOnceOneOpens)
{
    state().changePresetName (7, "Seven");
    // An empty row set closes the synthesizer's output.
    rig.selectRows (false, test::LinkTestRig::rowSet ({}));
    ASSERT_FALSE (link().isOutputOpen());

    rig.getProcessor().setCurrentProgram (7);
    ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return state().getCurrentIndex() == 7; }));
    waitForAWholePass();

    // Reopening rows 0 and 1 as outputs must still deliver the program chosen while the output was
    // closed.
    rig.selectRows (false, test::LinkTestRig::rowSet ({ 0, 1 }));
    EXPECT_TRUE (synthesizerEndsOn ("Seven           "));
}

TEST_F (HostPresetSends, AHostChangeMadeWhileAPresetIsGoingOutReachesTheSynthesizer)
{
    // The change cannot go out as NRPN while the preset's packets are queued: the preset
    // that holds it goes after them.
    rig.getProcessor().setCurrentProgram (7);
    waitUntilQueuedFor (7);

    // Parameter index 10 is the one the inline note names.
    juce::AudioProcessorParameter& level = *rig.getProcessor().getParameters()[10];   // OSC1 Level
    level.setValue (0.25f);
    // The host's change is applied only once the parameter FIFO has drained, so the working preset
    // is read after that.
    ASSERT_TRUE (test::LinkTestRig::waitFor ([&] { return ! rig.getProcessor().hostParameterFifo.hasEntries(); }));
    int wire = 0;
    {
        // The working preset is read under the preset lock because the MIDI thread writes it too.
        const juce::ScopedLock lock (state().getPresetLock());
        wire = PatchParameterMap::wireValueOf (state().getWorkingPreset (7), 2, 1);
    }
    // The working value must differ from the stored one, or a transfer of the stored preset would
    // pass the check below.
    ASSERT_NE (wire, PatchParameterMap::wireValueOf (state().getStoredPreset (7), 2, 1));

    ASSERT_TRUE (test::LinkTestRig::waitFor ([&]
    {
        rig.advance (10);
        const auto transfer = sim.getLastTransfer (0x32);
        return transfer.has_value() && transfer->isGood() && ! link().isPacedTransferQueued()
            && PatchParameterMap::wireValueOf (transfer->data.data(), 2, 1) == wire;
    }, test::simulatorDeadlineMs)) << "the synthesizer never got the host's change";
}

TEST_F (HostPresetSends, ARestoreWhileAPresetIsGoingOutReachesTheSynthesizer)
{
    // Preset 3 is made current before the state is saved, so the restore switches back from 7 to
    // 3.
    state().changePresetName (3, "Restored");
    state().makePresetCurrent (3);
    juce::MemoryBlock saved;
    rig.getProcessor().getStateInformation (saved);

    rig.getProcessor().setCurrentProgram (7);
    waitUntilQueuedFor (7);

    // The restore comes while preset 7's packets are still queued.
    rig.getProcessor().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (synthesizerEndsOn ("Restored        "));
}
} // namespace kelpo

namespace kelpo
{
TEST_F (HostPresetSends, AProjectReopensWithTheProgramTheValuesAndTheSoundItWasSavedWith)
{
    // The project as the musician left it: another program, and a parameter moved from the
    // host after the program change, never stored.
    juce::MemoryBlock saved;
    test::Bytes heard;
    std::vector<int> values;

    {
        KelpoEditPluginAudioProcessor session;
        // A second processor would otherwise connect on its own as well.
        session.pluginState.setBoolSetting (autoConnectKelpo, false);   // the synthesizer is the rig's
        session.setCurrentProgram (7);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return session.pluginState.getCurrentIndex() == 7; }));

        juce::AudioProcessorParameter& level = *session.getParameters()[10];   // OSC1 Level
        level.setValue (0.25f);
        ASSERT_TRUE (test::pumpMessagesUntil ([&]
        {
            const juce::ScopedLock lock (session.pluginState.getPresetLock());
            // Compares all 4096 bytes and waits until the host's change has reached the working
            // copy of preset 7.
            return std::memcmp (session.pluginState.getWorkingPreset (7), session.pluginState.getStoredPreset (7), 4096) != 0;
        }));

        session.getStateInformation (saved);
        // This is the exact sound that was playing when the state was saved, including the change
        // that was never stored.
        heard = copyOf (session.pluginState.getWorkingPreset (7));

        // Every parameter is cast to AudioParameterInt by reference, so any other type would throw
        // std::bad_cast.
        for (auto* parameter : session.getParameters())
            values.push_back (dynamic_cast<juce::AudioParameterInt&> (*parameter).get());
    }

    // Reopened in another instance, on the synthesizer.
    auto& reopened = rig.getProcessor();
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (reopened.getCurrentProgram(), 7);

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (*reopened.getParameters()[(int) i]).get(), values[i])
            << reopened.getParameters()[(int) i]->getName (100);

    ASSERT_TRUE (test::LinkTestRig::waitFor ([&]
    {
        rig.advance (10);
        const auto transfer = sim.getLastTransfer (0x32);
        // The whole transfer must equal the saved working bytes, not just the fields the other
        // tests check.
        return transfer.has_value() && transfer->isGood() && ! link().isPacedTransferQueued() && transfer->data == heard;
    }, test::simulatorDeadlineMs)) << "the synthesizer did not get the sound that was saved";
}
} // namespace kelpo
