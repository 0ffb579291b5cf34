/*
 * Tests KelpoEditPluginAudioProcessor as a host sees it: its bus and program description, audio
 * blocks that come out silent while their MIDI is copied into dawMidiFifo for the link, and the
 * rule that processBlock, getCurrentProgram and setCurrentProgram neither allocate nor lock.
 * Program changes are checked as requests handed to midiProcessor, which the MIDI thread later
 * makes current in pluginState and reports to listeners, even while a job holds the slot or no
 * synthesizer is connected. Tests that inspect the FIFO or a pending request stop the MIDI thread
 * first so nothing consumes them; others pump the message thread until the asynchronous work
 * lands.
 */
#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "support/AllocationCounter.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
// Returns what the FIFO held: a 1023-byte buffer is shrunk to the count read() reports, so an
// empty FIFO gives an empty vector.
std::vector<juce::uint8> drainDawFifo (KelpoEditPluginAudioProcessor& processor)
{
    std::vector<juce::uint8> bytes (1023);
    bytes.resize ((size_t) processor.dawMidiFifo.read (bytes.data(), 1));
    return bytes;
}

// Two channels of 64 samples all at 0.5, so a magnitude of exactly 0 afterwards proves the block
// was cleared rather than left untouched.
juce::AudioBuffer<float> noisyBuffer()
{
    juce::AudioBuffer<float> buffer (2, 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.5f);

    return buffer;
}
} // namespace

// Fifty programs, no input channels and a two-channel main output bus named "Output".
TEST (Processor, DescribesAnInstrumentThatTakesMidiAndMakesNoSound)
{
    KelpoEditPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "KelpoEditPlugin");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 50);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, AcceptsMonoAndStereoOutputsOnly)
{
    KelpoEditPluginAudioProcessor processor;

    // Each case pairs a single output bus with whether the processor must accept it; mono and
    // stereo pass, while surround, quad and a disabled bus are refused.
    struct Case { juce::AudioChannelSet output; bool accepted; };
    const Case cases[] {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }
}

TEST (Processor, BlocksAreSilentAndTheirMidiIsQueuedForTheLink)
{
    KelpoEditPluginAudioProcessor processor;
    processor.midiProcessor->stopMidiThread();   // the test reads the FIFO in its place

    auto audio = noisyBuffer();
    juce::MidiBuffer midi;
    // A 2000-byte SysEx, far larger than the following events, placed first to show that one
    // oversized message does not block those after it.
    std::vector<juce::uint8> sysEx (2000, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    // The body is passed without its first and last bytes because createSysExMessage adds the F0
    // and F7 framing itself, giving 2000 bytes in all.
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx.data() + 1, 1998), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 90), 20);

    processor.processBlock (audio, midi);

    EXPECT_TRUE (midi.isEmpty());
    // The buffer started at 0.5, so a magnitude of 0 means processBlock silenced every sample.
    EXPECT_EQ (audio.getMagnitude (0, 64), 0.0f);
    // The SysEx cannot fit in the FIFO and is lost; the events after it are not.
    EXPECT_EQ (drainDawFifo (processor), (std::vector<juce::uint8> { 0x90, 60, 100, 0xB1, 7, 90 }));

    auto quiet = noisyBuffer();
    juce::MidiBuffer empty;
    // A second block with no events must still be silenced and must add nothing to the FIFO.
    processor.processBlock (quiet, empty);
    EXPECT_EQ (quiet.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (drainDawFifo (processor).empty());
}

