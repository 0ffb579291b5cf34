#include <gtest/gtest.h>

#include "link/PacedMidiSender.h"
#include "support/ManualLinkClock.h"
#include "support/RecordingMidiOutputPort.h"
#include "support/SystemThreadNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
constexpr int deadlineMs = 10000;

// Past 2^31, so that any signed slip in the time arithmetic shows.
constexpr juce::uint32 uptime = 3000000000u;

/** A SysEx carrying a number, so that the order of sending can be read back. */
juce::MidiMessage taggedMessage (int tag)
{
    const juce::uint8 bytes[] { 0xF0, 0x7D, (juce::uint8) ((tag >> 14) & 0x7F),
                                (juce::uint8) ((tag >> 7) & 0x7F), (juce::uint8) (tag & 0x7F), 0xF7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

int tagOf (const std::vector<juce::uint8>& bytes)
{
    return bytes.size() == 6 ? (bytes[2] << 14) | (bytes[3] << 7) | bytes[4] : -1;
}

struct Event
{
    int position;
    int tag;
};

juce::MidiBuffer blockOf (const std::vector<Event>& events)
{
    juce::MidiBuffer block;

    for (const auto& e : events)
        block.addEvent (taggedMessage (e.tag), e.position);

    return block;
}

struct PacedSending : ::testing::Test
{
    test::ManualLinkClock clock { uptime };
    test::RecordingMidiOutputPort port { clock };
    std::unique_ptr<PacedMidiSender> sender = std::make_unique<PacedMidiSender> (port, clock);

    // Whatever the test did, the sender must never have asked to sleep until a time it
    // already knew had come: in its loop that would be a spin.
    void TearDown() override { EXPECT_EQ (clock.getNumWaitsForTimesReached(), 0); }

    /** Moves the clock and lets the sender catch up with it. */
    void moveTo (juce::uint32 time)
    {
        clock.setTime (time);
        ASSERT_TRUE (sender->waitUntilSentUpTo (time, deadlineMs)) << "at " << time;
    }

    std::vector<int> sentTags() const
    {
        std::vector<int> tags;

        for (const auto& m : port.getSent())
            tags.push_back (tagOf (m.bytes));

        return tags;
    }

    std::vector<juce::uint32> sentTimes() const
    {
        std::vector<juce::uint32> times;

        for (const auto& m : port.getSent())
            times.push_back (m.time);

        return times;
    }

    /** `dueTimes` lists the scheduled messages' due times in sending order (they may cross
        the wrap). The clock visits one millisecond before each due time, where none of the
        messages due then may have gone, and the due time itself, where all must have. */
    void expectEachSentAtItsDueTime (const std::vector<juce::uint32>& dueTimes)
    {
        for (size_t first = 0; first < dueTimes.size();)
        {
            const auto due = dueTimes[first];
            auto last = first;

            while (last < dueTimes.size() && dueTimes[last] == due)
                ++last;

            ASSERT_TRUE (LinkClock::hasReached (due - 1, clock.getMillisecondCounter())) << "the clock would go back";
            moveTo (due - 1);
            EXPECT_EQ (port.getNumSent(), (int) first) << "sent before " << due;
            moveTo (due);
            EXPECT_EQ (port.getNumSent(), (int) last) << "not sent at " << due;
            first = last;
        }

        EXPECT_EQ (sentTimes(), dueTimes);
        EXPECT_FALSE (sender->hasPendingMessages());
    }
};

//==============================================================================
struct DueTimes : PacedSending, ::testing::WithParamInterface<int> {};

// The floor of the exact time: a message whose exact time is 999.97 ms goes at 999 ms, one
// at exactly 1000 ms at 1000 (a reciprocal rate multiplied out would miss that).
TEST_P (DueTimes, AreTheStartPlusTheWholeMillisecondsOfTheByteOffset)
{
    const auto rate = GetParam();
    const auto start = uptime + 10;
    std::vector<int> offsets { 0, 87, 5394, rate - 1, rate, 3 * 1024 * 1024 - 1 };
    std::sort (offsets.begin(), offsets.end());

    std::vector<Event> events;
    std::vector<juce::uint32> expected;

    for (size_t i = 0; i < offsets.size(); ++i)
    {
        events.push_back ({ offsets[i], (int) i });
        expected.push_back (start + (juce::uint32) ((juce::int64) offsets[i] * 1000 / rate));
    }

    sender->schedule (blockOf (events), start, rate);
    expectEachSentAtItsDueTime (expected);
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

INSTANTIATE_TEST_SUITE_P (SendRates, DueTimes, ::testing::Values (110000, 60500, 33275, 18301, 10065, 5536, 3044));

// At 19 bytes/s, 1000 / 19 * 19 comes to 999.99..: the exact millisecond must not be lost.
TEST_F (PacedSending, AWholeMillisecondIsNotRoundedAway)
{
    const auto start = uptime + 1;
    sender->schedule (blockOf ({ { 18, 0 }, { 19, 1 }, { 38, 2 } }), start, 19);
    expectEachSentAtItsDueTime ({ start + 947, start + 1000, start + 2000 });
}

TEST_F (PacedSending, KeepsTheRateWithinTheLinksRange)
{
    struct Case { const char* what; double rate; int position; juce::uint32 delay; };
    const Case cases[] {
        { "zero", 0.0, 1, 1000 },
        { "negative", -5.0, 2, 2000 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 1, 1000 },
        { "above the fastest", 1.0e9, 200000, 1000 },
        { "a negative position", 1000.0, -50, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = clock.getMillisecondCounter() + 1;
        const auto sentBefore = port.getNumSent();

        sender->schedule (blockOf ({ { c.position, 1 } }), start, c.rate);

        moveTo (start + c.delay - 1);
        EXPECT_EQ (port.getNumSent(), sentBefore);
        moveTo (start + c.delay);
        EXPECT_EQ (port.getNumSent(), sentBefore + 1);
        EXPECT_EQ (port.getSent().back().time, start + c.delay);
    }
}

//==============================================================================
TEST_F (PacedSending, MessagesDueAtTheSameMillisecondGoInTheOrderScheduled)
{
    const auto start = uptime + 1;

    // 10,000 bytes/s: positions 0 .. 9 all fall on the start's millisecond.
    sender->schedule (blockOf ({ { 0, 0 }, { 0, 1 }, { 3, 2 }, { 9, 3 }, { 10, 4 } }), start, 10000);
    sender->schedule (blockOf ({ { 0, 5 }, { 0, 6 } }), start, 10000);

    expectEachSentAtItsDueTime ({ start, start, start, start, start, start, start + 1 });
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 1, 2, 3, 5, 6, 4 }));
}

TEST_F (PacedSending, TwoBlocksInterleaveByDueTime)
{
    const auto start = uptime + 1;

    sender->schedule (blockOf ({ { 0, 0 }, { 10, 1 }, { 20, 2 }, { 30, 3 } }), start, 1000);
    sender->schedule (blockOf ({ { 0, 10 }, { 5, 11 }, { 15, 12 } }), start + 5, 1000);

    expectEachSentAtItsDueTime ({ start, start + 5, start + 10, start + 10, start + 20, start + 20, start + 30 });
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 10, 1, 11, 2, 12, 3 }));
}

