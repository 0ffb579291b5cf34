#pragma once

#include <juce_core/juce_core.h>

#include "core/RingBuffer.h"

#include <atomic>

namespace kelpo
{
/** The one producer of the synthesizer's input FIFO, whatever threads the ports deliver on.

    A delivery never waits for the FIFO's reader. Some port systems hold one lock of their
    own around every delivery and take it to open or close any port; a delivery that waited
    for the MIDI thread would hold up whoever opens a port, and through the device lists the
    MIDI thread itself. So the FIFO is made large enough for the largest reply and more, and
    a delivery takes what fits at once.

    Deliveries from several threads take turns, each only for as long as it copies its
    bytes, so the FIFO keeps a single producer and its reader takes no lock. A delivery
    goes in whole when it fits, else message by message, each cut in front of the next
    status byte (not F7), so that the reader parses what went in as it would the whole.
    A message that does not fit into the room left is lost, counted and reported; the
    messages after it still go in when they fit.
*/
class SynthInputWriter
{
public:
    /** What the writer needs of the FIFO's reader. */
    class Reader
    {
    public:
        virtual ~Reader() = default;

        /** Asks the reader to drain the FIFO soon. */
        virtual void wakeReader() = 0;

        /** On the delivering thread, after a loss; the totals since the writer was made. */
        virtual void inputLost (juce::int64 lostMessages, juce::int64 lostBytes) = 0;
    };

    SynthInputWriter (RingBuffer& fifo, Reader& reader);

    /** Any delivery thread: puts the bytes of one delivery into the FIFO without waiting.
        True when every byte went in. */
    bool write (const juce::uint8* bytes, int numBytes);

    /** The MIDI messages lost, and their bytes. */
    juce::int64 getLostMessages() const noexcept { return lostMessages.load(); }
    juce::int64 getLostBytes() const noexcept { return lostBytes.load(); }

    /** The end of the next piece of a delivery, from start: all of it when it fits in
        capacity bytes, else as much as fits up to a status byte (not F7); start when the
        message at start alone is longer than capacity. */
    static int endOfPiece (const juce::uint8* bytes, int start, int numBytes, int capacity) noexcept;

    /** The position of the next status byte (not F7) after start, or numBytes. */
    static int nextMessageStart (const juce::uint8* bytes, int start, int numBytes) noexcept;

private:
    RingBuffer& fifo;
    Reader& reader;

    juce::CriticalSection deliveryLock;   // one delivery at a time; the reader never takes it
    std::atomic<juce::int64> lostMessages { 0 }, lostBytes { 0 };

    JUCE_DECLARE_NON_COPYABLE (SynthInputWriter)
};
} // namespace kelpo
