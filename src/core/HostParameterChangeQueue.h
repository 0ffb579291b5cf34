#pragma once

#include <juce_core/juce_core.h>

#include "core/NrpnEntryQueue.h"

#include <atomic>
#include <memory>

namespace kelpo
{
/** The host parameters' changes on their way to the MIDI thread, one slot per parameter.

    A host that restores automation sets every parameter at once, far more changes than a
    FIFO of entries holds. Here each parameter keeps only its latest NRPN entry, and its
    index waits in a queue at most once, so nothing is ever refused: the latest value of
    every changed parameter reaches the MIDI thread, and values the MIDI thread had no
    time to send are replaced by newer ones instead of pushing them out. Parameters come
    out in the order in which they first changed since they were last taken.

    Any number of threads post (the host may set parameters from several at once); one
    thread reads. Posting never waits and never allocates.
*/
class HostParameterChangeQueue
{
public:
    static constexpr int entrySize = NrpnEntryQueue::entrySize;

    explicit HostParameterChangeQueue (int numParameters);

    /** Any thread: the parameter's latest NRPN entry (4 bytes). True when the parameter
        was not already waiting, that is when the reader has to be woken; an index out
        of range is ignored. */
    bool post (int parameterIndex, const juce::uint8* entry) noexcept;

    /** Reader thread only: the latest entry of every waiting parameter, each once, into
        dest (room for getNumParameters() entries); returns the number of bytes written. */
    int read (juce::uint8* dest) noexcept;

    bool hasEntries() const noexcept { return waitingIndices.hasEntries(); }
    int getNumParameters() const noexcept { return numParameters; }

private:
    struct Slot
    {
        std::atomic<juce::uint32> latestEntry { 0 };
        std::atomic<bool> waiting { false };
    };

    const int numParameters;
    std::unique_ptr<Slot[]> slots;
    NrpnEntryQueue waitingIndices;   // never full: each index is in it at most once

    JUCE_DECLARE_NON_COPYABLE (HostParameterChangeQueue)
};
} // namespace kelpo
