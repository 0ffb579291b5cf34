#pragma once

#include "core/PluginState.h"
#include "link/LinkEditorView.h"

#include <vector>

namespace kelpo::test
{
/** An open editor as the link's timer sees it: records every call it gets, in order.

    Message thread only, like the editor it stands in for: the test thread is the message
    thread and the timer calls it while the test pumps messages. A call that comes on any
    other thread is counted, so a test can tell.

    Given a plug-in state, it reads the edit buffer when the panel is told to refresh, as
    the panel does, and keeps that copy with the call.
*/
class FakeEditorView : public LinkEditorView
{
public:
    enum class Call
    {
        updateControlsFromPatch,
        updatePatchList,
        showPortMessage,
        showJobPending,
        lightActivityLamp,
        tickIndicators,
        deliverReply,
        updateValueDisplay
    };

    /** One call. `number` is the port (showPortMessage), the lamp (lightActivityLamp) or the
        kind (deliverReply); `flag` is the job-pending state; `bytes` the delivered data or
        the edit buffer as the panel read it. */
    struct Record
    {
        Call call;
        juce::String text;
        int number = 0;
        bool flag = false;
        std::vector<juce::uint8> bytes;
    };

    explicit FakeEditorView (const PluginState* stateToRead = nullptr) : state (stateToRead) {}

    void updateControlsFromPatch() override;
    void updatePatchList() override;
    void showPortMessage (const juce::String& text, int port) override;
    void showJobPending (bool isPending) override;
    void lightActivityLamp (Lamp lamp) override;
    void tickIndicators() override;
    void deliverReply (int kind, const juce::uint8* data, int numBytes) override;
    void updateValueDisplay() override;

    const std::vector<Record>& getCalls() const noexcept { return calls; }
    std::vector<Record> callsOf (Call call) const;
    int count (Call call) const;

    /** Whether a port message with this text and port was shown. */
    bool hasShown (const juce::String& text, int port) const;

    /** Calls that came on another thread than the message thread. */
    int getCallsOffTheMessageThread() const noexcept { return callsOffTheMessageThread; }

    void clear();

private:
    Record& add (Call call);

    const PluginState* state;
    std::vector<Record> calls;
    int callsOffTheMessageThread = 0;
};
} // namespace kelpo::test
