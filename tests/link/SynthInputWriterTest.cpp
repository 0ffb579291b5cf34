#include <gtest/gtest.h>

#include "link/SynthInputWriter.h"
#include "support/LinkTestRig.h"

#include <atomic>
#include <thread>
#include <vector>

// The producer side of the synthesizer's input FIFO, with real delivery threads and a
// reader that drains only when the test says so.
namespace kelpo
{
namespace
{
using test::LinkTestRig;
using Bytes = std::vector<juce::uint8>;

constexpr int deadlineMs = 20000;

struct FakeReader : SynthInputWriter::Reader
{
    void wakeReader() override { ++wakes; }
    bool isWorthWaitingForRoom() const override { return worthWaiting.load(); }

    void inputLost (juce::int64 messages, juce::int64 bytes) override
    {
        reportedMessages = messages;
        reportedBytes = bytes;
    }

    std::atomic<bool> worthWaiting { true };
    std::atomic<int> wakes { 0 };
    std::atomic<juce::int64> reportedMessages { 0 }, reportedBytes { 0 };
};

/** A SysEx of the given length (at least 2) whose data bytes count up from seed. */
Bytes sysEx (int length, int seed)
{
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

    /** Reads on this thread until `count` bytes have come or the deadline passes. */
    Bytes drainUntil (size_t count)
    {
        Bytes all;
        LinkTestRig::waitFor ([&]
        {
            const auto more = drain();
            all.insert (all.end(), more.begin(), more.end());
            return all.size() >= count;
        }, deadlineMs);
        return all;
    }

    /** Fills the FIFO to the brim with one message. */
    Bytes fill()
    {
        auto filler = sysEx (fifo.getCapacity(), 3);
        EXPECT_TRUE (writer.write (filler.data(), (int) filler.size()));
        return filler;
    }

    bool waitUntilWaiting() { return LinkTestRig::waitFor ([&] { return writer.isWaitingForRoom(); }, deadlineMs); }

    RingBuffer fifo { 64 };
    FakeReader reader;
    SynthInputWriter writer { fifo, reader };
};
} // namespace

TEST_F (SynthInputWriterTest, AMessageThatDoesNotFitWaitsForTheReaderAndArrivesWhole)
{
    const auto filler = fill();
    const auto next = sysEx (20, 50);
    std::atomic<bool> written { false };

    std::thread delivery ([&] { written = writer.write (next.data(), (int) next.size()); });

    ASSERT_TRUE (waitUntilWaiting());
    EXPECT_GT (reader.wakes.load(), 1);   // the reader was asked to drain
    EXPECT_EQ (drain(), filler);

    delivery.join();
    EXPECT_TRUE (written.load());
    EXPECT_FALSE (writer.isWaitingForRoom());
    EXPECT_EQ (drain(), next);
    EXPECT_EQ (writer.getLostMessages(), 0);
}

TEST_F (SynthInputWriterTest, AWaitEndsAndIsCountedOnceTheReaderSaysItIsNoUse)
{
    struct Case { const char* what; bool wake; };
    // Without the wake-up the delivery looks again at the end of its wait slice.
    const Case cases[] { { "woken", true }, { "not woken", false } };
    juce::int64 lostBytes = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reader.worthWaiting = true;
        const auto filler = fill();
        const auto next = sysEx (30, 7);
        std::atomic<bool> written { true };

        std::thread delivery ([&] { written = writer.write (next.data(), (int) next.size()); });

        ASSERT_TRUE (waitUntilWaiting());
        reader.worthWaiting = false;

        if (c.wake)
            writer.wakeWaitingWriter();

        delivery.join();
        lostBytes += 30;
        EXPECT_FALSE (written.load());
        EXPECT_EQ (writer.getLostBytes(), lostBytes);
        EXPECT_EQ (reader.reportedMessages.load(), writer.getLostMessages());
        EXPECT_EQ (reader.reportedBytes.load(), lostBytes);
        EXPECT_EQ (drain(), filler);   // what went in before is untouched
    }

    EXPECT_EQ (writer.getLostMessages(), 2);
}

