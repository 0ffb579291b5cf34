/*
 * The MIDI thread calls handle once a pass. It first times out an unanswered request. Then, with
 * an editor tab open, it either decodes a completed reply, asks again for a screenshot or polls
 * for the next one. decodeReply swaps the transceiver's completed reply into decodedReply, unpacks
 * it and checks its length and trailing CRC. runReplyAction names the reply on the synth input
 * status line and sets replyKind. replyForUI is the hand-over: while it is set, handle decodes
 * nothing, so decodedReply, replyKind and screenshotBitmap stay still for the timer to read.
 */
#include "link/ReplyHandler.h"

#include "core/Crc32.h"
#include "core/PluginState.h"
#include "core/Records.h"
#include "link/EditBufferHandOver.h"
#include "link/JobRunner.h"
#include "link/JobSlot.h"
#include "link/MIDITransceiver.h"
#include "link/MidiJob.h"

namespace kelpo
{
ReplyHandler::ReplyHandler (MIDITransceiver& transceiver, LinkClock& linkClock, PluginState& pluginState, JobSlot& jobSlot,
                            const JobRunner& jobRunner, EditBufferHandOver& handOver, const std::atomic<bool>& live)
    : link (transceiver), clock (linkClock), state (pluginState), slot (jobSlot), jobs (jobRunner),
      editBuffer (handOver), liveScreenshot (live)
{
}

void ReplyHandler::setStatus (const juce::String& text)
{
    link.statusLines.write (synthInput, text);
}

// The timeout check runs before the tab test, so a request made before the editor closed is still
// released.
void ReplyHandler::handle (int tab)
{
    // A request whose reply never comes must not pause the screenshots for good, nor leave
    // a reply collected in part to spoil the next one.
    if (link.awaitingReply.load() && clock.getMillisecondCounter() - link.awaitingReplySince.load() > replyTimeoutMs)
    {
        link.awaitingReply = false;
        link.outdatePartialReply();
        setStatus ("No reply from Kelpo");
    }

    if (tab < 0)
        return;   // replies wait for an editor

    // A decoded reply is followed at once by the next screenshot request, without waiting out the
    // poll interval.
    if (link.replyReady)
    {
        // The previous reply is still with the timer: this one waits for it.
        if (replyForUI.load())
            return;

        decodeReply (tab);
        requestScreenshotNow (tab);
    }
    else if (screenshotRetry)
    {
        requestScreenshotNow (tab);
    }
    else
    {
        pollScreenshot (tab);
    }
}

void ReplyHandler::decodeReply (int tab)
{
    auto& completed = link.getCompletedReply();
    const auto n = completed.size();
    const int command = link.replyCommand;

    // A reply shorter than 16 bytes is dropped undecoded, but completedReplyTaken is still called
    // so the transceiver can collect the next one.
    if (n < 16)
    {
        link.completedReplyTaken();
        return;
    }

    // The kind starts as noData, so a command with no kind of its own, or a patch on another tab,
    // hands the timer nothing to deliver.
    replyKind = noData;
    // The swap takes the collected bytes without copying them.
    decodedReply.swapWith (completed);
    link.completedReplyTaken();

    // Unpacking works in place and returns the data length; the resize trims off the packing
    // bytes.
    const auto length = ReplyDecoder::unpack (decodedReply.getRawDataPointer(), n);
    decodedReply.resize (length);

    const auto expected = ReplyDecoder::expectedLength (command);

    // A command never answered leaves awaitingReply and replyForUI untouched; only the timeout in
    // handle ends such a wait.
    if (expected < 0)
        return;

    // Screenshot and status replies never clear awaitingReply, so they leave the wait for another
    // request's reply as it is.
    const auto isUnawaitedReply = command == screenshotRaw || command == screenshotCompressed || command == statusData;

    // A compressed screenshot has any length (expected is 0), so only the other commands must
    // match exactly.
    if (command != screenshotCompressed && length != expected)
    {
        setStatus ("Incorrect sysex length: " + juce::String (length) + " Expected: " + juce::String (expected));
        return;
    }

    // A reply too short for a checksum, or not of whole words, cannot be checked.
    const auto* bytes = decodedReply.getRawDataPointer();
    // The last four bytes are the CRC, little-endian, of all the words before them; for a 72-byte
    // reply, bytes 68..71 must equal the CRC of bytes 0..67.
    const auto checksumIsRight = length >= 4 && length % 4 == 0
                              && Records::readLittleEndian32 (bytes + length - 4) == crc32OfWords (bytes, length - 4);

    if (! checksumIsRight)
    {
        setStatus ("CRC error!");

        if (! isUnawaitedReply)
            link.awaitingReply = false;

        return;
    }

    runReplyAction (command, tab);

    // Set even when replyKind stays noData; the timer then just clears it and wakes the link.
    replyForUI = true;

    if (! isUnawaitedReply)
        link.awaitingReply = false;
}

void ReplyHandler::runReplyAction (int command, int tab)
{
    const auto* data = decodedReply.getRawDataPointer();

    switch (command)
    {
        case bulkData:      setStatus ("Received bulk data"); replyKind = bulk; break;
        case screenshotRaw:
            // The picture as it is: its length was checked against the bitmap's.
            std::memcpy (screenshotBitmap, data, (size_t) ReplyDecoder::screenshotSize);
            setStatus ("Received screenshot (uncompressed)");
            replyKind = screenshot;
            break;

        case infoData:      setStatus ("Received Kelpo info"); replyKind = info; break;
        case setupData:     setStatus ("Received setup data"); replyKind = setup; break;
        case patternData:   setStatus ("Received pattern"); replyKind = singlePattern; break;
        case patternBankData:  setStatus ("Received pattern bank"); replyKind = patternBank; break;
        case sequenceData:     setStatus ("Received sequence"); replyKind = singleSequence; break;
        case sequenceBankData: setStatus ("Received sequence bank"); replyKind = sequenceBank; break;

        case screenshotCompressed:
        {
            setStatus ("Received screenshot");
            // The size leaves out the four checksum bytes. Any count other than 4096 keeps the
            // kind at noData, so the picture is not delivered.
            const auto decoded = ReplyDecoder::decodeScreenshot (data, decodedReply.size() - 4, screenshotBitmap);

            if (decoded == ReplyDecoder::screenshotSize)
                replyKind = screenshot;
            else
                setStatus ("bitmap  - incorrect num of byes decoded: " + juce::String (decoded));
            break;
        }

        case patchData:
            // On tab 2 the patch goes to the editor. On tab 0 it is stored as the current preset.
            // On any other tab it is only counted as received.
            if (tab == 2)
            {
                setStatus ("Received patch");
                replyKind = singlePatch;
            }
            else if (tab == 0)
            {
                if (state.storeCurrentPreset (data))
                {
                    setStatus ("Received patch");
                    editBuffer.markNewPreset();
                    link.wake();
                }
                else
                {
                    setStatus ("Received patch refused: bad magic or CRC");
                }
            }
            break;

        case patchBankData:
            // Only the librarian takes a bank, whichever tab is in front.
            setStatus ("Received patch bank");
            replyKind = patchBank;
            break;

        case statusData:
            syncPatch (tab >= 0);
            setStatus ("Received status");
            break;

        default:
            break;
    }
}

void ReplyHandler::syncPatch (bool editorOpen)
{
    // The synthesizer's patch CRC is the word at byte 4 of the status reply.
    const auto synthPatchCrc = Records::readLittleEndian32 (decodedReply.getRawDataPointer() + 4);

    if (synthPatchCrc == jobs.getLastSentPatchCrc())
    {
        patchResendCount = 0;
        return;
    }

    // Trace: counts 0 to 4 each post a resend, making five in a row. The sixth mismatch only
    // resets the count, and the next one posts again.
    if (patchResendCount > 4)
    {
        patchResendCount = 0;
        return;
    }

    // With an editor open a pending job keeps the slot; the resend waits for the next reply.
    juce::MemoryBlock withoutData;

    if (slot.post (sendEditBuffer, withoutData, editorOpen))
        link.wake();

    // The count grows whether or not the post took the slot.
    ++patchResendCount;
}

// Runs only on tab 0 with live screenshots on and no reply awaited.
void ReplyHandler::requestScreenshotNow (int tab)
{
    if (link.awaitingReply.load() || tab != 0 || ! liveScreenshot.load())
        return;

    // When sendRequest returns true the next pass asks again. When it returns false, the retry
    // ends and the poll interval restarts from now.
    if (link.sendRequest ("bitmap cmd", screenshotRequest, 0))
    {
        screenshotRetry = true;
    }
    else
    {
        screenshotRetry = false;
        lastScreenshotRequestMs = clock.getMillisecondCounter();
    }
}

void ReplyHandler::pollScreenshot (int tab)
{
    if (link.awaitingReply.load())
        return;

    if (tab != 0 || ! liveScreenshot.load())
    {
        previousTabIndex = tab;
        return;
    }

    const auto now = clock.getMillisecondCounter();

    // Coming back to tab 0 asks at once. Otherwise the interval must pass: last request at 10000,
    // asked again at 11001 or later.
    if (previousTabIndex != 0 || now - lastScreenshotRequestMs >= screenshotIntervalMs)
    {
        previousTabIndex = 0;
        link.sendRequest ("bitmap cmd", screenshotRequest, 0);
        lastScreenshotRequestMs = now;
    }
}
} // namespace kelpo
