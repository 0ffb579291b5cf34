/*
 * Sends MIDI to every open synthesizer output, routes incoming DAW, synthesizer and editor
 * messages, and collects the synthesizer's SysEx replies. Every send goes through sendThrough,
 * which holds sendLock, refuses a new transfer during the busy window, computes the pacing due
 * time and hands each output to a delivery lambda: immediate sends, paced SysEx scheduling and
 * NRPN quadruples differ only in that lambda. sendNRPN skips NRPN bytes the synthesizer already
 * holds, using a cache that outputOpened, a DAW NRPN, a failed send or age resets. Incoming SysEx
 * accumulates in currentReceiveBuffer until a packet marked last completes a reply, which joins a
 * bounded queue read from its front.
 */
#include "link/MIDITransceiver.h"

#include "link/SysExCodec.h"

namespace kelpo
{
namespace
{
// The send kinds that light the SysEx-out activity flag at the end of sendThrough; every other
// kind lights the MIDI-out flag.
bool raisesSysExLamp (int sendKind) noexcept
{
    return sendKind == sysExData || sendKind == firmwarePacket || sendKind == sysExRequest || sendKind == dawSysEx;
}

// The four NRPN controllers: 99 and 98 select the parameter (MSB, LSB), 6 and 38 carry the data
// entry value (MSB, LSB).
bool isNrpnController (int controller) noexcept
{
    return controller == 6 || controller == 38 || controller == 98 || controller == 99;
}

/** The status text of one NRPN send: a space and the upper-case hexadecimal value of each
    controller sent, then where it came from; in a fixed array, so it needs no allocation. */
struct NrpnStatusText
{
    // One byte beyond maximumLength stays zero, so the text is terminated even when full, although
    // the length is passed along as well.
    char characters[StatusLines::maximumLength + 1] {};
    size_t length = 0;

    // Digits are gathered least significant first and copied back reversed: 0x1F gives "F1" in
    // reversed and " 1F" in the text. The do-while writes "0" for zero, and at most eight digits
    // are kept.
    void appendHex (int value) noexcept
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        char reversed[8];
        int n = 0;

        do
        {
            reversed[n++] = digits[value & 0xF];
            value >>= 4;
        }
        while (value > 0 && n < (int) sizeof (reversed));

        append (" ");

        // Digits that no longer fit are dropped silently, so a long status text is cut off rather
        // than overflowing.
        while (n > 0 && length < (size_t) StatusLines::maximumLength)
            characters[length++] = reversed[--n];
    }

    void append (const char* suffix) noexcept
    {
        while (*suffix != 0 && length < (size_t) StatusLines::maximumLength)
            characters[length++] = *suffix++;
    }
};

// Readable text for the status lines: controllers by JUCE's controller name, or by number when it
// has none; anything unrecognised falls back to its byte count and each byte in decimal.
juce::String describe (const juce::MidiMessage& message)
{
    if (message.isController())
    {
        const auto number = message.getControllerNumber();
        const auto* name = juce::MidiMessage::getControllerName (number);
        return (name != nullptr ? juce::String (name) : "controller: " + juce::String (number))
               + " " + juce::String (message.getControllerValue());
    }

    if (message.isNoteOnOrOff())
        return juce::String (message.isNoteOn() ? "Note on: " : "Note off: ")
               + juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, true, 1)
               + " vel = " + juce::String (message.getVelocity());

    const auto* bytes = message.getRawData();

    if (message.isAftertouch())
        return "Aftertouch " + juce::String (message.getNoteNumber()) + " " + juce::String (message.getAfterTouchValue());

    if (message.isPitchWheel())
        return "Pitch Wheel " + juce::String (bytes[1]) + " " + juce::String (bytes[2]);

    juce::String text (message.getRawDataSize());
    text << " bytes ";

    for (int i = 0; i < message.getRawDataSize(); ++i)
        text << juce::String (bytes[i]) << " ";

