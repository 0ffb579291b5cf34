/*
 * Checks SynthInputWriter, which writes MIDI bytes into a RingBuffer for a reader and wakes that
 * reader. One test gives a 64-byte FIFO single deliveries and compares what comes out, and the
 * loss totals, with a list of the messages that must be dropped. Another test pins down the static
 * helpers endOfPiece and nextMessageStart, which decide where the stream may be cut. The last test
 * runs two delivery threads against a 4 MiB FIFO while the test thread drains it. The fixture's
 * fifo, reader and writer last for a whole test, so loss counters and leftover bytes carry over
 * from case to case.
 */
#include <gtest/gtest.h>

#include "link/SynthInputWriter.h"
#include "support/LinkTestRig.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The producer side of the synthesizer's input FIFO: what fits goes in at once and whole,
// what does not is lost message by message; real delivery threads take turns.
namespace kelpo
{
namespace
{
using test::LinkTestRig;
using Bytes = std::vector<juce::uint8>;

constexpr int deadlineMs = 20000;

// inputLost assigns rather than adds. The checks that compare reportedMessages and reportedBytes
// with running totals therefore hold only if the writer passes its totals so far, not the loss of
// a single write.
struct FakeReader : SynthInputWriter::Reader
{
    void wakeReader() override { ++wakes; }

    void inputLost (juce::int64 messages, juce::int64 bytes) override
    {
        reportedMessages = messages;
        reportedBytes = bytes;
    }

    // Atomic because both delivery threads of the threaded test increment wakes through bigWriter
    // at the same time.
    std::atomic<int> wakes { 0 };
    std::atomic<juce::int64> reportedMessages { 0 }, reportedBytes { 0 };
};

/** A SysEx of the given length (at least 2) whose data bytes count up from seed. */
Bytes sysEx (int length, int seed)
{
    // Data bytes are masked to 7 bits, so none of them can be read as a status byte. For example,
    // sysEx (5, 1) is F0 02 03 04 F7.
    Bytes message ((size_t) length);
    message.front() = 0xF0;
    message.back() = 0xF7;

    for (int i = 1; i < length - 1; ++i)
        message[(size_t) i] = (juce::uint8) ((seed + i) & 0x7F);

    return message;
}

Bytes joined (const std::vector<Bytes>& messages)
{
    Bytes all;

    for (const auto& m : messages)
        all.insert (all.end(), m.begin(), m.end());

    return all;
}

struct SynthInputWriterTest : ::testing::Test
{
    /** Everything ready in the FIFO. */
    Bytes drain()
    {
        Bytes out ((size_t) fifo.getCapacity());
        const auto n = fifo.read (out.data(), 1);
        out.resize ((size_t) n);
        return out;
    }