struct CounterBoundaries : PacedSending, ::testing::WithParamInterface<juce::uint32> {};

// Across the wrap to 0, and across the middle where the counter's sign bit flips.
TEST_P (CounterBoundaries, OrderAndTimesHoldAcrossThem)
{
    const auto start = GetParam();
    clock.setTime (start - 1);

    sender->schedule (blockOf ({ { 0, 0 }, { 255, 1 }, { 256, 2 }, { 300, 3 } }), start, 1000);
    sender->schedule (blockOf ({ { 0, 10 } }), start + 0x110, 1000);   // started beyond it

    expectEachSentAtItsDueTime ({ start, start + 0xFF, start + 0x100, start + 0x110, start + 0x12C });
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 1, 2, 10, 3 }));
}

INSTANTIATE_TEST_SUITE_P (PacedSending, CounterBoundaries, ::testing::Values (0xFFFFFF00u, 0x7FFFFF00u));

TEST_F (PacedSending, ADueTimeMoreThanHalfTheCounterAwayIsNotTakenForAPastOne)
{
    // At 1 byte/s the byte at 3,000,000 is due 3e9 ms on: past the signed range of the counter.
    const auto start = uptime + 1;
    const juce::uint32 farDelay = 3000000000u;
    sender->schedule (blockOf ({ { 0, 0 }, { 3000000, 1 } }), start, 1);

    moveTo (start);
    ASSERT_EQ (port.getNumSent(), 1);

    // The sender sees the clock at least once per quarter of the counter's range.
    for (const juce::uint32 step : { 1u << 30, 1u << 31, farDelay - 1 })
    {
        moveTo (start + step);
        EXPECT_EQ (port.getNumSent(), 1) << "sent early at +" << step;
    }

    moveTo (start + farDelay);
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (port.getSent().back().time, start + farDelay);
}

