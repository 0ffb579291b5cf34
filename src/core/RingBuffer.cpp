/*
 * Moves bytes one way between two threads. The producer copies into a fixed buffer through write
 * and the consumer copies out through read. JUCE's AbstractFifo gives each side the one or two
 * regions it may touch, split where the buffer wraps.
 */
#include "core/RingBuffer.h"

namespace kelpo
{
RingBuffer::RingBuffer (int sizeToUse)
    : size (juce::jmax (1, sizeToUse)),
      fifo (size),
      data (new juce::uint8[(size_t) size] {})
{
}

bool RingBuffer::write (const void* source, int numBytes) noexcept
{
    // The free space is checked before the fifo is asked for room, so a write that does not fit
    // leaves nothing behind.
    if (numBytes < 0 || numBytes > fifo.getFreeSpace())
        return false;

    if (numBytes == 0)
        return true;

    const auto* bytes = static_cast<const juce::uint8*> (source);
    const auto scope = fifo.write (numBytes);

    if (scope.blockSize1 > 0)
        std::memcpy (data.get() + scope.startIndex1, bytes, (size_t) scope.blockSize1);

    if (scope.blockSize2 > 0)
        std::memcpy (data.get() + scope.startIndex2, bytes + scope.blockSize1, (size_t) scope.blockSize2);

    return true;
}

int RingBuffer::read (void* dest, int itemSize) noexcept
{
    if (itemSize <= 0)
        return 0;

    const auto ready = fifo.getNumReady();
    // Rounds down to whole items: with 10 bytes ready and items of 3, it takes 9 and leaves 1 for
    // a later read.
    const auto take = ready - (ready % itemSize);

    if (take == 0)
        return 0;

    auto* bytes = static_cast<juce::uint8*> (dest);

    {
        const auto scope = fifo.read (take);   // frees the bytes when it goes

        if (scope.blockSize1 > 0)
            std::memcpy (bytes, data.get() + scope.startIndex1, (size_t) scope.blockSize1);

        if (scope.blockSize2 > 0)
            std::memcpy (bytes + scope.blockSize1, data.get() + scope.startIndex2, (size_t) scope.blockSize2);
    }

    return take;
}
} // namespace kelpo