    return text;
}
} // namespace

MIDITransceiver::MIDITransceiver() = default;
MIDITransceiver::~MIDITransceiver() = default;

//==============================================================================
bool MIDITransceiver::sendToSynth (const juce::MidiBuffer& messages, bool sendNow, juce::uint32 byteOffset,
                                   int sendKind, const juce::String& statusMessage)
{
    // True only when the send was refused as busy; no output or a refusing output returns false,
    // so callers such as sendSysExData stop only on busy.
    const auto* text = statusMessage.toRawUTF8();
    return send (messages, sendNow, byteOffset, sendKind, text, std::strlen (text)) == SendResult::busy;
}

// True while any output's paced sender still holds messages; the lock keeps the output list from
// changing during the scan.
bool MIDITransceiver::isPacedTransferQueued() const
{
    auto& outputs = const_cast<MIDITransceiver*> (this)->getEntries (false);
    const juce::ScopedLock lock (outputs.getLock());

    for (auto* entry : outputs)
        if (entry->sender != nullptr && entry->sender->hasPendingMessages())
            return true;

    return false;
}

template <typename Deliver>
MIDITransceiver::SendResult MIDITransceiver::sendThrough (bool sendNow, juce::uint32 byteOffset, int sendKind,
                                                          const char* statusMessage, size_t statusLength,
                                                          Deliver&& deliver)
{
    // The send kinds form a contiguous range from editorNrpn to dawSysEx; anything outside it is
    // rejected before the lock is taken.
    if (sendKind < editorNrpn || sendKind > dawSysEx)
        return SendResult::invalid;

    // The whole send runs under sendLock, so the busy window and pacing state stay consistent when
    // several threads send.
    const juce::ScopedLock sending (sendLock);
    const auto now = clock.getMillisecondCounter();

    // A new paced transfer also waits while an earlier one still has packets queued: two
    // transfers on the wire at once would interleave their packets.
    if (byteOffset == 0 && ((now - busyStart) < busyLength || (! sendNow && isPacedTransferQueued())))
    {
        statusLines.write (synthOutput, "Already busy sending!");
        return SendResult::busy;
    }

    // Clamped to at least 1 byte per second so the division below cannot be by zero.
    const auto rate = juce::jmax (1, sendRate.load());
    // Only the delta is computed in floating point: the counter itself keeps every bit.
    const auto firstDue = now + pacingLeadMs + (juce::uint32) ((double) byteOffset * 1000.0 / (double) rate);

    busyStart = now;
    // Immediate sends open no busy window; a paced send stays busy until its first message is due,
    // at most busyWindowCapMs.
    busyLength = sendNow ? 0 : juce::jmin (busyWindowCapMs, firstDue - now);

    bool usedAnOutput = false;
    bool refusedNow = false;
    auto& outputs = getEntries (false);

    {
        const juce::ScopedLock lock (outputs.getLock());

        for (auto* entry : outputs)
        {
            // Entries without an open output device are listed but skipped; if none is open the
            // send reports noOutput.
            if (entry->outDevice == nullptr)
                continue;

            usedAnOutput = true;
            if (! deliver (*entry, firstDue, (double) rate))
                refusedNow = true;
        }
    }

    if (! usedAnOutput)
    {
        midiOutActive = false;
        statusLines.write (synthOutput, "No Kelpo device available.");
        return SendResult::noOutput;
    }

    if (refusedNow)
    {
        statusLines.write (synthOutput, "Output refused the message!");
        return SendResult::refused;
    }

    (raisesSysExLamp (sendKind) ? sysExOutActive : midiOutActive) = true;
    statusLines.write (synthOutput, statusMessage, statusLength);
    return SendResult::sent;
}

