/*
 * Tests NrpnEntryQueue, a bounded queue of 4-byte entries whose capacity is counted in entries and
 * whose read() copies every queued byte into one buffer and returns the byte count. A
 * single-threaded test fills it, sees a push refused when it is full, drains it and pushes again.
 * A concurrent test runs three producers against one reader and checks that no entry is lost and
 * that each producer's entries arrive in the order it pushed them.
 */
#include <gtest/gtest.h>

#include "core/NrpnEntryQueue.h"

#include <thread>
#include <vector>

namespace kelpo
{
TEST (NrpnEntryQueue, KeepsOrderAndRefusesWhenFull)
{
    NrpnEntryQueue queue (4);
    // Four bytes per entry, so a buffer of capacity × 4 holds everything one read() can return.
    std::vector<juce::uint8> out ((size_t) queue.getCapacity() * 4);

    for (juce::uint8 i = 0; i < 4; ++i)
    {
        const juce::uint8 entry[4] { i, (juce::uint8) (i + 1), 64, 0 };
        EXPECT_TRUE (queue.push (entry));
    }

    const juce::uint8 extra[4] { 9, 9, 9, 9 };
    EXPECT_FALSE (queue.push (extra));

    // Four entries of 4 bytes each give 16 bytes.
    ASSERT_EQ (queue.read (out.data()), 16);
    EXPECT_EQ (out[0], 0);
    EXPECT_EQ (out[4], 1);
    // Byte 13 is the second byte of the fourth entry, where i = 3, so it holds i + 1 = 4.
    EXPECT_EQ (out[13], 4);
    EXPECT_FALSE (queue.hasEntries());
    // The read freed space, so the entry refused earlier is now accepted.
    EXPECT_TRUE (queue.push (extra));
    EXPECT_TRUE (queue.hasEntries());
}

TEST (NrpnEntryQueue, SeveralProducerThreadsLoseNothingAndKeepTheirOwnOrder)
{
    NrpnEntryQueue queue (256);
    constexpr int numProducers = 3;
    constexpr int entriesEach = 5000;

    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
        producers.emplace_back ([&queue, p]
        {
            for (int i = 0; i < entriesEach;)
            {
                // Splits i into three 7-bit bytes after the producer index; for example, 4999
                // becomes 0, 39, 7.
                const juce::uint8 entry[4] { (juce::uint8) p, (juce::uint8) (i >> 14), (juce::uint8) ((i >> 7) & 0x7F), (juce::uint8) (i & 0x7F) };

                // A full queue leaves i unchanged, so the same entry is retried and none is
                // skipped.
                if (queue.push (entry))
                    ++i;
                else
                    std::this_thread::yield();
            }
        });

    std::vector<int> nextExpected (numProducers, 0);
    std::vector<juce::uint8> out ((size_t) queue.getCapacity() * 4);
    int received = 0;
    bool inOrder = true;
    // A 20-second limit ends the loop even if entries go missing, so the count check fails instead
    // of the test hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (received < numProducers * entriesEach && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto n = queue.read (out.data());

        for (int i = 0; i < n; i += 4)
        {
            const auto producer = out[(size_t) i];
            // Reassembles the value: 0 << 14 | 39 << 7 | 7 = 4999.
            const auto value = (out[(size_t) i + 1] << 14) | (out[(size_t) i + 2] << 7) | out[(size_t) i + 3];
            // Each producer's values must run 0, 1, 2, and so on with no gap, although entries
            // from different producers may interleave.
            inOrder = inOrder && producer < numProducers && value == nextExpected[producer];
            if (producer < numProducers)
                nextExpected[producer] = value + 1;
            ++received;
        }

        if (n == 0)
            std::this_thread::yield();
    }

    for (auto& producer : producers)
        producer.join();

    EXPECT_EQ (received, numProducers * entriesEach);
    EXPECT_TRUE (inOrder);
}
} // namespace kelpo
