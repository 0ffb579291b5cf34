/*
 * Tests the slot that carries one job at a time from posters to the MIDI thread, first as a bare
 * JobSlot and then through MIDIProcessor::postJob, which checks, trims and routes each job before
 * it reaches the slot. The bare tests cover when a post may replace a pending job, that a refused
 * post keeps its data, that two racing posts into an empty slot never both win, and which jobs can
 * be taken with no output. The fixture tests show which jobs postJob refuses, what data each job
 * keeps, and which jobs skip the slot for fifos and flags.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/JobSlot.h"
#include "link/MIDIProcessor.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
// The slot on its own: with the MIDI thread stopped nothing takes a job but the test.
struct JobSlotPosting : ::testing::Test
{
    // With the MIDI thread stopped, a posted job stays in the slot until take() removes it; a
    // running thread could take it first and make take() fail.
    JobSlotPosting() { link.stopMidiThread(); }

    KelpoEditPluginAudioProcessor processor;
    // Declared after processor, so members are initialised in that order and the processor exists
    // before this reference is bound.
    MIDIProcessor& link = *processor.midiProcessor;

    bool post (int type, std::vector<juce::uint8> data)
    {
        // An empty vector passes a size of 0, which is how the tests post jobs without data.
        return link.postJob (type, data.data(), (int) data.size());
    }

    MIDIProcessor::Job take()
    {
        MIDIProcessor::Job job;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void; on failure a default Job is returned.
        EXPECT_TRUE (link.takePendingJob (job));
        return job;
    }
};

// The default fill stays below 0x80, so an image made by this helper passes postJob's firmware
// check unless a test changes a byte.
std::vector<juce::uint8> firmwareImage (int size, juce::uint8 fill = 0x12)
{
    return std::vector<juce::uint8> ((size_t) size, fill);
}

// Builds a MemoryBlock from a braced list, so expected data can be compared by content with what
// the slot holds.
juce::MemoryBlock bytes (std::initializer_list<juce::uint8> list)
{
    const std::vector<juce::uint8> v (list);
    return juce::MemoryBlock (v.data(), v.size());
}
} // namespace

// The slot by itself, as the link's posters and its MIDI thread use it.
TEST (JobSlotAlone, RefusesWhilePendingOnlyWhenAskedToAndMovesTheDataIn)
{
    JobSlot slot;
    auto first = bytes ({ 1, 2 });
    // The third argument asks to refuse while a job is pending; the slot is empty here, so the
    // post succeeds and moves the block in, leaving it empty.
    ASSERT_TRUE (slot.post (MidiJob::requestPatchBank, first, true));
    EXPECT_EQ (first.getSize(), 0u);   // moved into the slot
    EXPECT_TRUE (slot.isPending());

    auto refused = bytes ({ 9 });
    EXPECT_FALSE (slot.post (MidiJob::requestSequenceBank, refused, true));
    EXPECT_EQ (refused, bytes ({ 9 }));   // a refused job keeps its data

    auto replacing = bytes ({ 3 });
    // Passing false lets the new job replace the pending one, so the take below sees
    // requestPatternBank with { 3 } and not the first job.
    ASSERT_TRUE (slot.post (MidiJob::requestPatternBank, replacing, false));

    JobSlot::Job job;
    ASSERT_TRUE (slot.take (job, true));
    EXPECT_EQ (job.code, MidiJob::requestPatternBank);
    EXPECT_EQ (job.data, bytes ({ 3 }));
    EXPECT_FALSE (slot.isPending());
    // A take empties the slot, so a second take finds nothing.
    EXPECT_FALSE (slot.take (job, true));
}

TEST (JobSlotAlone, APostIntoTheEmptySlotNeverReplacesAJob)
{
    JobSlot slot;
    auto status = bytes ({ 0 });
    ASSERT_TRUE (slot.postIntoEmptySlot (MidiJob::requestStatus, status));

    // A job posted from another thread between a look at the slot and the post is kept.
    auto resend = bytes ({});
    ASSERT_TRUE (slot.post (MidiJob::sendEditBuffer, resend, false));
    auto secondStatus = bytes ({ 1 });
    // The slot already holds sendEditBuffer, so this post is refused even though its code differs
    // from the pending one.
    EXPECT_FALSE (slot.postIntoEmptySlot (MidiJob::requestStatus, secondStatus));

    JobSlot::Job job;
    ASSERT_TRUE (slot.take (job, true));
    EXPECT_EQ (job.code, MidiJob::sendEditBuffer);
}

TEST (JobSlotAlone, PostsIntoTheEmptySlotFromTwoThreadsTakeItOnceEach)
{
    // Each round two threads try to fill the one empty slot: exactly one succeeds.
    for (int round = 0; round < 500; ++round)
    {
        JobSlot slot;
        std::atomic<int> taken { 0 };
        // Each thread posts an empty block; the count adds 1 for every post the slot accepts.
        auto poster = [&] (int code)
        {
            juce::MemoryBlock data;
            taken += slot.postIntoEmptySlot (code, data) ? 1 : 0;
        };

        std::thread a (poster, MidiJob::requestStatus), b (poster, MidiJob::sendEditBuffer);
        a.join();
        b.join();
        // Streaming the round number shows which of the 500 rounds let both posts in, or neither.
        ASSERT_EQ (taken.load(), 1) << round;
    }
}

TEST (JobSlotAlone, WithoutAnOutputOnlyJobsThatChangeThePluginAreTaken)
{
    // takenWithoutOutput tells whether take (job, false), the call made with no output open,
    // removes the job.
    struct Case { int code; bool takenWithoutOutput; };
    const Case cases[] {
        { MidiJob::resetModule, true }, { MidiJob::selectPreset, true }, { MidiJob::renamePreset, true },
        { MidiJob::sendEditBuffer, false }, { MidiJob::requestStatus, false }, { MidiJob::sendBulk, false },
        { MidiJob::sendProgramChange, false }, { MidiJob::requestPatch, false },
    };

    for (const auto& c : cases)
    {
        JobSlot slot;
        auto data = bytes ({ 1 });
        ASSERT_TRUE (slot.post (c.code, data, false));

        JobSlot::Job job;
        // Only resetModule, selectPreset and renamePreset are taken here; every other listed job
        // stays pending for a later take with an output.
        EXPECT_EQ (slot.take (job, false), c.takenWithoutOutput) << c.code;
        EXPECT_EQ (slot.isPending(), ! c.takenWithoutOutput) << c.code;
        // For a job already taken above, the slot is empty and this take returns false, so the OR
        // accepts that case.
        EXPECT_TRUE (slot.take (job, true) || c.takenWithoutOutput) << c.code;
    }
}

TEST (JobSlotAlone, TwoPostersAndATakerLoseNoJobAndSeeNoHalfWrittenOne)
{
    // Each poster's jobs carry their code in every data byte: a job taken whole has them all equal.
    JobSlot slot;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, taken { 0 };

    // Each poster replaces the pending job freely, so the taker sees a mix of both codes.
    auto poster = [&] (int code)
    {
        while (! stop.load())
        {
            juce::MemoryBlock data ((size_t) 64);
            data.fillWith ((juce::uint8) code);
            // A fresh 64-byte block each round, because post moves the data out of the one passed
            // in.
            slot.post (code, data, false);
        }
    };

    std::thread a (poster, MidiJob::requestPatchBank), b (poster, MidiJob::requestSequenceBank);

    // Takes keep going until 2000 jobs have been checked; a failed take only means the slot was
    // empty at that moment.
    while (taken.load() < 2000)
    {
        JobSlot::Job job;

        if (! slot.take (job, true))
            continue;

        ++taken;
        const auto* d = static_cast<const juce::uint8*> (job.data.getData());

        // A byte that differs from the job's code means the data came from one post and the code
        // from another.
        for (size_t i = 0; i < job.data.getSize(); ++i)
            if (d[i] != (juce::uint8) job.code)
                ++torn;
    }

    // The posters run until the taker is done, so stop is set before joining them.
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ (torn.load(), 0);
}

TEST_F (JobSlotPosting, RefusedJobsLeaveThePendingJobAlone)
{
    // This pending job must survive every refused post below, which shows postJob refuses before
    // it touches the slot.
    ASSERT_TRUE (post (MidiJob::requestPatchBank, { 2 }));

    struct Case { const char* what; int type; std::vector<juce::uint8> data; };
    // Setup data is accepted only at exactly 256 bytes (see WhatEachJobKeeps), firmware must be at
    // least 64 bytes with no byte of 0x80 or above, editor messages need three bytes and NRPNs
    // need four.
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

TEST_F (JobSlotPosting, WithAnEditorOpenASecondJobIsRefused)
{
    // With the editor open, a pending job blocks any further post until it is taken.
    link.setEditorState (true, 0);
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    EXPECT_FALSE (post (MidiJob::requestPattern, {}));
    EXPECT_EQ (take().code, MidiJob::requestPatch);

    EXPECT_TRUE (post (MidiJob::requestPattern, {}));   // the slot is free again
    // Restores the editor state so it does not leak into the later checks.
    link.setEditorState (false, -1);
}

TEST_F (JobSlotPosting, WithoutAnEditorANewJobReplacesThePendingOne)
{
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));
    // With no editor open, this post replaces requestPatch, and only the program change is left to
    // take.
    ASSERT_TRUE (post (MidiJob::sendProgramChange, { 5 }));

    const auto job = take();
    EXPECT_EQ (job.code, MidiJob::sendProgramChange);
    EXPECT_EQ (job.data, juce::MemoryBlock ("\x05", 1));

    MIDIProcessor::Job none;
    EXPECT_FALSE (link.takePendingJob (none));
}

TEST_F (JobSlotPosting, WhatEachJobKeeps)
{
    struct Case { const char* what; int type; std::vector<juce::uint8> data; std::vector<juce::uint8> kept; };
    // Requests without data drop what they are given; renamePreset always keeps 17 bytes: "Ab"
    // becomes 'A', 'b' and 15 zeros, and a 17-character name keeps its first 16 characters
    // followed by a zero.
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
        // The job's data is copied into a vector so it can be compared with kept, including the
        // empty cases.
        EXPECT_EQ (std::vector<juce::uint8> ((const juce::uint8*) job.data.getData(), (const juce::uint8*) job.data.getData() + job.data.getSize()),
                   c.kept) << c.what;
    }
}

TEST_F (JobSlotPosting, QueuedEditorMessagesAndPanelRefreshesBypassTheSlot)
{
    link.setEditorState (true, 0);
    // The slot is now full and the editor open, so any job that went through the slot would be
    // refused below.
    ASSERT_TRUE (post (MidiJob::requestPatch, {}));

    EXPECT_TRUE (post (MidiJob::queueEditorMessage, { 0x90, 60, 64 }));
    EXPECT_TRUE (post (MidiJob::queueEditorNrpn, { 2, 1, 64, 0 }));
    EXPECT_TRUE (post (MidiJob::refreshPanel, {}));
    // refreshPanel only sets these two flags; it neither fills nor empties the slot.
    EXPECT_TRUE (link.panelRefreshRequest.load());
    EXPECT_TRUE (link.patchChanged.load());

    // A stack buffer large enough for the three- and four-byte reads below.
    juce::uint8 bytes[1023];
    ASSERT_EQ (link.editorMessageFifo.read (bytes, 3), 3);
    EXPECT_EQ (bytes[0], 0x91);   // on the synthesizer's second channel
    ASSERT_EQ (link.editorNrpnFifo.read (bytes, 4), 4);
    // The NRPN's first byte passes through unchanged, unlike the editor message's status byte
    // above.
    EXPECT_EQ (bytes[0], 2);

    // The job posted before the bypassing ones is still the one in the slot.
    EXPECT_EQ (take().code, MidiJob::requestPatch);
    link.setEditorState (false, -1);
}
} // namespace kelpo
