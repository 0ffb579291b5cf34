#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kelpo
{
/** The single job slot between the program's threads and the MIDI thread.

    One job at a time: while an editor is open a pending job refuses the next one, without
    one a new job replaces it. Every writer and the taker hold the slot's lock, so a test
    of the slot and the post that follows it are one step. The job being dispatched has
    been moved out, so nothing a poster does can touch it.
*/
class JobSlot
{
public:
    struct Job
    {
        int code = 0;
        juce::MemoryBlock data;
    };

    /** Takes the job (its data is moved in) unless refuseWhilePending and a job is
        pending; false when refused. */
    bool post (int code, juce::MemoryBlock& data, bool refuseWhilePending);

    /** Takes the job only into an empty slot, so that it never replaces another. */
    bool postIntoEmptySlot (int code, juce::MemoryBlock& data);

    /** MIDI thread: moves the pending job out. Without an open output only a job that
        changes the plug-in itself is taken; one that only sends waits for an output. */
    bool take (Job& job, bool outputIsOpen);

    bool isPending() const noexcept { return pending.load(); }

    /** The jobs that change the plug-in itself (the module reset, the preset selection and
        the renaming): they run at once, with or without an output. */
    static bool changesThePluginItself (int jobCode) noexcept;

private:
    void fill (int code, juce::MemoryBlock& data);

    juce::CriticalSection lock;
    std::atomic<bool> pending { false };
    Job job;
};
} // namespace kelpo
