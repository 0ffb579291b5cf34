#include "link/TimerHandOver.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "link/EditBufferHandOver.h"
#include "link/JobSlot.h"
#include "link/LinkEditorView.h"
#include "link/MIDITransceiver.h"
#include "link/MidiJob.h"
#include "link/ReplyHandler.h"

namespace kelpo
{
TimerHandOver::TimerHandOver (MIDITransceiver& transceiver, LinkClock& linkClock, KelpoEditPluginAudioProcessor& owner,
                              JobSlot& jobSlot, ReplyHandler& replyHandler, EditBufferHandOver& handOver,
                              const std::atomic<bool>& pageFollows)
    : link (transceiver), clock (linkClock), processor (owner), slot (jobSlot), replies (replyHandler),
      editBuffer (handOver), autoPageChange (pageFollows)
{
}

void TimerHandOver::tick (LinkEditorView* view)
{
    mirrorSynthNrpnToHostParameters();

    updateHostParametersIfOutdated();

    // Before the rescan, which may close an output that vanished with its refusals.
    link.reportPacedRefusals();

    if (view != nullptr)
    {
        handOverToEditor (*view);
    }
    else
    {
        // An editor without a view to take the results: nothing waits for it.
        editBuffer.panelRefreshPending = false;

        if (replies.replyForUI.exchange (false))
            link.wake();
    }

    rescanAndConnect();
}

void TimerHandOver::mirrorSynthNrpnToHostParameters()
{
    juce::uint8 entries[1024];
    const auto n = link.synthNrpnFifo.read (entries, 4);

    for (int i = 0; i + 4 <= n; i += 4)
    {
        if (auto* parameter = processor.findParameterForNRPN (entries[i], entries[i + 1]))
        {
            parameter->beginChangeGesture();
            parameter->setValueFromNRPN (entries[i + 2], entries[i + 3]);
            parameter->endChangeGesture();
        }
    }
}

void TimerHandOver::updateHostParametersIfOutdated()
{
    // Each parameter shows what an NRPN from the synthesizer would tell it for the new
    // preset's field. This is no edit: no change gesture, and nothing goes back to the
    // synthesizer (the parameter takes the value as its own echo).
    if (editBuffer.takeHostParametersOutdated())
        processor.showCurrentPresetToHost();
}

void TimerHandOver::handOverToEditor (LinkEditorView& view)
{
    auto& state = processor.pluginState;

    if (editBuffer.panelRefreshPending.load())
    {
        view.updateControlsFromPatch();
        editBuffer.panelRefreshPending = false;   // the edit buffer is the MIDI thread's again
        link.wake();
    }

    const auto modified = state.currentModified.load();

    if (state.presetsChanged.load() || modified != rememberedCurrentModified)
    {
        rememberedCurrentModified = modified;
        state.presetsChanged = false;
        view.updatePatchList();
    }

    for (int port = 0; port < numStatusPorts; ++port)
    {
        juce::String text;

        if (link.statusLines.takeUnshown (port, text))
            view.showPortMessage (text, port);
    }

    view.showJobPending (slot.isPending());

    std::atomic<bool>* const flags[LinkEditorView::numLamps] { &link.midiInActive, &link.midiOutActive,
                                                               &link.sysExOutActive, &link.sysExInActive };

    for (int lamp = 0; lamp < LinkEditorView::numLamps; ++lamp)
        if (flags[lamp]->exchange (false))
            view.lightActivityLamp ((LinkEditorView::Lamp) lamp);

    view.tickIndicators();

    if (replies.replyForUI.load())
    {
        const auto kind = replies.getReplyKind();

        if (kind == screenshot)
            view.deliverReply (kind, replies.getScreenshotBitmap(), ReplyDecoder::screenshotSize);
        else if (kind != noData)
            view.deliverReply (kind, replies.getDecodedReply().getRawDataPointer(), replies.getDecodedReply().size());

        replies.replyForUI = false;
        link.wake();   // a reply that completed meanwhile is decoded now
    }

    view.updateValueDisplay();
}

void TimerHandOver::rescanAndConnect()
{
    const auto now = clock.getMillisecondCounter();

    if (deviceScanDone && now - lastDeviceScanMs < onceASecondMs)
        return;

    deviceScanDone = true;
    lastDeviceScanMs = now;
    link.updateDeviceList (true);
    link.updateDeviceList (false);

    if (link.autoConnectKelpo.load())
    {
        autoConnect (true);
        autoConnect (false);
    }

    postStatusRequest();
}

void TimerHandOver::postStatusRequest()
{
    // Only with an output to send it on, or it would hold the slot until one opens; and
    // only into an empty slot, tested under the slot's lock, so that it never replaces a
    // job posted meanwhile (a patch-sync resend, an editor's job).
    if (! link.isOutputOpen())
        return;

    const juce::uint8 pageFollows = autoPageChange.load() ? 1 : 0;
    juce::MemoryBlock data (&pageFollows, 1);

    if (slot.postIntoEmptySlot (requestStatus, data))
        link.wake();
}

void TimerHandOver::autoConnect (bool isInput)
{
    auto& connected = isInput ? link.inputAutoConnected : link.outputAutoConnected;

    if (connected.load())
        return;

    int row = -1;

    {
        auto& entries = link.getEntries (isInput);
        const juce::ScopedLock lock (entries.getLock());

        for (int i = 0; i < entries.size() && row < 0; ++i)
            if (entries.getObjectPointerUnchecked (i)->name.contains ("Kelpo-6"))
                row = i;
    }

    if (row < 0)
        return;

    auto rows = link.getSelector (isInput).getSelectedRows();
    rows.addRange ({ row, row + 1 });
    link.getSelector (isInput).setSelectedRows (rows, juce::sendNotification);
    connected = true;
}
} // namespace kelpo