// Immediate sends push each event now and report refusal per output; otherwise the whole buffer
// goes to the entry's paced sender with the shared first due time and rate.
MIDITransceiver::SendResult MIDITransceiver::send (const juce::MidiBuffer& messages, bool sendNow, juce::uint32 byteOffset,
                                                   int sendKind, const char* statusMessage, size_t statusLength)
{
    return sendThrough (sendNow, byteOffset, sendKind, statusMessage, statusLength,
                        [&] (MidiDeviceListEntry& entry, juce::uint32 firstDue, double rate)
                        {
                            bool accepted = true;

                            if (sendNow)
                            {
                                for (const auto event : messages)
                                    if (! entry.outDevice->sendNow (event.data, event.numBytes))
                                        accepted = false;
                            }
                            else if (entry.sender != nullptr)
                            {
                                // Every message keeps its own due time, even beyond the busy window's cap.
                                entry.sender->schedule (messages, firstDue, rate);
                            }

                            return accepted;
                        });
}

// Refusal counts are cumulative per sender, so only the growth since the last report is shown: 5
// reported and 8 now gives 3.
void MIDITransceiver::reportPacedRefusals()
{
    int newlyRefused = 0;
    auto& outputs = getEntries (false);

    {
        const juce::ScopedLock lock (outputs.getLock());

        for (auto* entry : outputs)
        {
            if (entry->sender == nullptr)
                continue;

            const auto refused = entry->sender->getNumRefusedMessages();
            newlyRefused += refused - entry->pacedRefusalsReported;
            entry->pacedRefusalsReported = refused;
        }
    }

    if (newlyRefused > 0)
        statusLines.write (synthOutput, "Output refused " + juce::String (newlyRefused) + " queued messages!");
}

// For callers that do not need to know whether the transfer was refused as busy.
juce::uint32 MIDITransceiver::sendSysExData (const juce::uint8* data, juce::uint32 length, juce::uint32 startOffset)
{
    bool refused = false;
    return sendSysExData (data, length, startOffset, refused);
}

// Splits the block into messages at each F7 and paces each at the running byte offset. Two
// messages of 10 and 20 bytes from offset 0 go at 0 and 10 and return 30; a busy refusal returns
// the offset reached so far with refused set. Over maximumSysExBlock, or unbufferable, it returns
// 0.
juce::uint32 MIDITransceiver::sendSysExData (const juce::uint8* data, juce::uint32 length, juce::uint32 startOffset,
                                             bool& refused)
{
    refused = false;

    if (length > (juce::uint32) maximumSysExBlock)
        return 0;

    auto offset = startOffset;
    juce::uint32 position = 0;

    while (position < length)
    {
        auto end = position;

        while (end < length && data[end] != 0xF7)
            ++end;

        // A trailing message without F7 runs to the end of the data.
        const auto messageLength = juce::jmin (end + 1, length) - position;
        juce::MidiBuffer buffer;

        if (! buffer.addEvent (data + position, (int) messageLength, (int) offset))
        {
            // A MIDI buffer cannot carry a message of 64 KiB or more.
            statusLines.write (synthOutput, "SysEx message too long to send!");
            return 0;
        }

        if (sendToSynth (buffer, false, offset, sysExData, "Sending SysEx data..."))
        {
            refused = true;
            break;
        }

        offset += messageLength;
        position += messageLength;
    }

    return offset;
}

bool MIDITransceiver::sendRequest (const juce::String& name, int command, int value)
{
    // Commands 0x0A, 0x10 and 0x11 leave the reply wait untouched; every other command starts a
    // new wait timed from now.
    if (command != 0x0A && command != 0x10 && command != 0x11)
    {
        // A reply to an earlier request that stopped half way is given up: the bytes that
        // follow belong to the reply asked for now.
        partialReplyOutdated = true;
        awaitingReplySince = clock.getMillisecondCounter();
        awaitingReply = true;
    }

    juce::uint8 request[SysExCodec::requestSize];
    SysExCodec::makeRequest (request, deviceByte, channelByte, command, value);

    juce::MidiBuffer buffer;
    buffer.addEvent (request, SysExCodec::requestSize, 1);
    // Requests are sent immediately, not paced.
    return sendToSynth (buffer, true, 0, sysExRequest, "SysEx: " + name);
}

