#include "link/SynthInputWriter.h"

namespace kelpo
{
namespace
{
bool startsAMessage (juce::uint8 byte) noexcept
{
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

    for (int i = start + capacity; i > start; --i)
        if (startsAMessage (bytes[i]))
            return i;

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
    const auto capacity = fifo.getCapacity();
    int lost = 0;

    for (int start = 0; start < numBytes;)
    {
        auto end = endOfPiece (bytes, start, numBytes, capacity);

        if (end == start)
        {
            // A single message longer than the FIFO can never go in whole.
            end = nextMessageStart (bytes, start, numBytes);
            lost += end - start;
        }
        else if (! writePiece (bytes + start, end - start))
        {
            lost += numBytes - start;
            break;
        }

        start = end;
    }

    if (lost == 0)
        return true;

    // Reported under the lock, so that the line never goes back to an older total.
    const auto messages = ++lostMessages;
    const auto totalBytes = lostBytes += lost;
    reader.inputLost (messages, totalBytes);
    return false;
}

bool SynthInputWriter::writePiece (const juce::uint8* bytes, int numBytes)
{
    while (! fifo.write (bytes, numBytes))
    {
        if (! reader.isWorthWaitingForRoom())
        {
            waiting = false;
            return false;
        }

        reader.wakeReader();
        waiting = true;
        fifo.waitForRoom (numBytes, waitSliceMs);
    }

    waiting = false;
    reader.wakeReader();
    return true;
}
} // namespace kelpo
