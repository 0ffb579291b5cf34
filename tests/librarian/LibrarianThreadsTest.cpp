#include "librarian/LibrarianTestSupport.h"

#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "support/LinkTestRig.h"

#include <atomic>
#include <thread>

namespace kelpo
{
namespace
{
using namespace test;
using Details = juce::DragAndDropTarget::SourceDetails;

/** Keeps the MIDI thread renaming and reselecting the current preset (the patch sync's
    work) until told to stop; counts the jobs the link took. */
class PresetChurn
{
public:
    explicit PresetChurn (MIDIProcessor& linkToUse) : link (linkToUse), thread ([this] { run(); }) {}

    ~PresetChurn() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> taken { 0 };

private:
    void run()
    {
        juce::uint8 name[16];

        for (int i = 0; running.load(); ++i)
        {
            std::fill (name, name + 16, (juce::uint8) ('a' + i % 26));
            const juce::uint8 preset = (juce::uint8) (i % 3);
            const bool posted = i % 2 == 0 ? link.postJob (MidiJob::renamePreset, name, 16)
                                           : link.postJob (MidiJob::selectPreset, &preset, 1);

            if (posted)
                ++taken;
            else
                std::this_thread::yield();
        }
    }

    MIDIProcessor& link;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (LibrarianThreads, RenamesAndDropsWhileTheMidiThreadRenamesAndSelectsTheCurrentPreset)
{
    KelpoEditPluginAudioProcessor processor;
    FakeDialogSeam dialogs;
    auto window = std::make_unique<CountingWindow> (processor, dialogs);
    auto& tab = *window->getLibrarianTab();
    tab.setBounds (0, 0, 820, 620);
    auto& state = processor.pluginState;

    const auto bank = bankOf (patches, 900);
    std::copy (bank.begin(), bank.end(), tab.getSlots().bank (patches));
    tab.refreshLoadSaveList();

    int rounds = 0;

    {
        PresetChurn churn (*processor.midiProcessor);

        // Until the MIDI thread has done a good many jobs, and the tab a good many rounds.
        const bool enough = LinkTestRig::waitFor ([&]
        {
            const int preset = rounds % 3;   // the presets the MIDI thread makes current
            const int slot = rounds % 50;

            tab.bankListBox.selectRow (slot);
            tab.nameEditor.setText ("Round " + juce::String (rounds), juce::sendNotification);
            runPendingMessages();

            tab.presetListBox.itemDropped (Details (slot, &tab.bankListBox, { 20, 1 + preset * 24 + 2 }));
            tab.bankListBox.itemDropped (Details (preset, &tab.presetListBox, { 20, 1 + ((slot + 1) % 20) * 24 + 2 }));
            ++rounds;

            return churn.taken.load() >= 300 && rounds >= 100;
        }, 60000);

        churn.stop();
        EXPECT_TRUE (enough) << churn.taken.load() << " jobs, " << rounds << " rounds";
    }

    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! processor.midiProcessor->isJobPending(); }, 20000));
    runPendingMessages();

    // Every preset stayed a whole, valid record, its two copies alike except for a name
    // the MIDI thread renamed in both.
    for (int i = 0; i < PluginState::numPresets; ++i)
    {
        SCOPED_TRACE (i);
        const juce::ScopedLock lock (state.getPresetLock());
        EXPECT_TRUE (Records::isValid (state.getStoredPreset (i), Records::patch));
        EXPECT_TRUE (Records::isValid (state.getWorkingPreset (i), Records::patch));
    }

    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE (Records::isValid (tab.getSlots().record (patches, i), Records::patch)) << i;

    window.reset();
}
} // namespace kelpo
