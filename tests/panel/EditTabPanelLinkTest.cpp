#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "panel/MainComponent.h"
#include "support/MessagePump.h"
#include "support/SimulatorLinkTest.h"
#include "support/EditorWindowOpener.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace kelpo
{
namespace
{
using Bytes = std::vector<juce::uint8>;

constexpr int lpf1Block = 208 + 108 * 23;   // module 24's block in a patch record

void writeInt32 (juce::uint8* at, juce::int32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8) ((v >> (8 * i)) & 0xff);
}

juce::int32 readInt32 (const juce::uint8* at)
{
    return (juce::int32) ((juce::uint32) at[0] | ((juce::uint32) at[1] << 8) | ((juce::uint32) at[2] << 16) | ((juce::uint32) at[3] << 24));
}

int shownLpf1Frequency (MainComponent& tab)
{
    return (int) tab.findControl (24)->getMainSlider()->getValue();
}
} // namespace

//==============================================================================
/** The Edit tab of a window on the simulated synthesizer. */
struct EditTabPanelOnTheSynthesizer : test::SimulatorLinkTest
{
    EditTabPanelOnTheSynthesizer() { window = test::openEditorWindow (rig.getProcessor()); }
    ~EditTabPanelOnTheSynthesizer() override { window.reset(); }

    MainComponent& tab() { return *window->getEditTab(); }

    /** The plug-in's current preset with module 24's base and base offset set. */
    Bytes presetWithLpf1Frequency (int index, int frequency)
    {
        auto patch = workingPreset (index);
        writeInt32 (patch.data() + lpf1Block, frequency);
        patch[(size_t) lpf1Block + 58] = patch[(size_t) lpf1Block + 59] = 0;
        Records::renewHeader (patch.data(), Records::patch);
        return patch;
    }

    std::unique_ptr<HoldingWindowComponent> window;
};

TEST_F (EditTabPanelOnTheSynthesizer, ARequestedPatchShowsOnThePanel)
{
    sim.setPatch (presetWithLpf1Frequency (state().getCurrentIndex(), 3210));
    tab().requestButton.triggerClick();

    EXPECT_TRUE (pumpTimer ([&] { return shownLpf1Frequency (tab()) == 3210; }));
    EXPECT_EQ (tab().findControl (24)->parameters[mainSlider].value, 3210);
}

TEST_F (EditTabPanelOnTheSynthesizer, AKnobTurnedChangesTheSynthesizersPatchAtItsOffset)
{
    sim.setPatch (presetWithLpf1Frequency (state().getCurrentIndex(), 0));
    sim.clearLog();
    sim.setAppliesNrpnToPatch (true);

    tab().findControl (24)->getMainSlider()->setValue (2500.0, juce::sendNotificationSync);
    ASSERT_TRUE (sim.waitForNrpn (1, test::simulatorDeadlineMs));

    EXPECT_TRUE (sim.getNrpn().front() == (test::SimulatedKelpo6::Nrpn { 24, 1, (2500 + 8192) / 128, (2500 + 8192) % 128 }));
    EXPECT_EQ (readInt32 (sim.getPatch().data() + lpf1Block), 2500);

    // The plug-in's own copy follows, and the host parameter moved with the knob.
    EXPECT_TRUE (test::LinkTestRig::waitFor ([&] { return readInt32 (workingPreset (state().getCurrentIndex()).data() + lpf1Block) == 2500; },
                                             test::simulatorDeadlineMs));
    EXPECT_EQ (rig.getProcessor().findParameterForNRPN (24, 1)->get(), 2500);
}

