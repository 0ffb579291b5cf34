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

    Each change carries the preset it was made on, so that it lands there even when the
    host moves to another program before the reader takes it.

    Any number of threads post (the host may set parameters from several at once); one
    thread reads. Posting never waits and never allocates. A saved state looks at what
    still waits, and a restored one throws it away; both hold the lock that the reader
    holds while it takes and applies the changes.
*/
class HostParameterChangeQueue
{
public:
    static constexpr int entrySize = NrpnEntryQueue::entrySize;

    explicit HostParameterChangeQueue (int numParameters);

    /** Any thread: the parameter's latest NRPN entry (4 bytes). True when the parameter
        was not already waiting, that is when the reader has to be woken; an index out
        of range is ignored. */
    bool post (int parameterIndex, const juce::uint8* entry, int preset = noPreset) noexcept;

    /** Reader thread only: the latest entry of every waiting parameter, each once, into
        dest (room for getNumParameters() entries), and when given, the preset of each
        into presets; returns the number of bytes written. */
    int read (juce::uint8* dest, int* presets = nullptr) noexcept;

    /** Calls fn (const juce::uint8* entry, int preset) for every change still waiting. */
    template <typename Fn>
    void forEachWaiting (Fn&& fn) const
    {
        for (int i = 0; i < numParameters; ++i)
        {
            const auto& slot = slots[(size_t) i];

            if (! slot.waiting.load (std::memory_order_acquire))
                continue;

            const auto latest = slot.latest.load (std::memory_order_acquire);
            juce::uint8 entry[entrySize];

            if (unpack (latest, entry) != discarded)
                fn (static_cast<const juce::uint8*> (entry), unpackPreset (latest));
        }
    }

    /** Every change still waiting is dropped: the reader skips it. */
    void discardWaiting() noexcept;

    static constexpr int noPreset = -1;

    bool hasEntries() const noexcept { return waitingIndices.hasEntries(); }
    int getNumParameters() const noexcept { return numParameters; }

private:
    struct Slot
    {
        std::atomic<juce::uint64> latest { 0 };
        std::atomic<bool> waiting { false };
    };

    // The entry's four bytes, then the preset + 1 (0 for none); all ones once discarded.
    static constexpr juce::uint64 discarded = ~(juce::uint64) 0;
    static juce::uint64 pack (const juce::uint8* entry, int preset) noexcept;
    static juce::uint64 unpack (juce::uint64 latest, juce::uint8* entry) noexcept;
    static int unpackPreset (juce::uint64 latest) noexcept;

    const int numParameters;
    std::unique_ptr<Slot[]> slots;
    NrpnEntryQueue waitingIndices;   // never full: each index is in it at most once

    JUCE_DECLARE_NON_COPYABLE (HostParameterChangeQueue)
};
} // namespace kelpo
