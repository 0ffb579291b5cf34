/*
 * write copies one delivery into the ring buffer under deliveryLock, piece by piece. endOfPiece
 * sizes each piece to the free space. A message that cannot fit is skipped up to nextMessageStart
 * and counted. Afterwards the reader is woken if anything went in, and a loss is reported with
 * running totals.
 */
#include "link/SynthInputWriter.h"

namespace kelpo
{
namespace
{
bool startsAMessage (juce::uint8 byte) noexcept
{
    // F7 ends a SysEx message rather than starting one, so a cut is never placed before it.
    return byte >= 0x80 && byte != 0xF7;
}
} // namespace

SynthInputWriter::SynthInputWriter (RingBuffer& fifoToFill, Reader& readerToUse)
    : fifo (fifoToFill), reader (readerToUse)
{
}

int SynthInputWriter::endOfPiece (const juce::uint8* bytes, int start, int numBytes, int capacity) noexcept
{
    if (numBytes - start <= capacity)
        return numBytes;

    // Index start + capacity is the first byte that does not fit. Cutting there takes exactly
    // capacity bytes: capacity 10 with a status byte at 10 gives bytes 0..9. The index exists
    // because more than capacity bytes remain.
    for (int i = start + capacity; i > start; --i)
        if (startsAMessage (bytes[i]))
            return i;

    // No status byte within reach: the message at start alone is too long, including when capacity
    // is 0.
    return start;
}

int SynthInputWriter::nextMessageStart (const juce::uint8* bytes, int start, int numBytes) noexcept
{
    for (int i = start + 1; i < numBytes; ++i)
        if (startsAMessage (bytes[i]))
            return i;

    return numBytes;
}

bool SynthInputWriter::write (const juce::uint8* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return true;

    const juce::ScopedLock sl (deliveryLock);
    int messagesLost = 0, bytesLost = 0;
    bool wroteAny = false;

    for (int start = 0; start < numBytes;)
    {
        // The room only grows meanwhile: the reader frees bytes and nobody else adds any.
        auto end = endOfPiece (bytes, start, numBytes, fifo.getFreeSpace());

        if (end == start)
        {
            end = nextMessageStart (bytes, start, numBytes);
            ++messagesLost;
            bytesLost += end - start;
        }
        else
        {
            fifo.write (bytes + start, end - start);
            wroteAny = true;
        }

        start = end;
    }

    if (wroteAny)
        reader.wakeReader();

    if (messagesLost == 0)
        return true;

    // Reported under the lock, so that the line never goes back to an older total.
    const auto messages = lostMessages += messagesLost;
    const auto totalBytes = lostBytes += bytesLost;
    reader.inputLost (messages, totalBytes);
    return false;
}
} // namespace kelpo
