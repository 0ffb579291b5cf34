#pragma once

#include <juce_core/juce_core.h>

#include "core/RingBuffer.h"

#include <atomic>

namespace kelpo
{
/** The one producer of the synthesizer's input FIFO, whatever threads the ports deliver on.

    The ports deliver on the system's MIDI threads, which are not real-time, and a reply may
    come faster than the MIDI thread drains the FIFO. So a message that does not fit waits
    for room instead of being lost: the delivery holds back the port, as a slow reader of a
    cable would. Deliveries from several threads take turns, each message whole, so the
    FIFO keeps a single producer and its reader takes no lock.

    A wait ends only when the bytes fit or the reader says it is no use: the reader has
    stopped, or a port is closing (which waits for the delivery under way). What is given
    up, and a single message larger than the FIFO, is counted as lost and reported.

    A delivery larger than the FIFO that holds several messages goes in pieces, each cut in
    front of a status byte, so that the reader parses the pieces as it would the whole.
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

        /** False when waiting for room is of no use: the reader has stopped, or the
            delivery has to end because its port is closing. */
        virtual bool isWorthWaitingForRoom() const = 0;

        /** On the delivering thread, after a loss; the totals since the writer was made. */
        virtual void inputLost (juce::int64 lostMessages, juce::int64 lostBytes) = 0;
    };

    /** A waiting delivery looks again at whether to go on waiting this often, should a
        wake-up be missed. */
    static constexpr int waitSliceMs = 100;

    SynthInputWriter (RingBuffer& fifo, Reader& reader);

    /** Any delivery thread: puts the bytes of one delivered message into the FIFO,
        waiting for room as needed. True when every byte went in. */
    bool write (const juce::uint8* bytes, int numBytes);

    /** Any thread: makes a waiting delivery look again whether to go on waiting. */
    void wakeWaitingWriter() noexcept { fifo.wakeProducer(); }

    juce::int64 getLostMessages() const noexcept { return lostMessages.load(); }
    juce::int64 getLostBytes() const noexcept { return lostBytes.load(); }

    /** True while a delivery waits for room. */
    bool isWaitingForRoom() const noexcept { return waiting.load(); }

    /** The end of the next piece of a delivery, from start: all of it when it fits in
        capacity bytes, else as much as fits up to a status byte (not F7); start when the
        message at start alone is longer than capacity. */
    static int endOfPiece (const juce::uint8* bytes, int start, int numBytes, int capacity) noexcept;

    /** The position of the next status byte (not F7) after start, or numBytes. */
    static int nextMessageStart (const juce::uint8* bytes, int start, int numBytes) noexcept;

private:
    bool writePiece (const juce::uint8* bytes, int numBytes);

    RingBuffer& fifo;
    Reader& reader;

    juce::CriticalSection deliveryLock;   // one delivery at a time; the reader never takes it
    std::atomic<bool> waiting { false };
    std::atomic<juce::int64> lostMessages { 0 }, lostBytes { 0 };

    JUCE_DECLARE_NON_COPYABLE (SynthInputWriter)
};
} // namespace kelpo
