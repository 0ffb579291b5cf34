/*
 * A fixed ring of cells, each pairing a value with a sequence number that says whose turn the cell
 * is. Sequence p means the cell is free for the producer at position p, p + 1 means it is filled
 * for the consumer at p, and the consumer's p + capacity frees it for the producer one lap later.
 * Producers race for positions with a compare-and-swap on enqueuePosition, while the single
 * consumer moves dequeuePosition on its own.
 */
#include "core/NrpnEntryQueue.h"

namespace kelpo
{
namespace
{
// n = 5 gives 8 and n = 8 gives 8; the constructor never passes less than 2, so the mask is at
// least 1.
size_t roundUpToPowerOfTwo (int n)
{
    size_t result = 1;

    while ((int) result < n)
        result <<= 1;

    return result;
}
} // namespace

NrpnEntryQueue::NrpnEntryQueue (int capacityInEntries)
    : mask (roundUpToPowerOfTwo (juce::jmax (2, capacityInEntries)) - 1),
      cells (new Cell[mask + 1])
{
    for (size_t i = 0; i <= mask; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
}

bool NrpnEntryQueue::push (const juce::uint8* entry) noexcept
{
    // Little-endian: bytes 01 02 03 04 pack to 0x04030201, and read() unpacks them in the same
    // order.
    return push ((juce::uint32) entry[0] | ((juce::uint32) entry[1] << 8)
                 | ((juce::uint32) entry[2] << 16) | ((juce::uint32) entry[3] << 24));
}

bool NrpnEntryQueue::push (juce::uint32 value) noexcept
{
    auto position = enqueuePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = cells[position & mask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (std::ptrdiff_t) sequence - (std::ptrdiff_t) position;

        // The cell is free for this position, so claim it; a failed exchange reloads position with
        // the counter's current value and the loop tries that cell.
        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.value.store (value, std::memory_order_relaxed);
                // The release store publishes the value stored just before it to the consumer's
                // acquire load.
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false; // the consumer has not yet taken the entry a whole lap ago
        }
        else
        {
            // Another producer has already taken this position, so start again from the counter's
            // newer value.
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

int NrpnEntryQueue::read (juce::uint8* dest) noexcept
{
    auto position = dequeuePosition.load (std::memory_order_relaxed);
    int bytesRead = 0;

    // At most one lap per call, so dest never receives more than getCapacity() entries, and the
    // position counter is stored only once at the end.
    for (size_t taken = 0; taken <= mask; ++taken)
    {
        auto& cell = cells[position & mask];

        // A cell not yet published ends this read; its entry comes with the next one.
        if (cell.sequence.load (std::memory_order_acquire) != position + 1)
            break;

        const auto value = cell.value.load (std::memory_order_relaxed);

        for (int i = 0; i < entrySize; ++i)
            dest[bytesRead + i] = (juce::uint8) (value >> (8 * i));

        bytesRead += entrySize;
        cell.sequence.store (position + mask + 1, std::memory_order_release);
        ++position;
    }

    dequeuePosition.store (position, std::memory_order_relaxed);
    return bytesRead;
}

bool NrpnEntryQueue::pop (juce::uint32& value) noexcept
{
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    auto& cell = cells[position & mask];

    if (cell.sequence.load (std::memory_order_acquire) != position + 1)
        return false;

    value = cell.value.load (std::memory_order_relaxed);
    cell.sequence.store (position + mask + 1, std::memory_order_release);
    dequeuePosition.store (position + 1, std::memory_order_relaxed);
    return true;
}

bool NrpnEntryQueue::hasEntries() const noexcept
{
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    return cells[position & mask].sequence.load (std::memory_order_acquire) == position + 1;
}
} // namespace kelpo