TEST_F (PacedSending, ALateSenderSendsEverythingInOrder)
{
    // Bulk-dump sized packets at a middling rate, all long overdue when the sender looks.
    constexpr int numMessages = 5000;
    std::vector<Event> events;

    for (int i = 0; i < numMessages; ++i)
        events.push_back ({ i * 64, i });

    const auto start = uptime + 1;
    sender->schedule (blockOf (events), start, 33275);

    const auto late = start + 1000000;
    moveTo (late);

    const auto tags = sentTags();
    ASSERT_EQ ((int) tags.size(), numMessages);

    for (int i = 0; i < numMessages; ++i)
        ASSERT_EQ (tags[(size_t) i], i);

    EXPECT_EQ (sentTimes(), std::vector<juce::uint32> ((size_t) numMessages, late));
}

//==============================================================================
TEST_F (PacedSending, HasPendingMessagesUntilTheLastOneIsSent)
{
    EXPECT_FALSE (sender->hasPendingMessages());

    sender->schedule (juce::MidiBuffer(), uptime, 1000);
    EXPECT_FALSE (sender->hasPendingMessages());

    sender->schedule (blockOf ({ { 0, 0 }, { 10, 1 } }), uptime + 1, 1000);
    EXPECT_TRUE (sender->hasPendingMessages());

    moveTo (uptime + 1);
    ASSERT_EQ (port.getNumSent(), 1);
    EXPECT_TRUE (sender->hasPendingMessages());

    moveTo (uptime + 11);
    ASSERT_EQ (port.getNumSent(), 2);
    EXPECT_FALSE (sender->hasPendingMessages());
}

TEST_F (PacedSending, ClearDropsWhatIsQueued)
{
    sender->schedule (blockOf ({ { 0, 0 }, { 10, 1 }, { 20, 2 } }), uptime + 1, 1000);
    moveTo (uptime + 1);
    ASSERT_EQ (port.getNumSent(), 1);

    sender->clear();
    EXPECT_FALSE (sender->hasPendingMessages());

    moveTo (uptime + 100);
    EXPECT_EQ (port.getNumSent(), 1);

    // The sender takes new work afterwards.
    sender->schedule (blockOf ({ { 0, 7 } }), uptime + 101, 1000);
    moveTo (uptime + 101);
    EXPECT_EQ (sentTags(), (std::vector<int> { 0, 7 }));
}

TEST_F (PacedSending, ARefusedMessageIsCountedAndNotTriedAgain)
{
    port.setRefusing (true);
    sender->schedule (blockOf ({ { 0, 0 }, { 10, 1 } }), uptime + 1, 1000);
    moveTo (uptime + 11);

    EXPECT_EQ (port.getNumRefused(), 2);
    EXPECT_EQ (sender->getNumRefusedMessages(), 2);
    EXPECT_FALSE (sender->hasPendingMessages());

    port.setRefusing (false);
    sender->schedule (blockOf ({ { 0, 2 } }), uptime + 12, 1000);
    moveTo (uptime + 12);

    EXPECT_EQ (sentTags(), (std::vector<int> { 2 }));
    EXPECT_EQ (port.getNumRefused(), 2);
}

//==============================================================================
/** Holds the sender inside sendNow until the test lets it go. */
class GatedPort final : public MidiOutputPort
{
public:
    bool sendNow (const juce::uint8*, int) override
    {
        entered.signal();
        gate.wait();
        ++numSent;
        return true;
    }

    juce::WaitableEvent entered, gate { true };
    std::atomic<int> numSent { 0 };
};