// 255 is outside the 0..127 range of MIDI data bytes, so after a reset no cached byte matches and
// the next send carries all four controllers.
void MIDITransceiver::resetNrpnCache (juce::uint32 now) noexcept
{
    std::fill (std::begin (sentNrpnCache), std::end (sentNrpnCache), (juce::uint8) 255);
    nrpnCacheResetTime = now;
}

// The entry is four bytes in controller order 99, 98, 6, 38. Example: two sends to one parameter
// with different value MSB send all four controllers first, then only 6 and 38.
bool MIDITransceiver::sendNRPN (const juce::uint8* nrpn, int sendKind)
{
    if (nrpnCacheResetRequested.exchange (false))
        resetNrpnCache (clock.getApproximateMillisecondCounter());

    // Everything is built in fixed arrays: a drain of many entries allocates nothing.
    const juce::uint8 controllers[4] { 99, 98, 6, 38 };
    // channelByte counts from 1, giving status bytes 0xB0 to 0xBF for channels 1 to 16.
    const auto status = (juce::uint8) (0xB0 + (channelByte - 1));
    juce::uint8 messages[4][3];
    int numMessages = 0;
    NrpnStatusText text;

    for (int i = 0; i < 4; ++i)
    {
        // The value LSB always goes; the others only when the synthesizer lacks them.
        if (i < 3)
        {
            if (nrpn[i] == sentNrpnCache[i])
                continue;

            sentNrpnCache[i] = nrpn[i];
        }

        // The cache keeps the unmasked byte while the wire gets seven bits; the status text shows
        // the first three unmasked and the value LSB masked.
        const auto value = (juce::uint8) (nrpn[i] & 0x7F);
        messages[numMessages][0] = status;
        messages[numMessages][1] = controllers[i];
        messages[numMessages][2] = value;
        ++numMessages;
        text.appendHex (i < 3 ? nrpn[i] : value);
    }

    const auto fromDaw = sendKind == dawNrpn;
    text.append (fromDaw ? " from DAW" : " from KelpoEdit");

    const auto result = sendThrough (true, 0, fromDaw ? dawNrpn : editorNrpn, text.characters, text.length,
                                     [&] (MidiDeviceListEntry& entry, juce::uint32, double)
                                     {
                                         bool accepted = true;

                                         for (int m = 0; m < numMessages; ++m)
                                             if (! entry.outDevice->sendNow (messages[m], 3))
                                                 accepted = false;

                                         return accepted;
                                     });

    const auto now = clock.getApproximateMillisecondCounter();

    // Values that never reached the synthesizer must not be taken for what it holds.
    if (result != SendResult::sent || (juce::int32) (now - nrpnCacheResetTime) > nrpnCacheMs)
        resetNrpnCache (now);

    return result == SendResult::sent;
}

void MIDITransceiver::inputClosed()
{
    // A reply never spans two connections: what came before the close is stale.
    partialReplyOutdated = true;
}

// clearQuick empties the buffer without releasing its storage.
void MIDITransceiver::discardPartialReply() noexcept
{
    lastF0Index = -1;
    currentReceiveBuffer->clearQuick();
    receiveCount = 0;
}

void MIDITransceiver::outputOpened()
{
    // A newly opened synthesizer holds none of the values sent before.
    nrpnCacheResetRequested = true;
}

//==============================================================================
void MIDITransceiver::passThrough (const juce::MidiMessage& message, int sendKind, const juce::String& text)
{
    // The send result is not checked: a busy or missing output shows only in the status lines.
    juce::MidiBuffer buffer;
    buffer.addEvent (message, 1);
    sendToSynth (buffer, true, 0, sendKind, text);
}

