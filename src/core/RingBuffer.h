#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelpo
{
/** The single-producer, single-consumer byte FIFO between two threads.

    A write is all or nothing; a read takes every whole entry of the given size that is
    ready. It holds at most size - 1 bytes. Neither write nor read allocates, locks or
    waits, so the host's audio thread may be a producer. The index arithmetic and its
    memory ordering are JUCE's AbstractFifo.
*/
class RingBuffer
{
public:
    explicit RingBuffer (int size);

    /** Producer side. Returns false, writing nothing, when the bytes do not all fit or
        numBytes is negative. Writing 0 bytes succeeds and changes nothing. */
    bool write (const void* source, int numBytes) noexcept;

    /** Consumer side. Copies every whole item that is ready into dest, which must have
        room for size - 1 bytes, and returns the number of bytes copied. An item size of
        0 or less reads nothing. */
    int read (void* dest, int itemSize) noexcept;

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }
    int getCapacity() const noexcept { return size - 1; }
    int getSize() const noexcept { return size; }

private:
    const int size;
    juce::AbstractFifo fifo;
    std::unique_ptr<juce::uint8[]> data;

    JUCE_DECLARE_NON_COPYABLE (RingBuffer)
};
} // namespace kelpo