TEST (PacedSender, AMessageWithThePortIsStillPending)
{
    test::ManualLinkClock clock { uptime };
    GatedPort port;
    PacedMidiSender sender (port, clock);

    sender.schedule (blockOf ({ { 0, 0 } }), uptime, 1000);
    ASSERT_TRUE (port.entered.wait (deadlineMs));
    EXPECT_TRUE (sender.hasPendingMessages());

    port.gate.signal();
    ASSERT_TRUE (sender.waitUntilSentUpTo (uptime, deadlineMs));
    EXPECT_FALSE (sender.hasPendingMessages());
    EXPECT_EQ (port.numSent.load(), 1);
}

/** Asks the sending thread to exit from inside its first send, as the destructor would. */
class ExitAskingPort final : public MidiOutputPort
{
public:
    bool sendNow (const juce::uint8*, int) override
    {
        if (numSent++ == 0)
        {
            juce::Thread::getCurrentThread()->signalThreadShouldExit();
            firstSent.signal();
        }

        return true;
    }

    juce::WaitableEvent firstSent;
    std::atomic<int> numSent { 0 };
};

TEST (PacedSender, StopsBetweenMessagesOnceAskedToExit)
{
    test::ManualLinkClock clock { uptime };
    ExitAskingPort port;
    auto sender = std::make_unique<PacedMidiSender> (port, clock);

    std::vector<Event> events;

    for (int i = 0; i < 100; ++i)
        events.push_back ({ 0, i });

    sender->schedule (blockOf (events), uptime, 1000);   // all due: nothing to wait for
    ASSERT_TRUE (port.firstSent.wait (deadlineMs));
    sender.reset();

    EXPECT_EQ (port.numSent.load(), 1);
}

TEST_F (PacedSending, DestructionWakesASleepingSenderAndDropsItsQueue)
{
    sender->schedule (blockOf ({ { 0, 0 }, { 1000, 1 } }), uptime + 3600000, 1000);
    ASSERT_TRUE (clock.waitForNumWaiting (1, deadlineMs));   // asleep until an hour on

    sender.reset();

    // A thread that had to be killed would still be inside the clock's wait.
    EXPECT_EQ (clock.getNumWaiting(), 0);
    EXPECT_EQ (port.getNumSent(), 0);
}

TEST_F (PacedSending, SchedulesFromTwoThreadsAtOnceLoseNothing)
{
    constexpr int numBlocks = 100, blockSize = 50, perThread = numBlocks * blockSize;
    juce::WaitableEvent go (true);

    // Everything is due at once, so the sender drains while both threads still add.
    auto scheduler = [&] (int firstTag)
    {
        go.wait();

        for (int b = 0; b < numBlocks; ++b)
        {
            std::vector<Event> events;

            for (int i = 0; i < blockSize; ++i)
                events.push_back ({ 0, firstTag + b * blockSize + i });

            sender->schedule (blockOf (events), uptime, 1000);
        }
    };

    std::thread first (scheduler, 0), second (scheduler, perThread);
    go.signal();
    first.join();
    second.join();

    ASSERT_TRUE (sender->waitUntilSentUpTo (uptime, deadlineMs));
    const auto tags = sentTags();
    ASSERT_EQ ((int) tags.size(), 2 * perThread);

    // Each thread's messages come out whole and in that thread's order.
    std::vector<int> fromFirst, fromSecond;

    for (auto tag : tags)
        (tag < perThread ? fromFirst : fromSecond).push_back (tag);

    ASSERT_EQ ((int) fromFirst.size(), perThread);
    ASSERT_EQ ((int) fromSecond.size(), perThread);

    for (int i = 0; i < perThread; ++i)
    {
        ASSERT_EQ (fromFirst[(size_t) i], i);
        ASSERT_EQ (fromSecond[(size_t) i], perThread + i);
    }
}
} // namespace
} // namespace kelpo

namespace kelpo
{
TEST (PacedSender, ItsThreadShowsItsNameInTheSystem)
{
    // Linux takes thread names of at most 15 characters and refuses longer ones whole.
    test::ManualLinkClock clock { uptime };
    test::RecordingMidiOutputPort port { clock };
    PacedMidiSender sender (port, clock);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! test::systemThreadNames().contains (sender.getThreadName()) && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();

    EXPECT_TRUE (test::systemThreadNames().contains (sender.getThreadName()))
        << "the system shows " << test::systemThreadNames().joinIntoString (", ");
}
} // namespace kelpo