// Sources other than the DAW and the synthesizer are the editor's own messages; editor SysEx and
// editor NRPN controllers are dropped here.
void MIDITransceiver::handleMidiMessage (const juce::MidiMessage& message, int source)
{
    if (message.getRawDataSize() <= 0)
        return;

    if (message.isSysEx())
    {
        if (source == daw)
        {
            passThrough (message, dawSysEx, "SysEx from DAW");
            statusLines.write (dawInput, "SyEx data received " + juce::String (message.getRawDataSize()) + " bytes");
        }
        else if (source == synth)
        {
            receiveSysEx (message.getRawData(), message.getRawDataSize());
        }

        return;
    }

    if (message.isController() && isNrpnController (message.getControllerNumber()))
    {
        const auto text = describe (message);

        // A DAW NRPN reaches the synthesizer and the working preset, but is not queued for the
        // host parameters.
        if (source == daw)
        {
            passThrough (message, dawNrpn, text);
            statusLines.write (dawInput, text);
            // The synthesizer's NRPN state is now the DAW's: the cache no longer holds.
            if (message.getControllerNumber() != 38)
                nrpnCacheResetRequested = true;
            assembleNrpn (message.getControllerNumber(), message.getControllerValue(), false);
        }
        else if (source == synth)
        {
            midiInActive = true;
            assembleNrpn (message.getControllerNumber(), message.getControllerValue(), true);
            statusLines.write (synthInput, text);
        }

        return;
    }

    // dawKind is the send kind for the DAW pass-through, shownFromSynth whether the synthesizer
    // input's status shows it, and editorKind the send kind for the editor's message, 0 meaning it
    // is not sent.
    struct Route { int dawKind; bool shownFromSynth; int editorKind; };
    Route route { dawOther, false, 0 };

    if (message.isController())               route = { dawController, false, editorController };
    else if (message.isNoteOnOrOff())         route = { dawNote, true, editorNote };
    else if (message.isAftertouch())          route = { dawOther, true, 0 };
    else if (message.isPitchWheel())          route = { dawPitchWheel, true, 0 };
    else
    {
        // Program changes, channel pressure, system messages.
        if (source == daw)
        {
            passThrough (message, dawOther, describe (message));
            statusLines.write (dawInput, "data received");
        }
        else if (source == synth)
        {
            statusLines.write (synthInput, "data received");
        }

        return;
    }

    const auto text = describe (message);

    if (source == daw)
    {
        passThrough (message, route.dawKind, text);
        statusLines.write (dawInput, text);
    }
    else if (source == synth)
    {
        if (route.shownFromSynth)
            statusLines.write (synthInput, text);
    }
    else if (route.editorKind != 0)
    {
        passThrough (message, route.editorKind, text);
    }
}

// Each source has its own assembly, so interleaved DAW and synthesizer controllers do not mix. The
// seen bits 1, 2, 4 are never cleared, so after 99, 98, 6, 38 a further lone 38 applies another
// entry with the earlier three bytes.
void MIDITransceiver::assembleNrpn (int controller, int value, bool fromSynth)
{
    auto* assembly = fromSynth ? synthNrpnAssembly : dawNrpnAssembly;
    auto& seen = fromSynth ? synthNrpnSeen : dawNrpnSeen;

    switch (controller)
    {
        case 99: assembly[0] = (juce::uint8) value; seen |= 1; return;
        case 98: assembly[1] = (juce::uint8) value; seen |= 2; return;
        case 6:  assembly[2] = (juce::uint8) value; seen |= 4; return;
        default: break;
    }

    if (controller != 38 || seen != 7)
        return;

    assembly[3] = (juce::uint8) value;
    applyNRPNToPatch (assembly);

    // The host parameters follow the synthesizer; the DAW already has its own values.
    if (fromSynth && synthNrpnFifo.write (assembly, 4))
        synthNrpnQueued();
}

