#include "core/HostParameterChangeQueue.h"

namespace kelpo
{
HostParameterChangeQueue::HostParameterChangeQueue (int parameterCount)
    : numParameters (juce::jmax (1, parameterCount)),
      slots (new Slot[(size_t) numParameters]),
      waitingIndices (numParameters)
{
}

bool HostParameterChangeQueue::post (int parameterIndex, const juce::uint8* entry) noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return false;

    auto& slot = slots[(size_t) parameterIndex];
    slot.latestEntry.store ((juce::uint32) entry[0] | ((juce::uint32) entry[1] << 8)
                                | ((juce::uint32) entry[2] << 16) | ((juce::uint32) entry[3] << 24),
                            std::memory_order_release);

    // Already waiting: the reader has not taken the flag down yet, so it reads the value
    // just stored (the exchanges on the flag order the two).
    if (slot.waiting.exchange (true, std::memory_order_acq_rel))
        return false;

    waitingIndices.push ((juce::uint32) parameterIndex);
    return true;
}

int HostParameterChangeQueue::read (juce::uint8* dest) noexcept
{
    int bytesWritten = 0;
    juce::uint32 index = 0;

    // At most one lap: a parameter that changes again meanwhile waits for the next read.
    for (int taken = 0; taken < numParameters && waitingIndices.pop (index); ++taken)
    {
        if (index >= (juce::uint32) numParameters)
            continue;

        auto& slot = slots[index];

        // The flag goes down before the value is read: a change after this queues the
        // parameter again, a change before it is the value read now.
        slot.waiting.exchange (false, std::memory_order_acq_rel);
        const auto entry = slot.latestEntry.load (std::memory_order_acquire);

        for (int i = 0; i < entrySize; ++i)
            dest[bytesWritten + i] = (juce::uint8) (entry >> (8 * i));

        bytesWritten += entrySize;
    }

    return bytesWritten;
}
} // namespace kelpo