    RingBuffer fifo { 64 };
    FakeReader reader;
    // Declared after fifo and reader because members are built in declaration order and the writer
    // is handed both.
    SynthInputWriter writer { fifo, reader };
};
} // namespace

TEST_F (SynthInputWriterTest, WhatDoesNotFitIsLostAtOnceMessageByMessageAndWhatFitsGoesInWhole)
{
    const Bytes note { 0x90, 0x3C, 0x40 };
    std::vector<Bytes> many;

    // Sizes run 10, 14, ..., 54. The first three take 42 bytes, so the 22-byte message at index 3
    // and every longer one is lost, while the 3-byte note at index 12 still fits. This shows the
    // 64-byte FIFO holds at most 63 bytes.
    for (int i = 0; i < 12; ++i)
        many.push_back (sysEx (10 + 4 * i, i));   // 10 .. 54 bytes: each fits, not all

    many.push_back (note);

    struct Case
    {
        const char* what;
        int alreadyIn;                     // bytes the reader has not taken yet
        std::vector<Bytes> delivery;       // the messages of one delivery
        std::vector<size_t> lost;          // the indices of those that do not go in
    };

    // In the second case 20 bytes are already in: sysEx (20) brings that to 40, sysEx (30) would
    // need 70, and the note still goes in behind it at 43.
    const Case cases[] {
        { "all of it fits", 0, { sysEx (20, 1), sysEx (30, 2), note }, {} },
        { "the room ends inside a message: a later one that fits still goes in", 20, { sysEx (20, 1), sysEx (30, 2), note }, { 1 } },
        { "no room at all: every message counts", 63, { sysEx (10, 1), note, note }, { 0, 1, 2 } },
        { "one message longer than the whole FIFO", 0, { sysEx (20, 1), sysEx (64, 2), sysEx (30, 3) }, { 1 } },
        { "many messages: those that fit, in their order", 0, many, { 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };

    // These are running totals over all cases, because the writer's loss counters are never reset
    // between them.
    juce::int64 lostMessages = 0, lostBytes = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        drain();
        // Fills alreadyIn bytes first to leave less room. With none, an empty write is made, and
        // it must still succeed.
        const auto before = c.alreadyIn > 0 ? sysEx (c.alreadyIn, 9) : Bytes {};
        ASSERT_TRUE (writer.write (before.data(), (int) before.size()));
        auto expected = before;

        for (size_t i = 0; i < c.delivery.size(); ++i)
        {
            if (std::find (c.lost.begin(), c.lost.end(), i) == c.lost.end())
            {
                expected.insert (expected.end(), c.delivery[i].begin(), c.delivery[i].end());
            }
            else
            {
                ++lostMessages;
                lostBytes += (juce::int64) c.delivery[i].size();
            }
        }

        const auto delivery = joined (c.delivery);
        const auto wakesBefore = reader.wakes.load();
        // write returns true only when no message of the delivery was lost. A wake is required
        // only when at least one message went in, so the no-room case skips that check.
        EXPECT_EQ (writer.write (delivery.data(), (int) delivery.size()), c.lost.empty());

        if (c.lost.size() < c.delivery.size())
            EXPECT_GT (reader.wakes.load(), wakesBefore);   // the reader is asked to take it

        EXPECT_TRUE (drain() == expected);
        EXPECT_EQ (writer.getLostMessages(), lostMessages);
        EXPECT_EQ (writer.getLostBytes(), lostBytes);
        EXPECT_EQ (reader.reportedMessages.load(), lostMessages);
        EXPECT_EQ (reader.reportedBytes.load(), lostBytes);
    }
}

TEST_F (SynthInputWriterTest, PiecesAreCutInFrontOfAStatusByte)
{
    struct Case { const char* what; Bytes bytes; int start, capacity, end; };
    // The cases pin down endOfPiece. It returns the furthest position up to start + capacity that
    // is either the end of the data or a byte starting a message (a status byte other than F7).
    // When there is none, it returns start.
    const Case cases[] {
        { "all of it fits", { 0xF0, 1, 2, 0xF7 }, 0, 4, 4 },
        { "the rest fits", { 0xF0, 1, 0xF7, 0xF0, 2, 0xF7 }, 3, 3, 6 },
        { "up to the last message that fits", { 0xF0, 1, 0xF7, 0xF0, 2, 0xF7, 0xF0, 3, 0xF7 }, 0, 7, 6 },
        { "F7 ends a message but starts none", { 0xF0, 1, 0xF0, 0xF7, 5, 6, 0xF7 }, 0, 3, 2 },
        { "a channel message starts one", { 0x90, 60, 64, 0x80, 60, 0 }, 0, 5, 3 },
        { "a status byte just past the room ends the piece", { 0xF0, 1, 2, 0xF0, 3, 0xF7 }, 0, 3, 3 },
        { "one message longer than the room", { 0xF0, 1, 2, 3, 4, 0xF7, 0xF0, 0xF7 }, 0, 5, 0 },
    };

    // For example, with capacity 3 the bytes F0 01 F0 F7 ... end at 2, because position 3 holds
    // F7. With capacity 5 the six-byte SysEx ends at 0, so nothing goes in.
    for (const auto& c : cases)
        EXPECT_EQ (SynthInputWriter::endOfPiece (c.bytes.data(), c.start, (int) c.bytes.size(), c.capacity), c.end) << c.what;

    // nextMessageStart looks past start for a status byte other than F7. From 0 it skips the F7s
    // at 2 and 4 and the data byte 7F, and returns 5. From 7 it finds none and returns the size,
    // 8.
    const Bytes stream { 0xF0, 1, 0xF7, 0x7F, 0xF7, 0xB0, 7, 0xF0 };
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 0, (int) stream.size()), 5);
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 5, (int) stream.size()), 7);
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 7, (int) stream.size()), 8);
}

