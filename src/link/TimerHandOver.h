#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kelpo
{
class EditBufferHandOver;
class JobSlot;
class KelpoEditPluginAudioProcessor;
class LinkClock;
class LinkEditorView;
class MIDITransceiver;
class ReplyHandler;

/** One tick of the link's 40 ms timer, on the message thread: the synthesizer's NRPN to
    the host parameters; with an editor's view, the panel refresh, the patch list, the
    status lines, the lamps, a decoded reply and the value display; once a second the
    device rescan, the auto-connect and the status request.
*/
class TimerHandOver
{
public:
    static constexpr juce::uint32 onceASecondMs = 1001;

    TimerHandOver (MIDITransceiver& link, LinkClock& clock, KelpoEditPluginAudioProcessor& processor, JobSlot& slot,
                   ReplyHandler& replies, EditBufferHandOver& editBuffer, const std::atomic<bool>& autoPageChange);

    /** `view` is the open editor's view, or nullptr. */
    void tick (LinkEditorView* view);

    /** Once after each new preset, the host parameters take its values; between ticks too. */
    void updateHostParametersIfOutdated();

    /** The synthesizer's NRPN to the host parameters, between ticks too. */
    void mirrorSynthNrpnToHostParameters();

private:
    void handOverToEditor (LinkEditorView& view);
    void rescanAndConnect();
    void autoConnect (bool isInput);
    void postStatusRequest();

    MIDITransceiver& link;
    LinkClock& clock;
    KelpoEditPluginAudioProcessor& processor;
    JobSlot& slot;
    ReplyHandler& replies;
    EditBufferHandOver& editBuffer;
    const std::atomic<bool>& autoPageChange;

    juce::uint32 lastDeviceScanMs = 0;
    bool deviceScanDone = false;
    bool rememberedCurrentModified = false;

    JUCE_DECLARE_NON_COPYABLE (TimerHandOver)
};
} // namespace kelpo
