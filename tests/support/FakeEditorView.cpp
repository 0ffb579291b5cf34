/*
 * Records each view call as one entry appended to a list, and counts calls not made on the message
 * thread. It offers filters over that list for the test to read. When a state was given, refresh
 * calls copy its edit buffer under the preset lock.
 */
#include "support/FakeEditorView.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace kelpo::test
{
FakeEditorView::Record& FakeEditorView::add (Call call)
{
    // This also counts calls made when no message manager exists at all, since
    // existsAndIsCurrentThread is false then.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        ++callsOffTheMessageThread;

    calls.push_back ({ call, {}, 0, false, {} });
    // The returned reference points into the vector, so callers use it before the next add, which
    // may reallocate the vector.
    return calls.back();
}

void FakeEditorView::updateControlsFromPatch()
{
    auto& record = add (Call::updateControlsFromPatch);

    if (state != nullptr)
    {
        // Holding the lock keeps the buffer from changing while patchSize bytes are copied.
        const juce::ScopedLock lock (state->getPresetLock());
        const auto* editBuffer = state->getEditBuffer();
        record.bytes.assign (editBuffer, editBuffer + PluginState::patchSize);
    }
}

void FakeEditorView::updatePatchList() { add (Call::updatePatchList); }

void FakeEditorView::showPortMessage (const juce::String& text, int port)
{
    auto& record = add (Call::showPortMessage);
    record.text = text;
    record.number = port;
}

void FakeEditorView::showJobPending (bool isPending) { add (Call::showJobPending).flag = isPending; }

void FakeEditorView::lightActivityLamp (Lamp lamp) { add (Call::lightActivityLamp).number = (int) lamp; }

void FakeEditorView::tickIndicators() { add (Call::tickIndicators); }

void FakeEditorView::deliverReply (int kind, const juce::uint8* data, int numBytes)
{
    auto& record = add (Call::deliverReply);
    record.number = kind;

    // A null pointer or a count of zero or less leaves bytes empty instead of copying.
    if (data != nullptr && numBytes > 0)
        record.bytes.assign (data, data + numBytes);
}

void FakeEditorView::updateValueDisplay() { add (Call::updateValueDisplay); }

std::vector<FakeEditorView::Record> FakeEditorView::callsOf (Call call) const
{
    std::vector<Record> matching;
    std::copy_if (calls.begin(), calls.end(), std::back_inserter (matching),
                  [call] (const Record& r) { return r.call == call; });
    return matching;
}

int FakeEditorView::count (Call call) const
{
    return (int) std::count_if (calls.begin(), calls.end(), [call] (const Record& r) { return r.call == call; });
}

bool FakeEditorView::hasShown (const juce::String& text, int port) const
{
    return std::any_of (calls.begin(), calls.end(), [&] (const Record& r)
    {
        return r.call == Call::showPortMessage && r.number == port && r.text == text;
    });
}

void FakeEditorView::clear()
{
    calls.clear();
    callsOffTheMessageThread = 0;
}
} // namespace kelpo::test
