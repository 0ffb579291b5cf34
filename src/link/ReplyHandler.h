#pragma once

#include <juce_core/juce_core.h>

#include "link/ReplyDecoder.h"
#include "link/SysExCommand.h"

#include <atomic>

namespace kelpo
{
class EditBufferHandOver;
class JobRunner;
class JobSlot;
class LinkClock;
class MIDITransceiver;
class PluginState;

/** The MIDI thread's handling of the synthesizer's replies: decoding a completed reply
    (unpacking, length and checksum), naming it on the input status line and handing it to
    the timer by its kind; the patch sync on a status reply; the live screenshot poll.

    The decoded reply, its kind and the screen picture are published by replyForUI, which
    the timer clears when it has taken them; while it is set nothing here writes them.
*/
class ReplyHandler
{
public:
    static constexpr juce::uint32 screenshotIntervalMs = 1001;
    static constexpr juce::uint32 replyTimeoutMs = 3000;

    ReplyHandler (MIDITransceiver& link, LinkClock& clock, PluginState& state, JobSlot& slot,
                  const JobRunner& jobs, EditBufferHandOver& editBuffer, const std::atomic<bool>& liveScreenshot);

    /** MIDI thread, once a pass. `tab` is the editor's tab in front, -1 without an editor:
        replies then wait and no screenshot is asked for. */
    void handle (int tab);

    std::atomic<bool> replyForUI { false };

    int getReplyKind() const noexcept { return replyKind; }
    const juce::Array<juce::uint8>& getDecodedReply() const noexcept { return decodedReply; }
    const juce::uint8* getScreenshotBitmap() const noexcept { return screenshotBitmap; }

private:
    void decodeReply (int tab);
    void runReplyAction (int command, int tab);
    void syncPatch (bool editorOpen);
    void requestScreenshotNow (int tab);
    void pollScreenshot (int tab);
    void setStatus (const juce::String& text);

    MIDITransceiver& link;
    LinkClock& clock;
    PluginState& state;
    JobSlot& slot;
    const JobRunner& jobs;
    EditBufferHandOver& editBuffer;
    const std::atomic<bool>& liveScreenshot;

    int patchResendCount = 0;
    int replyKind = noData;
    juce::Array<juce::uint8> decodedReply;
    juce::uint8 screenshotBitmap[ReplyDecoder::screenshotSize] {};
    juce::uint32 lastScreenshotRequestMs = 0;
    bool screenshotRetry = false;
    int previousTabIndex = 0;

    JUCE_DECLARE_NON_COPYABLE (ReplyHandler)
};
} // namespace kelpo