// What the host's audio thread calls must neither allocate nor lock, while the live MIDI
// thread drains and sends what the blocks carry (its work is counted on its own thread).
TEST (Processor, ProcessBlockNeitherAllocatesNorLocks)
{
    test::LinkTestRig rig;
    rig.connect();
    auto& processor = rig.getProcessor();
    processor.prepareToPlay (48000.0, 64);
    auto audio = noisyBuffer();

    juce::MidiBuffer midi;
    // Reserves the MIDI buffer's storage once, so refilling it on each block reuses that memory.
    midi.ensureSize (4096);
    std::vector<juce::uint8> sysExBody (40, 0x11);   // longer than a MidiMessage keeps inline
    sysExBody[0] = 0x00;
    sysExBody[1] = 0x2A;
    constexpr int numBlocks = 8;
    // Only odd blocks carry events, so 8 blocks deliver 4 × 5 = 20 events to the synthesizer.
    constexpr int eventsPerBlock = 5;

    for (int block = 0; block < numBlocks; ++block)
    {
        midi.clear();
        const auto withMidi = block % 2 == 1;

        if (withMidi)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::createSysExMessage (sysExBody.data(), (int) sysExBody.size()), 5);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block), 9);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 30);
        }

        // A fresh counter for each block, so the figures cover that one processBlock call and none
        // of the MIDI setup before it.
        test::AllocationCounter counter;
        processor.processBlock (audio, midi);
        const auto allocations = counter.getAllocations();
        const auto locks = counter.getLocks();

        EXPECT_EQ (allocations, 0u) << "block " << block << (withMidi ? " with MIDI" : " without MIDI");

        // Locks are asserted only when seesEverything() reports true; allocations are asserted on
        // every run.
        if (test::AllocationCounter::seesEverything())
            EXPECT_EQ (locks, 0u) << "block " << block << (withMidi ? " with MIDI" : " without MIDI");
    }

    // The blocks did their work: every event reached the synthesizer.
    size_t arrived = 0;
    // Each poll adds whatever takeSent() returns to the running total until all 20 events have
    // been seen or waitFor gives up.
    EXPECT_TRUE (test::LinkTestRig::waitFor ([&]
    {
        arrived += rig.takeSent().size();
        return arrived >= (size_t) (numBlocks / 2 * eventsPerBlock);
    }));
    // Checked again after the wait so that extra sends, beyond the 20 expected, also fail the
    // test.
    EXPECT_EQ (arrived, (size_t) (numBlocks / 2 * eventsPerBlock));
}

// Hosts ask for the current program from any thread, the audio thread included.
TEST (Processor, TheCurrentProgramIsReadWithoutAllocatingOrLocking)
{
    KelpoEditPluginAudioProcessor processor;
    test::AllocationCounter counter;
    int sum = 0;

    for (int i = 0; i < 100; ++i)
        sum += processor.getCurrentProgram();

    // A fresh processor reports program 0, so 100 reads add up to 0.
    EXPECT_EQ (sum, 0);
    EXPECT_EQ (counter.getAllocations(), 0u);

    if (test::AllocationCounter::seesEverything())
        EXPECT_EQ (counter.getLocks(), 0u);
}

// Some hosts change the program from their audio thread: the request is only handed on.
TEST (Processor, AProgramChangeNeitherAllocatesNorLocks)
{
    KelpoEditPluginAudioProcessor processor;
    std::size_t allocations = 0, locks = 0;

    {
        test::AllocationCounter counter;

        // Cycles through 0 to 49 twice; the last request is 99 % 50 = 49.
        for (int i = 0; i < 100; ++i)
            processor.setCurrentProgram (i % 50);

        allocations = counter.getAllocations();
        locks = counter.getLocks();
    }

    EXPECT_EQ (allocations, 0u);

    if (test::AllocationCounter::seesEverything())
        EXPECT_EQ (locks, 0u);

    // The last request is the one that is answered.
    EXPECT_EQ (processor.getCurrentProgram(), 49);
}

TEST (Processor, ProgramNamesAreThePresetNamesWithoutTheirTrailingBlanks)
{
    KelpoEditPluginAudioProcessor processor;
    // The factory name for bank 0, patch 49 is padded with blanks to 16 characters, and the host
    // must see it without them.
    const auto storedName = Records::getPatchName (FactoryBanks::getPatch (0, 49));
    ASSERT_EQ (storedName.length(), 16);
    EXPECT_EQ (processor.getProgramName (49), storedName.trimEnd());
    // Indices outside 0 to 49 give an empty name rather than failing.
    EXPECT_EQ (processor.getProgramName (50), "");
    EXPECT_EQ (processor.getProgramName (-1), "");

    processor.changeProgramName (2, "Host Named");
    EXPECT_EQ (processor.getProgramName (2), "Host Named");
    // The patch itself keeps its 16-character name.
    EXPECT_EQ (processor.pluginState.getPresetName (2), "Host Named      ");
    EXPECT_EQ (Records::getPatchName (processor.pluginState.getStoredPreset (2)), "Host Named      ");

    // Blanks inside a name stay; only those after it go.
    processor.changeProgramName (3, " Two  Words");
    EXPECT_EQ (processor.getProgramName (3), " Two  Words");
}

TEST (Processor, ProgramChangesGoToTheLinkAndOutOfRangeOnesAreIgnored)
{
    KelpoEditPluginAudioProcessor processor;
    processor.midiProcessor->stopMidiThread();   // to look at the request before anything takes it

    // Both requests lie outside 0 to 49, so no request is recorded and the current program stays
    // 0.
    processor.setCurrentProgram (50);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.midiProcessor->getRequestedProgram(), HostRequests::noProgram);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    processor.setCurrentProgram (7);
    EXPECT_EQ (processor.getCurrentProgram(), 7);   // the host sees its choice at once
    EXPECT_EQ (processor.pluginState.getCurrentIndex(), 0);   // the MIDI thread makes it current
    EXPECT_FALSE (processor.midiProcessor->isJobPending());   // and it holds no job slot
}

