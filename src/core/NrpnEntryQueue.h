#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace kelpo
{
/** A bounded FIFO of 4-byte items (NRPN entries, or any 32-bit value) that any number of
    threads may fill and one thread drains.

    Host parameter changes arrive on whichever thread the host uses (under VST3 both the
    audio thread and the message thread), so the single-producer RingBuffer cannot take
    them. JUCE offers no multi-producer queue; this is the classic bounded queue with a
    sequence number per cell: a producer claims a cell with one compare-and-swap and
    never waits for another thread, so the audio thread is never blocked. A full queue
    refuses the item.
*/
class NrpnEntryQueue
{
public:
    static constexpr int entrySize = 4;

    /** capacityInEntries is rounded up to a power of two. */
    explicit NrpnEntryQueue (int capacityInEntries);

    /** Any thread. Returns false, storing nothing, when the queue is full. */
    bool push (const juce::uint8* entry) noexcept;
    bool push (juce::uint32 value) noexcept;

    /** Consumer thread only. Takes the oldest item that is ready; false when none is. */
    bool pop (juce::uint32& value) noexcept;

    /** Consumer thread only. Copies the complete entries that are ready, in order, into
        dest (room for getCapacity() entries) and returns the number of bytes copied. */
    int read (juce::uint8* dest) noexcept;

    bool hasEntries() const noexcept;
    int getCapacity() const noexcept { return (int) (mask + 1); }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        std::atomic<juce::uint32> value { 0 };
    };

    const size_t mask;
    std::unique_ptr<Cell[]> cells;
    std::atomic<size_t> enqueuePosition { 0 };
    std::atomic<size_t> dequeuePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (NrpnEntryQueue)
};
} // namespace kelpo