//==============================================================================
void MIDITransceiver::abortCollection()
{
    statusLines.write (synthInput, "aborted - SysEx not received correctly");
    lastF0Index = -1;
    currentReceiveBuffer->clear();
    receiveCount = 0;
}

// The queue holds at most maximumWaitingReplies, dropping the oldest. The receive buffer swaps
// contents with the new entry's empty array, so the reply moves without copying; replyCommand
// always names the front, oldest, reply.
void MIDITransceiver::completeReply (juce::uint8 command)
{
    if ((int) completedReplies.size() >= maximumWaitingReplies)
    {
        // Nobody takes replies (no editor is open): the freshest ones are kept.
        completedReplies.pop_front();
        statusLines.write (synthInput, "Reply dropped: too many waiting");
    }

    completedReplies.emplace_back();
    completedReplies.back().bytes.swapWith (*currentReceiveBuffer);
    completedReplies.back().command = command;
    currentReceiveBuffer->clearQuick();
    receiveCount = 0;

    replyCommand = completedReplies.front().command;
    replyReady = true;
}

// Removes the front reply and publishes the next one's command, or 0 with replyReady false when
// none waits.
void MIDITransceiver::completedReplyTaken()
{
    if (! completedReplies.empty())
        completedReplies.pop_front();

    replyReady = ! completedReplies.empty();
    replyCommand = replyReady ? completedReplies.front().command : 0;
}

// All packets of a reply accumulate in one buffer; lastF0Index marks where the current message
// begins. Only a message whose marker is last completes the reply, so first and middle packets
// stay collected until then.
void MIDITransceiver::receiveSysEx (const juce::uint8* bytes, int numBytes)
{
    sysExInActive = true;

    if (partialReplyOutdated.exchange (false))
        discardPartialReply();

    // A long reply is still coming while its packets arrive: the wait for it starts anew.
    awaitingReplySince = clock.getMillisecondCounter();

    // A peer that never sends a last packet must not grow the collection without end. The
    // message that crosses the cap may begin the next good reply: it is collected afresh.
    const auto aborted = receiveCount + numBytes > maximumReplyBytes;

    if (aborted)
    {
        abortCollection();

        // Only a first packet can begin a reply; the rest of the endless one is dropped.
        const auto beginsAReply = numBytes > 8 && numBytes <= maximumReplyBytes && bytes[0] == 0xF0
                               && (bytes[8] == SysExCodec::first || bytes[8] == SysExCodec::only);

        if (! beginsAReply)
            return;
    }

    for (int i = 0; i < numBytes; ++i)
    {
        const auto b = bytes[i];

        if (b == 0xF0)
        {
            lastF0Index = receiveCount;
            statusLines.write (synthInput, "Received SysEx... " + juce::String (receiveCount) + " bytes");
        }

        currentReceiveBuffer->add (b);
        ++receiveCount;

        if (b != 0xF7)
            continue;

        // An F7 with no F0 before it, or closing a message of nine bytes or fewer, is ignored; its
        // bytes stay in the buffer.
        if (lastF0Index < 0 || receiveCount <= lastF0Index + 8)
        {
            lastF0Index = -1;
            continue;
        }

        const auto* message = currentReceiveBuffer->getRawDataPointer() + lastF0Index;

        if (message[1] != SysExCodec::manufacturer[0] || message[2] != SysExCodec::manufacturer[1]
            || message[3] != SysExCodec::manufacturer[2])
        {
            // A message from another manufacturer abandons the whole collection, earlier packets
            // included; scanning goes on with the rest of the bytes.
            abortCollection();
            continue;
        }

        const auto marker = message[8];
        const auto command = message[7];
        lastF0Index = -1;

        if (marker == SysExCodec::last)
            completeReply (command);
    }

    // The abort stays shown over the collection that this message started.
    if (aborted)
        statusLines.write (synthInput, "aborted - SysEx not received correctly");
}
} // namespace kelpo
