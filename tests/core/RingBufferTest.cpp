/*
 * Tests of RingBuffer, a fixed-size byte FIFO that holds one byte less than its size. A write goes
 * in whole or not at all. A read takes every whole item of the given size that is ready and leaves
 * a partial item behind. Zero and negative sizes write or read nothing, and one producer thread
 * and one consumer thread pass values through in order.
 */
#include <gtest/gtest.h>

#include "core/RingBuffer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kelpo
{
// A buffer of size 1024 is full at 1023 bytes. A read with item size 1 takes everything ready,
// which makes room again.
TEST (RingBuffer, HoldsOneByteLessThanItsSize)
{
    RingBuffer fifo (1024);
    std::vector<juce::uint8> bytes (1023, 7), out (1023);

    EXPECT_TRUE (fifo.write (bytes.data(), 1023));
    EXPECT_FALSE (fifo.write (bytes.data(), 1));
    EXPECT_EQ (fifo.read (out.data(), 1), 1023);
    EXPECT_TRUE (fifo.write (bytes.data(), 1023));
}

TEST (RingBuffer, AWriteThatDoesNotFitChangesNothing)
{
    RingBuffer fifo (16);
    const juce::uint8 first[10] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    const juce::uint8 tooMany[6] { 20, 21, 22, 23, 24, 25 };
    const juce::uint8 small[5] { 30, 31, 32, 33, 34 };

    // The refused 6 bytes leave the first 10 in place, and 5 more still fit, since 10 + 5 = 15 is
    // the capacity of a buffer of size 16.
    ASSERT_TRUE (fifo.write (first, 10));
    EXPECT_FALSE (fifo.write (tooMany, 6));
    EXPECT_EQ (fifo.getNumReady(), 10);
    EXPECT_TRUE (fifo.write (small, 5));

    juce::uint8 out[15] {};
    ASSERT_EQ (fifo.read (out, 1), 15);
    EXPECT_EQ (std::vector<juce::uint8> (out, out + 15),
               (std::vector<juce::uint8> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30, 31, 32, 33, 34 }));
}

TEST (RingBuffer, ReadsWholeItemsOnly)
{
    RingBuffer fifo (64);
    const juce::uint8 bytes[10] { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    juce::uint8 out[63] {};

    fifo.write (bytes, 8);
    EXPECT_EQ (fifo.read (out, 4), 8);
    EXPECT_EQ (fifo.getNumReady(), 0);

    fifo.write (bytes, 10);
    EXPECT_EQ (fifo.read (out, 4), 8);   // the two bytes of a partial item stay
    EXPECT_EQ (fifo.getNumReady(), 2);
}

// Seven bytes written and then read move both indices to 7, so the 4-byte entry wraps over bytes
// 7, 8, 9 and 0 of 10 and must still read back in order.
TEST (RingBuffer, AnEntryStraddlingTheEndComesOutInOrder)
{
    RingBuffer fifo (10);
    juce::uint8 out[9] {};
    const juce::uint8 filler[7] {};

    fifo.write (filler, 7);
    fifo.read (out, 1);                  // both indices now at 7 of 10

    const juce::uint8 entry[4] { 0xA1, 0xB2, 0xC3, 0xD4 };
    ASSERT_TRUE (fifo.write (entry, 4));
    ASSERT_EQ (fifo.read (out, 4), 4);
    EXPECT_EQ (std::vector<juce::uint8> (out, out + 4), (std::vector<juce::uint8> { 0xA1, 0xB2, 0xC3, 0xD4 }));
}

TEST (RingBuffer, RefusesNonsenseSizes)
{
    RingBuffer fifo (16);
    const juce::uint8 bytes[4] { 1, 2, 3, 4 };
    juce::uint8 out[15] {};

    // A zero-byte write succeeds with nothing written, and a negative size fails. Reads with item
    // size 0 or below return 0 and leave the 4 bytes ready.
    EXPECT_TRUE (fifo.write (bytes, 0));
    EXPECT_FALSE (fifo.write (bytes, -1));
    ASSERT_TRUE (fifo.write (bytes, 4));
    EXPECT_EQ (fifo.read (out, 0), 0);
    EXPECT_EQ (fifo.read (out, -4), 0);
    EXPECT_EQ (fifo.getNumReady(), 4);
}

// The producer writes 20000 four-byte counters and retries while the buffer is full. The consumer
// reads whole four-byte items until it has them all or a 20-second deadline passes, then checks
// they came in sequence.
TEST (RingBuffer, AProducerAndAConsumerThreadPassEveryEntryInOrder)
{
    RingBuffer fifo (64);
    constexpr int numEntries = 20000;
    std::vector<juce::uint32> received;
    received.reserve (numEntries);

    std::thread producer ([&]
    {
        // i advances only when its four bytes went in, so no value is skipped.
        for (juce::uint32 i = 0; i < (juce::uint32) numEntries;)
            if (fifo.write (&i, 4))
                ++i;
            else
                std::this_thread::yield();
    });

    // 63 bytes is the most a buffer of size 64 holds, so any read fits.
    juce::uint8 out[63];
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while ((int) received.size() < numEntries && juce::Time::getMillisecondCounter() < deadline)
    {
        // Item size 4 makes n a multiple of 4, so the loop below never reads a partial value.
        const auto n = fifo.read (out, 4);

        for (int i = 0; i < n; i += 4)
        {
            juce::uint32 value;
            std::memcpy (&value, out + i, 4);
            received.push_back (value);
        }

        if (n == 0)
            std::this_thread::yield();
    }

    producer.join();
    ASSERT_EQ ((int) received.size(), numEntries);

    for (int i = 0; i < numEntries; ++i)
        ASSERT_EQ (received[(size_t) i], (juce::uint32) i);
}
} // namespace kelpo
