/*
 * Pins down crc32OfWords and crcOfPatchBody against a bitwise CRC-32/MPEG-2 written out here:
 * initial value all ones, polynomial 0x04C11DB7, no reflection and no final inversion. The
 * byte-order test shows that the checksum reads its input as 4-byte little-endian words, each fed
 * in from its most significant byte, which is why the reference runs over each group of four
 * reversed. Further tests fix literal checksums, show that a length that is not a whole number of
 * words gives 0, and show that the patch body covers bytes 8 to 4095 of a record. The last test
 * shows that four threads computing at once all get the expected checksum.
 */
#include <gtest/gtest.h>

#include "core/Crc32.h"

#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
// Bit by bit, without a table: CRC-32/MPEG-2 as published, over bytes in the order given.
juce::uint32 referenceMpeg2 (const std::vector<juce::uint8>& bytes)
{
    juce::uint32 crc = 0xFFFFFFFFu;

    for (auto b : bytes)
    {
        // Each byte enters the top eight bits. Eight shifts then move one bit out each, and the
        // polynomial is XORed in whenever the bit shifted out is set.
        crc ^= (juce::uint32) b << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }

    return crc;
}

std::vector<juce::uint8> bytesOf (const char* text)
{
    return { text, text + std::strlen (text) };
}

std::vector<juce::uint8> reversedInGroupsOfFour (std::vector<juce::uint8> bytes)
{
    // A trailing group shorter than four bytes is left as it is; the 4088-byte data used here has
    // none.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        std::reverse (bytes.begin() + (long) i, bytes.begin() + (long) i + 4);

    return bytes;
}

juce::uint32 crcOf (const std::vector<juce::uint8>& bytes)
{
    return crc32OfWords (bytes.data(), (int) bytes.size());
}
} // namespace

TEST (Crc32, KnownValues)
{
    struct Case { const char* text; juce::uint32 expected; };

    // Empty input leaves the initial value unchanged; five and three bytes are not whole words and
    // give 0.
    const Case cases[] {
        { "abcd", 0xA62F1C36u },
        { "abcdefgh", 0x18C4859Cu },
        { "", 0xFFFFFFFFu },
        { "abcde", 0u },    // not whole words
        { "abc", 0u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (crcOf (bytesOf (c.text)), c.expected) << c.text;
}

TEST (Crc32, IsMpeg2OfEachWordMostSignificantByteFirst)
{
    // The published check value of CRC-32/MPEG-2 confirms the reference itself.
    ASSERT_EQ (referenceMpeg2 (bytesOf ("123456789")), 0x0376E6E7u);

    juce::Random random (42);
    // 4088 bytes, the length of a patch body after its 8-byte header.
    std::vector<juce::uint8> data (4088);

    for (auto& b : data)
        b = (juce::uint8) random.nextInt (256);

    EXPECT_EQ (crcOf (data), referenceMpeg2 (reversedInGroupsOfFour (data)));
}

TEST (Crc32, PatchBodyCoversBytesEightToTheEnd)
{
    std::vector<juce::uint8> record (4096, 0x11);
    const auto before = crcOfPatchBody (record.data());

    // Bytes 0 to 7 lie outside the body, so changing both ends of the header must leave the
    // checksum as it was.
    record[0] = record[7] = 0x99;  // the header is not covered
    EXPECT_EQ (crcOfPatchBody (record.data()), before);

    record[4095] = 0x12;
    EXPECT_NE (crcOfPatchBody (record.data()), before);
    EXPECT_EQ (crcOfPatchBody (record.data()), crc32OfWords (record.data() + 8, 4088));
}

TEST (Crc32, ThreadsComputingAtOnceAllGetTheRightChecksum)
{
    constexpr int numThreads = 4;
    std::vector<std::vector<juce::uint8>> records (numThreads, std::vector<juce::uint8> (4096));
    std::vector<juce::uint32> expected (numThreads);

    for (int t = 0; t < numThreads; ++t)
    {
        juce::Random random (t + 1);

        for (auto& b : records[(size_t) t])
            b = (juce::uint8) random.nextInt (256);

        // The expected checksums are computed up front on this thread, from byte 8 on, before any
        // worker starts.
        expected[(size_t) t] = referenceMpeg2 (reversedInGroupsOfFour ({ records[(size_t) t].begin() + 8, records[(size_t) t].end() }));
    }

    std::vector<int> wrong (numThreads, 0);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 2000; ++i)
                if (crcOfPatchBody (records[(size_t) t].data()) != expected[(size_t) t])
                    ++wrong[(size_t) t];
        });

    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ (wrong[(size_t) t], 0) << "thread " << t;
}
} // namespace kelpo
