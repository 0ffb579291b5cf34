/*
 * Guards a single pending job with a lock: post swaps the caller's block into the slot, and take
 * swaps it out and resets the slot, so each job's data sits in one place only.
 */
#include "link/JobSlot.h"

#include "link/MidiJob.h"

namespace kelpo
{
bool JobSlot::changesThePluginItself (int jobCode) noexcept
{
    return jobCode == resetModule || jobCode == selectPreset || jobCode == renamePreset;
}

void JobSlot::fill (int code, juce::MemoryBlock& data)
{
    job.code = code;
    // swapWith hands the caller whatever block the slot held before, which is empty after a take,
    // and copies nothing.
    job.data.swapWith (data);
    pending = true;
}

bool JobSlot::post (int code, juce::MemoryBlock& data, bool refuseWhilePending)
{
    const juce::ScopedLock sl (lock);

    if (refuseWhilePending && pending.load())
        return false;

    fill (code, data);
    return true;
}

bool JobSlot::postIntoEmptySlot (int code, juce::MemoryBlock& data)
{
    return post (code, data, true);
}

bool JobSlot::take (Job& taken, bool outputIsOpen)
{
    const juce::ScopedLock sl (lock);

    // A job that only sends stays pending while no output is open: take returns false and leaves
    // it in place.
    if (! pending.load() || ! (outputIsOpen || changesThePluginItself (job.code)))
        return false;

    taken.code = job.code;
    taken.data.swapWith (job.data);
    job.code = 0;
    job.data.reset();
    pending = false;
    return true;
}
} // namespace kelpo