TEST_F (EditTabPanelOnTheSynthesizer, AnNrpnFromTheSynthesizerMovesTheKnobAndTheHostParameter)
{
    const int value = 1777, wire = value + 8192;
    const juce::uint8 message[] { 0xB0, 99, 24, 0xB0, 98, 1, 0xB0, 6, (juce::uint8) (wire / 128), 0xB0, 38, (juce::uint8) (wire % 128) };
    rig.ports.inject (sim.getInputPortId(), message, (int) sizeof (message));

    auto* parameter = rig.getProcessor().findParameterForNRPN (24, 1);
    EXPECT_TRUE (pumpTimer ([&] { return shownLpf1Frequency (tab()) == value && parameter->get() == value; }));
}

TEST_F (EditTabPanelOnTheSynthesizer, AHostProgramChangeWithTheEditorOpenShowsTheNewPreset)
{
    const int index = 7;
    const auto preset = presetWithLpf1Frequency (index, 1111);

    {
        const juce::ScopedLock lock (state().getPresetLock());
        std::memcpy (state().getStoredPreset (index), preset.data(), preset.size());
        std::memcpy (state().getWorkingPreset (index), preset.data(), preset.size());
    }

    rig.getProcessor().setCurrentProgram (index);

    EXPECT_TRUE (pumpTimer ([&] { return shownLpf1Frequency (tab()) == 1111 && state().getCurrentIndex() == index; }));
    EXPECT_EQ (tab().patchChooser.getSelectedId(), index + 1);
    ASSERT_TRUE (rig.advance (test::editBufferTimeMs));
    EXPECT_TRUE (sim.waitUntil ([&] { return readInt32 (sim.getPatch().data() + lpf1Block) == 1111; }, test::simulatorDeadlineMs));
}

//==============================================================================
/** The Edit tab refreshing and sending on the message thread while the MIDI thread
    refreshes the edit buffer from presets another thread keeps changing. */
struct EditTabPanelThreads : ::testing::Test
{
    ~EditTabPanelThreads() override { window.reset(); }

    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<HoldingWindowComponent> window;
};

TEST_F (EditTabPanelThreads, RefreshesAndKnobMovesWhileTheMidiThreadWritesTheEditBuffer)
{
    window = test::openEditorWindow (processor);
    auto& tab = *window->getEditTab();
    auto& state = processor.pluginState;
    auto& link = *processor.midiProcessor;

    auto writeFrequency = [&] (int frequency)
    {
        {
            const juce::ScopedLock lock (state.getPresetLock());
            auto* patch = state.getWorkingPreset (state.getCurrentIndex());
            writeInt32 (patch + lpf1Block, frequency);
            patch[lpf1Block + 58] = patch[lpf1Block + 59] = 0;
            Records::renewHeader (patch, Records::patch);
        }

        link.postJob (MidiJob::refreshPanel, nullptr, 0);
    };

    // Each round the writer waits until the panel shows its value, so that every round
    // crosses a refresh of the edit buffer by the MIDI thread with the tab's reads of it.
    constexpr int rounds = 20;
    std::atomic<int> shown { -1 };
    std::atomic<bool> writerDone { false }, writerTimedOut { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < rounds && ! writerTimedOut.load(); ++i)
        {
            writeFrequency (1000 + i);
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            while (shown.load() != 1000 + i)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    writerTimedOut = true;
                    break;
                }

                std::this_thread::yield();
            }
        }

        writerDone = true;
    });

    auto* knob = tab.findControl (23)->getMainSlider();
    int moves = 0;

    while (! writerDone.load())
    {
        // One message, the timer's among them: a tick hands the edit buffer back to the
        // MIDI thread, and the tab reads it again at once, outside the hand-over.
        int looks = 0;
        test::pumpMessagesUntil ([&] { return looks++ > 0; });

        tab.updateControlsFromPatch();
        shown = shownLpf1Frequency (tab);
        knob->setValue ((double) (moves++ % 100), juce::sendNotificationSync);
    }

    writer.join();
    ASSERT_FALSE (writerTimedOut.load());

    // Whatever came between, the last patch written is the one the panel ends on.
    writeFrequency (2222);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return shownLpf1Frequency (tab) == 2222; }));
}
} // namespace kelpo
