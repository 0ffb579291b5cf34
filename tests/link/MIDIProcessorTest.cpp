#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/MIDIProcessor.h"

#include <vector>

namespace kelpo
{
namespace
{
// The slot on its own: with the MIDI thread stopped nothing takes a job but the test.
struct JobSlot : ::testing::Test
{
    JobSlot() { link.stopMidiThread(); }

    KelpoEditPluginAudioProcessor processor;
    MIDIProcessor& link = *processor.midiProcessor;

    bool post (int type, std::vector<juce::uint8> data)
    {
        return link.postJob (type, data.data(), (int) data.size());
    }

    MIDIProcessor::Job take()
    {
        MIDIProcessor::Job job;
        EXPECT_TRUE (link.takePendingJob (job));
        return job;
    }
};

std::vector<juce::uint8> firmwareImage (int size, juce::uint8 fill = 0x12)
{
    return std::vector<juce::uint8> ((size_t) size, fill);
}
} // namespace

TEST (MIDIThread, RunsUnderItsNameFromConstructionToDestruction)
{
    auto processor = std::make_unique<KelpoEditPluginAudioProcessor>();
    EXPECT_EQ (processor->midiProcessor->getThreadName(), "KelpoMIDIThread");
    EXPECT_TRUE (processor->midiProcessor->isThreadRunning());
    processor.reset();   // must stop the thread promptly and cleanly
}

TEST_F (JobSlot, RefusedJobsLeaveThePendingJobAlone)
{
    ASSERT_TRUE (post (MidiJob::requestPatchBank, { 2 }));

    struct Case { const char* what; int type; std::vector<juce::uint8> data; };
    const Case cases[] {
        { "type 0", 0, { 1 } },
        { "type 22", 22, { 1 } },
        { "firmware with a byte of 0x80", MidiJob::sendFirmware, [] { auto f = firmwareImage (300); f[150] = 0x80; return f; }() },
        { "firmware shorter than 64 bytes", MidiJob::sendFirmware, firmwareImage (63) },
        { "setup of 255 bytes", MidiJob::sendSetup, std::vector<juce::uint8> (255) },
        { "setup of 257 bytes", MidiJob::sendSetup, std::vector<juce::uint8> (257) },
        { "an editor message of two bytes", MidiJob::queueEditorMessage, { 0x90, 60 } },
        { "an NRPN of three bytes", MidiJob::queueEditorNrpn, { 1, 2, 3 } },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (post (c.type, c.data)) << c.what;

    const auto job = take();
    EXPECT_EQ (job.code, MidiJob::requestPatchBank);
    EXPECT_EQ (job.data, juce::MemoryBlock ("\x02", 1));
}

TEST_F (JobSlot, WithAnEditorOpenASecondJobIsRefused)
{
    link.setEditorState (true, 0);
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    EXPECT_FALSE (post (MidiJob::requestPattern, {}));
    EXPECT_EQ (take().code, MidiJob::requestPatch);

    EXPECT_TRUE (post (MidiJob::requestPattern, {}));   // the slot is free again
    link.setEditorState (false, -1);
}

TEST_F (JobSlot, WithoutAnEditorANewJobReplacesThePendingOne)
{
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    ASSERT_TRUE (post (MidiJob::sendProgramChange, { 5 }));

    const auto job = take();
    EXPECT_EQ (job.code, MidiJob::sendProgramChange);
    EXPECT_EQ (job.data, juce::MemoryBlock ("\x05", 1));

    MIDIProcessor::Job none;
    EXPECT_FALSE (link.takePendingJob (none));
}

TEST_F (JobSlot, WhatEachJobKeeps)
{
    struct Case { const char* what; int type; std::vector<juce::uint8> data; std::vector<juce::uint8> kept; };
    const Case cases[] {
        { "a request without data keeps nothing", MidiJob::requestInfo, { 9, 9 }, {} },
        { "the edit buffer send keeps nothing", MidiJob::sendEditBuffer, { 0 }, {} },
        { "a bank request keeps its bank", MidiJob::requestSequenceBank, { 3 }, { 3 } },
        { "a data job may come without data", MidiJob::requestPatternBank, {}, {} },
        { "the status request keeps its flag", MidiJob::requestStatus, { 1 }, { 1 } },
        { "a module reset keeps its NRPN", MidiJob::resetModule, { 7, 0, 0, 0 }, { 7, 0, 0, 0 } },
        { "setup data of 256 bytes", MidiJob::sendSetup, std::vector<juce::uint8> (256, 0x42), std::vector<juce::uint8> (256, 0x42) },
        { "a firmware image", MidiJob::sendFirmware, firmwareImage (64, 0x7F), firmwareImage (64, 0x7F) },
        { "a short new name is filled up", MidiJob::renamePreset, { 'A', 'b' },
          { 'A', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a long new name is cut to sixteen characters", MidiJob::renamePreset,
          { 'S', 'e', 'v', 'e', 'n', 't', 'e', 'e', 'n', ' ', 'l', 'e', 't', 't', 'e', 'r', 's' },
          { 'S', 'e', 'v', 'e', 'n', 't', 'e', 'e', 'n', ' ', 'l', 'e', 't', 't', 'e', 'r', 0 } },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (post (c.type, c.data)) << c.what;
        const auto job = take();
        EXPECT_EQ (job.code, c.type) << c.what;
        EXPECT_EQ (std::vector<juce::uint8> ((const juce::uint8*) job.data.getData(), (const juce::uint8*) job.data.getData() + job.data.getSize()),
                   c.kept) << c.what;
    }
}

TEST_F (JobSlot, QueuedEditorMessagesAndPanelRefreshesBypassTheSlot)
{
    link.setEditorState (true, 0);
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));

    EXPECT_TRUE (post (MidiJob::queueEditorMessage, { 0x90, 60, 64 }));
    EXPECT_TRUE (post (MidiJob::queueEditorNrpn, { 2, 1, 64, 0 }));
    EXPECT_TRUE (post (MidiJob::refreshPanel, {}));
    EXPECT_TRUE (link.panelRefreshRequest.load());
    EXPECT_TRUE (link.patchChanged.load());

    juce::uint8 bytes[1023];
    ASSERT_EQ (link.editorMessageFifo.read (bytes, 3), 3);
    EXPECT_EQ (bytes[0], 0x91);   // on the synthesizer's second channel
    ASSERT_EQ (link.editorNrpnFifo.read (bytes, 4), 4);
    EXPECT_EQ (bytes[0], 2);

    EXPECT_EQ (take().code, MidiJob::requestPatch);
    link.setEditorState (false, -1);
}

TEST (SendRate, ChoicesInBytesPerSecond)
{
    struct Case { int choice; int bytesPerSecond; };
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

    EXPECT_EQ (link.sendRate.load(), 33275);
    EXPECT_TRUE (link.hideNonKelpo.load());
    EXPECT_TRUE (link.autoConnectKelpo.load());
    EXPECT_FALSE (link.liveScreenshot.load());

    link.inputAutoConnected = true;
    link.outputAutoConnected = true;
    processor.pluginState.setBoolSetting (autoConnectKelpo, false);
    EXPECT_FALSE (link.autoConnectKelpo.load());
    EXPECT_FALSE (link.inputAutoConnected.load());
    EXPECT_FALSE (link.outputAutoConnected.load());

    processor.pluginState.setIntSetting (MIDIsendRate, 7);
    processor.pluginState.setBoolSetting (hideNonKelpo, false);
    processor.pluginState.setBoolSetting (thruEnabled, true);
    processor.pluginState.setBoolSetting (forwardSysExtoDAW, true);
    EXPECT_EQ (link.sendRate.load(), 3044);
    EXPECT_FALSE (link.hideNonKelpo.load());
    EXPECT_TRUE (link.thruEnabled.load());
    EXPECT_TRUE (link.forwardSysExtoDAW.load());
}
} // namespace kelpo