namespace
{
// Counts only the change notifications that flag a program change; parameter changes are ignored.
// The counter is atomic because notifications may arrive from a thread other than the test's.
struct ProgramListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
    std::atomic<int> programChanges { 0 };
};

/** An editor is open and a job waits for an output that is not there: the slot refuses
    every further job. */
void occupyTheSlot (KelpoEditPluginAudioProcessor& processor)
{
    processor.midiProcessor->setEditorState (true, 1);
    // The first job is accepted and left waiting; refusing the second proves the slot is held.
    ASSERT_TRUE (processor.midiProcessor->postJob (MidiJob::requestPatch, nullptr, 0));
    ASSERT_FALSE (processor.midiProcessor->postJob (MidiJob::requestPattern, nullptr, 0));
}
} // namespace

TEST (Processor, AProgramChangeIsTakenWhileAJobWaitsWithAnEditorOpen)
{
    KelpoEditPluginAudioProcessor processor;
    ProgramListener listener;
    processor.addListener (&listener);
    // With the slot held, the program change must still go through without needing a job slot of
    // its own.
    occupyTheSlot (processor);

    processor.setCurrentProgram (7);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    // Waits for both the notification and the state index, since either may land first.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.programChanges > 0 && processor.pluginState.getCurrentIndex() == 7; }));
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.pluginState.getIntSetting (presetPatchNumber), 7);
    EXPECT_TRUE (processor.midiProcessor->isJobPending());   // the waiting job is left as it was

    processor.removeListener (&listener);
    // Closes the editor state again before the processor is destroyed.
    processor.midiProcessor->setEditorState (false, -1);
}

TEST (Processor, QuickProgramChangesEndOnTheLastOne)
{
    KelpoEditPluginAudioProcessor processor;
    // Starting from 5 makes the final request for 0 a real change rather than the initial value.
    processor.setCurrentProgram (5);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return processor.pluginState.getCurrentIndex() == 5; }));
    occupyTheSlot (processor);

    // Twenty pairs of quick requests, each ending on 0; after every pair the host must already see
    // 0.
    for (int round = 0; round < 20; ++round)
    {
        processor.setCurrentProgram (7);
        processor.setCurrentProgram (0);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
    }

    // Waits until the MIDI thread has taken the last request, leaving none pending.
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        return processor.midiProcessor->getRequestedProgram() == HostRequests::noProgram;
    }));
    EXPECT_EQ (processor.pluginState.getCurrentIndex(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.midiProcessor->setEditorState (false, -1);
}

TEST (Processor, AProgramChangeWorksWithNoSynthesizerConnected)
{
    KelpoEditPluginAudioProcessor processor;

    ProgramListener listener;

    processor.addListener (&listener);
    processor.setCurrentProgram (7);

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return listener.programChanges > 0; }));
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (processor.pluginState.getIntSetting (presetPatchNumber), 7);
    // Without a synthesizer the change is still applied to the plugin state, and the output status
    // line records the missing device.
    EXPECT_EQ (processor.midiProcessor->statusLines.read (synthOutput), "No Kelpo device available.");
    processor.removeListener (&listener);
}

TEST (Processor, RestoringFromAHostThreadUpdatesTheOpenEditorOnTheMessageThread)
{
    KelpoEditPluginAudioProcessor processor;
    // Opens the editor first, so the restore below has an open window to update.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
    ASSERT_NE (window, nullptr);

    KelpoEditPluginAudioProcessor source;
    source.pluginState.setStringSetting (defaultPath, "/restored/path");
    juce::MemoryBlock block;
    source.getStateInformation (block);

    // The restore runs on a separate thread acting as the host, while this thread stands in for
    // the message thread.
    std::thread host ([&] { processor.setStateInformation (block.getData(), (int) block.getSize()); });
    host.join();   // returns without the message thread having run: nothing waited for it

    EXPECT_EQ (processor.pluginState.getStringSetting (defaultPath), "/restored/path");
    // The window has not yet seen the restored path because its update is still queued for the
    // message thread.
    EXPECT_EQ (window->getRememberedPath(), "");

    // Pumping the message thread delivers the queued update to the window.
    test::pumpMessagesUntil ([&] { return window->getRememberedPath().isNotEmpty(); });
    EXPECT_EQ (window->getRememberedPath(), "/restored/path");
    editor.reset();
}
} // namespace kelpo
