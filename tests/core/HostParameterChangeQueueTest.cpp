/*
 * Tests HostParameterChangeQueue, which gathers parameter changes as four-byte entries keyed by
 * parameter index. As these tests expect it, a parameter posted again before a read keeps its
 * first place but carries the newest bytes. Read copies out each waiting entry once and leaves the
 * queue empty. post reports whether the index was newly queued, which a producer uses as its cue
 * to wake the reader. One test posts from three threads at once and checks that no parameter loses
 * its last value or steps back to an older one.
 */
#include <gtest/gtest.h>

#include "core/HostParameterChangeQueue.h"

#include <array>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
using Entry = std::array<int, 4>;

std::vector<Entry> readAll (HostParameterChangeQueue& queue)
{
    // The buffer has entrySize bytes for every parameter, enough for all of them at once. read
    // returns the number of bytes it wrote, which are split into four-byte entries.
    std::vector<juce::uint8> bytes ((size_t) queue.getNumParameters() * HostParameterChangeQueue::entrySize);
    const auto n = queue.read (bytes.data());
    std::vector<Entry> entries;

    for (int i = 0; i + 4 <= n; i += 4)
        entries.push_back ({ bytes[(size_t) i], bytes[(size_t) i + 1], bytes[(size_t) i + 2], bytes[(size_t) i + 3] });

    return entries;
}

Entry entryFor (int index, int value)
{
    // The address bytes are the index's hundreds and its remainder, and the value goes in two
    // seven-bit halves. E.g. index 353 with value 2353 gives {3, 53, 18, 49}, since 18 * 128 + 49
    // = 2353.
    return { index / 100, index % 100, (value >> 7) & 0x7F, value & 0x7F };
}

bool post (HostParameterChangeQueue& queue, int index, int value)
{
    const auto e = entryFor (index, value);
    const juce::uint8 bytes[4] { (juce::uint8) e[0], (juce::uint8) e[1], (juce::uint8) e[2], (juce::uint8) e[3] };
    // Returns post's result, which the tests expect to be true when the index is newly queued, and
    // false when it is already waiting or out of range.
    return queue.post (index, bytes);
}
} // namespace

TEST (HostParameterChangeQueue, EveryChangedParameterComesOutOnceWithItsLatestValue)
{
    constexpr int numParameters = 354;
    HostParameterChangeQueue queue (numParameters);

    // Far more changes than any FIFO of entries held: every parameter, three times.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (post (queue, i, 1000 * round + i), round == 0) << i;   // wake only at the first

    const auto entries = readAll (queue);
    // Three rounds over all 354 parameters must yield just 354 entries, each carrying its
    // third-round value 2000 + i.
    ASSERT_EQ ((int) entries.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (entries[(size_t) i], entryFor (i, 2000 + i)) << i;   // in order of first change

    EXPECT_FALSE (queue.hasEntries());
    EXPECT_TRUE (readAll (queue).empty());
}

TEST (HostParameterChangeQueue, KeepsTheOrderOfFirstChangeAndQueuesAgainAfterARead)
{
    HostParameterChangeQueue queue (10);
    post (queue, 7, 1);
    post (queue, 2, 1);
    // Index 7, posted again before any read, keeps its place ahead of 2 but carries the value 2.
    post (queue, 7, 2);
    EXPECT_EQ (readAll (queue), (std::vector<Entry> { entryFor (7, 2), entryFor (2, 1) }));

    EXPECT_TRUE (post (queue, 2, 5));   // taken already: waits again and wants a wake
    EXPECT_EQ (readAll (queue), (std::vector<Entry> { entryFor (2, 5) }));
}

TEST (HostParameterChangeQueue, IgnoresAnIndexOutOfRange)
{
    HostParameterChangeQueue queue (4);
    EXPECT_FALSE (post (queue, -1, 1));
    EXPECT_FALSE (post (queue, 4, 1));
    EXPECT_FALSE (queue.hasEntries());
}

TEST (HostParameterChangeQueue, ProducersOnSeveralThreadsNeverLoseTheLastValue)
{
    // Each producer raises the values of its own parameters while the reader takes them;
    // every parameter must end at its producer's last value and never go back.
    constexpr int numParameters = 354;
    constexpr int numProducers = 3;
    constexpr int rounds = 400;
    HostParameterChangeQueue queue (numParameters);
    std::atomic<int> producersDone { 0 };
    std::vector<std::thread> producers;

    for (int p = 0; p < numProducers; ++p)
        producers.emplace_back ([&queue, &producersDone, p]
        {
            // Producer p owns indices p, p + 3, p + 6 and so on, so no two producers share a
            // parameter, and each posts values 1 to 400 in rising order.
            for (int round = 1; round <= rounds; ++round)
                for (int i = p; i < numParameters; i += numProducers)
                    post (queue, i, round);

            ++producersDone;
        });

    std::map<int, int> last;
    bool wentBack = false;

    const auto take = [&]
    {
        for (const auto& e : readAll (queue))
        {
            const auto index = e[0] * 100 + e[1];
            const auto value = e[2] * 128 + e[3];
            // Decodes an entry back into index and value; any value below the last one seen for
            // that index marks a step back.
            wentBack = wentBack || (last.count (index) != 0 && value < last[index]);
            last[index] = value;
        }
    };

    // The reader drains while the producers are still posting, so reads interleave with posts.
    while (producersDone.load() < numProducers)
        take();

    for (auto& producer : producers)
        producer.join();

    // One last read after the joins collects whatever was posted after the loop's final read.
    take();

    EXPECT_FALSE (wentBack);
    ASSERT_EQ ((int) last.size(), numParameters);

    for (const auto& [index, value] : last)
        EXPECT_EQ (value, rounds) << index;
}
} // namespace kelpo
