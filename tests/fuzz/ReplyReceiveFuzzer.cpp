// Fuzz target: bytes from the synthesizer's input, through the link's receive path as the
// MIDI thread runs it: parsed into messages, collected into SysEx replies by the
// transceiver, and each completed reply decoded and acted on by the product's reply
// handler, then taken as the timer takes it.
//
// Input: the first byte picks the editor's tab in front (its value modulo 4: on the Edit tab
// a patch goes into the current preset, on the librarian's it is handed on as a reply); the
// rest are the synthesizer's bytes. Link entry points used: MIDITransceiver::
// handleMidiMessage (source synth), ReplyHandler::handle and what it publishes (the decoded
// reply, its kind, the picture, replyForUI), over the plug-in state of a processor whose
// MIDI thread is stopped.
//
// Checked: a reply is handed on only whole, with its checksum right and never longer than
// what was collected; a patch taken into the current preset leaves it a valid record, and no
// other preset changes.

#include "core/Crc32.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/EditBufferHandOver.h"
#include "link/JobRunner.h"
#include "link/JobSlot.h"
#include "link/LinkClock.h"
#include "link/MIDIProcessor.h"
#include "link/MIDITransceiver.h"
#include "link/ReplyDecoder.h"
#include "link/ReplyHandler.h"
#include "link/SysExCommand.h"
#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
using kelpo::fuzz::fail;

constexpr int patchSize = kelpo::PluginState::patchSize;
constexpr int numPresets = kelpo::PluginState::numPresets;

kelpo::KelpoEditPluginAudioProcessor& processor()
{
    static auto* instance = []
    {
        auto* p = new kelpo::KelpoEditPluginAudioProcessor();
        // The fuzzer's thread plays the MIDI thread.
        p->midiProcessor->stopMidiThread();
        p->pluginState.makePresetCurrent (23);
        return p;
    }();

    return *instance;
}

/** Every preset block, stored copies first: what each input starts from. */
std::vector<juce::uint8> presetBlocks()
{
    auto& state = processor().pluginState;
    std::vector<juce::uint8> blocks ((size_t) (2 * numPresets * patchSize));
    const juce::ScopedLock lock (state.getPresetLock());

    for (int i = 0; i < numPresets; ++i)
    {
        std::memcpy (blocks.data() + (size_t) i * patchSize, state.getStoredPreset (i), (size_t) patchSize);
        std::memcpy (blocks.data() + (size_t) (numPresets + i) * patchSize, state.getWorkingPreset (i), (size_t) patchSize);
    }

    return blocks;
}

const std::vector<juce::uint8>& pristinePresets()
{
    static const auto blocks = presetBlocks();
    return blocks;
}

/** The transceiver of a link whose thread never runs; its NRPN go nowhere. */
class ReceivingLink : public kelpo::MIDITransceiver
{
public:
    void applyNRPNToPatch (const juce::uint8*) override {}

private:
    void run() override {}   // the thread is never started
};

/** The reply side of the MIDI thread, fresh for each input, on the shared plug-in state. */
struct ReceivePath
{
    ReceivingLink link;
    kelpo::JobSlot slot;
    kelpo::EditBufferHandOver editBuffer;
    kelpo::JobRunner jobs { link, processor(), editBuffer };
    std::atomic<bool> liveScreenshot { false };
    kelpo::ReplyHandler replies { link, kelpo::LinkClock::getDefault(), processor().pluginState, slot, jobs,
                                  editBuffer, liveScreenshot };
};

void checkHandedOver (const kelpo::ReplyHandler& replies, int command, int collected)
{
    const auto& decoded = replies.getDecodedReply();
    const auto length = decoded.size();
    const auto* bytes = decoded.getRawDataPointer();

    if (length > collected)
        fail ("a decoded reply longer than the bytes collected");

    if (length < 4 || length % 4 != 0
        || kelpo::Records::readLittleEndian32 (bytes + length - 4) != kelpo::crc32OfWords (bytes, length - 4))
        fail ("a reply handed on without its checksum right");

    if (command != kelpo::screenshotCompressed && length != kelpo::ReplyDecoder::expectedLength (command))
        fail ("a reply handed on at a length other than its command's");
}

/** What the timer does with the reply the MIDI thread hands it: it reads it and clears the flag. */
void takeReplies (ReceivePath& path, int tab)
{
    while (path.link.replyReady)
    {
        const auto collected = path.link.getCompletedReply().size();
        const int command = path.link.replyCommand;

        path.replies.handle (tab);

        if (path.replies.replyForUI.load())
        {
            checkHandedOver (path.replies, command, collected);
            path.replies.replyForUI = false;
        }
    }
}

void restorePresets()
{
    auto& state = processor().pluginState;
    const auto& blocks = pristinePresets();
    const juce::ScopedLock lock (state.getPresetLock());
    const auto current = state.getCurrentIndex();

    std::memcpy (state.getStoredPreset (current), blocks.data() + (size_t) current * patchSize, (size_t) patchSize);
    std::memcpy (state.getWorkingPreset (current), blocks.data() + (size_t) (numPresets + current) * patchSize, (size_t) patchSize);
}

void checkPresets()
{
    auto& state = processor().pluginState;
    const auto& blocks = pristinePresets();
    const juce::ScopedLock lock (state.getPresetLock());
    const auto current = state.getCurrentIndex();

    for (int i = 0; i < numPresets; ++i)
    {
        const auto* stored = state.getStoredPreset (i);
        const auto* working = state.getWorkingPreset (i);
        const auto storedKept = std::memcmp (blocks.data() + (size_t) i * patchSize, stored, (size_t) patchSize) == 0;
        const auto workingKept = std::memcmp (blocks.data() + (size_t) (numPresets + i) * patchSize, working, (size_t) patchSize) == 0;

        if (i != current && ! (storedKept && workingKept))
            fail ("a reply changed a preset that is not the current one");

        if (i == current && ! (storedKept && workingKept)
            && ! (kelpo::Records::isValid (working, kelpo::Records::patch) && std::memcmp (stored, working, (size_t) patchSize) == 0))
            fail ("a reply left the current preset other than a valid record in both copies");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The transceiver's device lists are components. Never shut down, so JUCE's singletons
    // stay reachable and LeakSanitizer takes none of them for a leak.
    kelpo::fuzz::keepJuceInitialised();
    pristinePresets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size < 1 || size > (size_t) 0x7FFFFFFF)
        return 0;

    restorePresets();

    const int tab = data[0] & 3;
    const auto* bytes = data + 1;
    const auto numBytes = (int) size - 1;

    {
        ReceivePath path;

        for (int position = 0; position < numBytes;)
        {
            int used = 0;
            const juce::MidiMessage message (bytes + position, numBytes - position, used, 0, 0.0, false);

            // The MIDI thread drops what follows a stray data byte; stepping over it lets the
            // fuzzer reach the messages behind it too.
            if (used <= 0)
            {
                ++position;
                continue;
            }

            if (used > numBytes - position)
                fail ("a message claimed more bytes than it had");

            path.link.handleMidiMessage (message, kelpo::synth);
            position += used;
            takeReplies (path, tab);
        }
    }

    kelpo::fuzz::dispatchPendingMessages();
    checkPresets();

    return 0;
}
