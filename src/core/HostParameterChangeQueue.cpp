#include "core/HostParameterChangeQueue.h"

namespace kelpo
{
HostParameterChangeQueue::HostParameterChangeQueue (int parameterCount)
    : numParameters (juce::jmax (1, parameterCount)),
      slots (new Slot[(size_t) numParameters]),
      waitingIndices (numParameters)
{
}

juce::uint64 HostParameterChangeQueue::pack (const juce::uint8* entry, int preset) noexcept
{
    const auto presetField = (juce::uint64) (juce::jlimit (noPreset, 254, preset) + 1);
    return (juce::uint64) entry[0] | ((juce::uint64) entry[1] << 8) | ((juce::uint64) entry[2] << 16)
         | ((juce::uint64) entry[3] << 24) | (presetField << 32);
}

juce::uint64 HostParameterChangeQueue::unpack (juce::uint64 latest, juce::uint8* entry) noexcept
{
    for (int i = 0; i < entrySize; ++i)
        entry[i] = (juce::uint8) (latest >> (8 * i));

    return latest;
}

int HostParameterChangeQueue::unpackPreset (juce::uint64 latest) noexcept
{
    return (int) ((latest >> 32) & 0xFF) - 1;
}

bool HostParameterChangeQueue::post (int parameterIndex, const juce::uint8* entry, int preset) noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return false;

    auto& slot = slots[(size_t) parameterIndex];
    slot.latest.store (pack (entry, preset), std::memory_order_release);

    // Already waiting: the reader has not taken the flag down yet, so it reads the value
    // just stored (the exchanges on the flag order the two).
    if (slot.waiting.exchange (true, std::memory_order_acq_rel))
        return false;

    waitingIndices.push ((juce::uint32) parameterIndex);
    return true;
}

void HostParameterChangeQueue::discardWaiting() noexcept
{
    // A parameter that waits keeps its place in the queue; the reader finds it discarded.
    for (int i = 0; i < numParameters; ++i)
        if (slots[(size_t) i].waiting.load (std::memory_order_acquire))
            slots[(size_t) i].latest.store (discarded, std::memory_order_release);
}

int HostParameterChangeQueue::read (juce::uint8* dest, int* presets) noexcept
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
        const auto latest = slot.latest.load (std::memory_order_acquire);

        if (latest == discarded)
            continue;

        if (presets != nullptr)
            presets[bytesWritten / entrySize] = unpackPreset (latest);

        unpack (latest, dest + bytesWritten);
        bytesWritten += entrySize;
    }

    return bytesWritten;
}
} // namespace kelpo