TEST_F (SynthInputWriterTest, ADeliveryLargerThanTheFifoGoesInPiecesThatParseAsTheWhole)
{
    std::vector<Bytes> messages;

    for (int i = 0; i < 12; ++i)
        messages.push_back (sysEx (10 + 4 * i, i));   // 10 .. 54 bytes: each fits, not all

    messages.push_back ({ 0x90, 0x3C, 0x40 });
    const auto burst = joined (messages);
    ASSERT_GT (burst.size(), (size_t) fifo.getCapacity() * 5);

    std::atomic<bool> written { false };
    std::thread delivery ([&] { written = writer.write (burst.data(), (int) burst.size()); });

    const auto received = drainUntil (burst.size());
    delivery.join();
    EXPECT_TRUE (written.load());
    EXPECT_TRUE (received == burst);
    EXPECT_EQ (writer.getLostMessages(), 0);
}

TEST_F (SynthInputWriterTest, OnlyAMessageLargerThanTheFifoIsLostAndTheRestOfItsDeliveryArrives)
{
    const auto before = sysEx (20, 1), tooLarge = sysEx (fifo.getCapacity() + 1, 2), after = sysEx (30, 3);
    const auto burst = joined ({ before, tooLarge, after });

    std::atomic<bool> written { true };
    std::thread delivery ([&] { written = writer.write (burst.data(), (int) burst.size()); });

    const auto received = drainUntil (before.size() + after.size());
    delivery.join();
    EXPECT_FALSE (written.load());
    EXPECT_TRUE (received == joined ({ before, after }));
    EXPECT_EQ (writer.getLostMessages(), 1);
    EXPECT_EQ (writer.getLostBytes(), (juce::int64) tooLarge.size());
    EXPECT_EQ (reader.reportedBytes.load(), (juce::int64) tooLarge.size());
}

TEST_F (SynthInputWriterTest, PiecesAreCutInFrontOfAStatusByte)
{
    struct Case { const char* what; Bytes bytes; int start, capacity, end; };
    const Case cases[] {
        { "all of it fits", { 0xF0, 1, 2, 0xF7 }, 0, 4, 4 },
        { "the rest fits", { 0xF0, 1, 0xF7, 0xF0, 2, 0xF7 }, 3, 3, 6 },
        { "up to the last message that fits", { 0xF0, 1, 0xF7, 0xF0, 2, 0xF7, 0xF0, 3, 0xF7 }, 0, 7, 6 },
        { "F7 ends a message but starts none", { 0xF0, 1, 0xF0, 0xF7, 5, 6, 0xF7 }, 0, 3, 2 },
        { "a channel message starts one", { 0x90, 60, 64, 0x80, 60, 0 }, 0, 5, 3 },
        { "a status byte just past the room ends the piece", { 0xF0, 1, 2, 0xF0, 3, 0xF7 }, 0, 3, 3 },
        { "one message longer than the room", { 0xF0, 1, 2, 3, 4, 0xF7, 0xF0, 0xF7 }, 0, 5, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SynthInputWriter::endOfPiece (c.bytes.data(), c.start, (int) c.bytes.size(), c.capacity), c.end) << c.what;

    const Bytes stream { 0xF0, 1, 0xF7, 0x7F, 0xF7, 0xB0, 7, 0xF0 };
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 0, (int) stream.size()), 5);
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 5, (int) stream.size()), 7);
    EXPECT_EQ (SynthInputWriter::nextMessageStart (stream.data(), 7, (int) stream.size()), 8);
}

TEST_F (SynthInputWriterTest, TwoDeliveryThreadsTakeTurnsAndEveryMessageArrivesWholeAndInOrder)
{
    // Each message: F0, the thread (1 or 2), a sequence number in two 7-bit bytes, filler, F7.
    // Room for many messages, so that both threads are often at the FIFO at once.
    RingBuffer bigFifo { 4096 };
    SynthInputWriter bigWriter { bigFifo, reader };
    constexpr int perThread = 10000;
    auto message = [] (int thread, int sequence)
    {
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
    Bytes pending;
    bool inOrder = true, whole = true;

    LinkTestRig::waitFor ([&]
    {
        Bytes more ((size_t) bigFifo.getCapacity());
        more.resize ((size_t) bigFifo.read (more.data(), 1));
        pending.insert (pending.end(), more.begin(), more.end());
        size_t start = 0;

        for (size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i] != 0xF7)
                continue;

            const Bytes m (pending.begin() + (long) start, pending.begin() + (long) i + 1);
            start = i + 1;

            if (m.size() < 6 || (m[1] != 1 && m[1] != 2))
            {
                whole = false;
                continue;
            }

            const auto sequence = m[2] * 128 + m[3];
            inOrder = inOrder && sequence == next[m[1]];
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