TEST_F (SynthInputWriterTest, TwoDeliveryThreadsTakeTurnsAndEveryMessageArrivesWholeAndInOrder)
{
    // Each message: F0, the thread (1 or 2), a sequence number in two 7-bit bytes, filler, F7.
    // Room for all of them, as the link's FIFO has for a whole reply; the reader drains
    // meanwhile, so that both threads and the reader are often at the FIFO at once.
    RingBuffer bigFifo { 4 * 1024 * 1024 };
    SynthInputWriter bigWriter { bigFifo, reader };
    constexpr int perThread = 10000;
    auto message = [] (int thread, int sequence)
    {
        // Lengths run from 6 to 305 bytes, and a length of at least 6 keeps the overwritten bytes
        // 1 to 3 clear of the F7. Any sequence below 10000 fits in two 7-bit bytes: 9999 becomes
        // 78 and 15.
        auto m = sysEx (6 + (sequence * 37 + thread) % 300, sequence);
        m[1] = (juce::uint8) thread;
        m[2] = (juce::uint8) (sequence >> 7);
        m[3] = (juce::uint8) (sequence & 0x7F);
        return m;
    };

    auto deliver = [&] (int thread)
    {
        for (int i = 0; i < perThread; ++i)
        {
            const auto m = message (thread, i);
            bigWriter.write (m.data(), (int) m.size());
        }
    };

    std::thread first (deliver, 1), second (deliver, 2);

    int next[3] { 0, 0, 0 };
    Bytes pending, more ((size_t) bigFifo.getCapacity());
    bool inOrder = true, whole = true;

    LinkTestRig::waitFor ([&]
    {
        const auto numRead = bigFifo.read (more.data(), 1);
        // A read may end inside a message, so bytes collect in pending until an F7 closes one.
        pending.insert (pending.end(), more.begin(), more.begin() + numRead);
        size_t start = 0;

        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i] != 0xF7)
                continue;

            const Bytes m (pending.begin() + (long) start, pending.begin() + (long) i + 1);
            start = i + 1;

            // A piece that is too short, or whose thread byte is not 1 or 2, means bytes of two
            // messages were mixed or cut.
            if (m.size() < 6 || (m[1] != 1 && m[1] != 2))
            {
                whole = false;
                continue;
            }

            const auto sequence = m[2] * 128 + m[3];
            inOrder = inOrder && sequence == next[m[1]];
            // Comparing with the regenerated message catches foreign bytes inside a message of the
            // right length.
            whole = whole && m == message (m[1], sequence);
            next[m[1]] = sequence + 1;
        }

        pending.erase (pending.begin(), pending.begin() + (long) start);
        return next[1] == perThread && next[2] == perThread;
    }, deadlineMs);

    first.join();
    second.join();
    EXPECT_TRUE (inOrder);
    EXPECT_TRUE (whole);
    EXPECT_EQ (next[1], perThread);
    EXPECT_EQ (next[2], perThread);
    EXPECT_TRUE (pending.empty());
    EXPECT_EQ (bigWriter.getLostMessages(), 0);
}
} // namespace kelpo
