// Fuzz target: bytes from the synthesizer's input, as the MIDI thread takes them from its
// FIFO: parsed into messages, collected into SysEx replies by the transceiver, and each
// completed reply unpacked and decoded.
//
// Link entry points used: MIDITransceiver::handleMidiMessage (source synth), its public
// replyReady / replyCommand / getCompletedReply, and ReplyDecoder::unpack, expectedLength
// and decodeScreenshot. The decoding steps follow MIDIProcessor::decodeReply, which is
// private to the MIDI thread.

#include "core/Crc32.h"
#include "core/Records.h"
#include "link/MIDITransceiver.h"
#include "link/ReplyDecoder.h"
#include "link/SysExCommand.h"
#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>


extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
using kelpo::fuzz::fail;

/** The transceiver alone: no MIDI thread, no timer, no ports opened. */
class ReceivingLink : public kelpo::MIDITransceiver
{
public:
    void applyNRPNToPatch (const juce::uint8*) override {}

private:
    void run() override {}   // the thread is never started
};

void decodeCompletedReply (ReceivingLink& link)
{
    auto& completed = link.getCompletedReply();
    const auto n = completed.size();
    const int command = link.replyCommand;

    if (n < 16)
    {
        link.completedReplyTaken();
        return;
    }

    juce::Array<juce::uint8> reply;
    reply.swapWith (completed);
    link.completedReplyTaken();

    const auto length = kelpo::ReplyDecoder::unpack (reply.getRawDataPointer(), n);

    if (length < 0 || length > n)
        fail ("unpack gave a length outside the reply");

    reply.resize (length);
    const auto expected = kelpo::ReplyDecoder::expectedLength (command);

    if (expected < 0 || (command != kelpo::screenshotCompressed && length != expected))
        return;

    const auto* bytes = reply.getRawDataPointer();
    const auto checksumIsRight = length >= 4 && length % 4 == 0
                              && kelpo::Records::readLittleEndian32 (bytes + length - 4) == kelpo::crc32OfWords (bytes, length - 4);

    // The picture decoder runs whatever the checksum: it must hold for any bytes, and a
    // fuzzer seldom forges a checksum.
    if (command == kelpo::screenshotCompressed && length >= 4)
    {
        juce::uint8 bitmap[kelpo::ReplyDecoder::screenshotSize];
        const auto decoded = kelpo::ReplyDecoder::decodeScreenshot (bytes, length - 4, bitmap);

        if (decoded < 0 || decoded > kelpo::ReplyDecoder::screenshotSize)
            fail ("the picture decoder wrote outside the bitmap");
    }

    if (checksumIsRight && command == kelpo::patchData)
        (void) kelpo::Records::isValid (bytes, kelpo::Records::patch);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The transceiver's device lists are components. Never shut down, so JUCE's singletons
    // stay reachable and LeakSanitizer takes none of them for a leak.
    kelpo::fuzz::keepJuceInitialised();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > (size_t) 0x7FFFFFFF)
        return 0;

    ReceivingLink link;
    const auto numBytes = (int) size;

    for (int position = 0; position < numBytes;)
    {
        int used = 0;
        const juce::MidiMessage message (data + position, numBytes - position, used, 0, 0.0, false);

        // The MIDI thread drops what follows a stray data byte; stepping over it lets the
        // fuzzer reach the messages behind it too.
        if (used <= 0)
        {
            ++position;
            continue;
        }

        if (used > numBytes - position)
            fail ("a message claimed more bytes than it had");

        link.handleMidiMessage (message, kelpo::synth);
        position += used;

        while (link.replyReady)
            decodeCompletedReply (link);
    }

    kelpo::fuzz::dispatchPendingMessages();

    return 0;
}
