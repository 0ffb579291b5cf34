// Fuzz target: controller messages from the synthesizer or the DAW assembled into NRPN
// entries (controllers 99, 98, 6, 38) and each entry written into the current preset.
//
// The first byte picks the source (even: the synthesizer, odd: the DAW), the rest is parsed
// into messages as the MIDI thread parses its FIFO. Link entry points used:
// MIDITransceiver::handleMidiMessage, its public synthNrpnFifo, and
// MIDIProcessor::applyNRPNToPatch of a processor whose MIDI thread is stopped
// (MIDIProcessor::stopMidiThread).
//
// Checked: every entry lands in the current preset's 4096 bytes only and leaves it a valid
// record; the synthesizer's entries reach the host parameters' FIFO as assembled.

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "link/MIDIProcessor.h"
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
        p->pluginState.makePresetCurrent (17);
        return p;
    }();

    return *instance;
}

/** The transceiver's assembly, fresh for each input; the entries go on to the product's
    own patch writer. */
class AssemblingLink : public kelpo::MIDITransceiver
{
public:
    void applyNRPNToPatch (const juce::uint8* nrpn) override
    {
        applied.insert (applied.end(), nrpn, nrpn + 4);
        processor().midiProcessor->applyNRPNToPatch (nrpn);
    }

    std::vector<juce::uint8> applied;

private:
    void run() override {}   // the thread is never started
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kelpo::fuzz::keepJuceInitialised();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;

    auto& state = processor().pluginState;
    const auto current = state.getCurrentIndex();

    // Each input starts from the stored presets; a copy of every block shows a stray write.
    std::vector<juce::uint8> before ((size_t) (2 * numPresets * patchSize));
    {
        const juce::ScopedLock lock (state.getPresetLock());
        std::memcpy (state.getWorkingPreset (current), state.getStoredPreset (current), (size_t) patchSize);

        for (int i = 0; i < numPresets; ++i)
        {
            std::memcpy (before.data() + (size_t) i * patchSize, state.getStoredPreset (i), (size_t) patchSize);
            std::memcpy (before.data() + (size_t) (numPresets + i) * patchSize, state.getWorkingPreset (i), (size_t) patchSize);
        }
    }

    AssemblingLink link;
    const auto source = (data[0] & 1) == 0 ? kelpo::synth : kelpo::daw;
    const auto* bytes = data + 1;
    const auto numBytes = (int) size - 1;

    for (int position = 0; position < numBytes;)
    {
        int used = 0;
        const juce::MidiMessage message (bytes + position, numBytes - position, used, 0, 0.0, false);

        if (used <= 0)
        {
            ++position;
            continue;
        }

        link.handleMidiMessage (message, source);
        position += used;
    }

    kelpo::fuzz::dispatchPendingMessages();

    {
        const juce::ScopedLock lock (state.getPresetLock());

        for (int i = 0; i < numPresets; ++i)
        {
            if (std::memcmp (before.data() + (size_t) i * patchSize, state.getStoredPreset (i), (size_t) patchSize) != 0)
                fail ("an NRPN changed a stored preset");

            if (i != current && std::memcmp (before.data() + (size_t) (numPresets + i) * patchSize,
                                             state.getWorkingPreset (i), (size_t) patchSize) != 0)
                fail ("an NRPN changed a preset that is not the current one");
        }

        if (! link.applied.empty() && ! kelpo::Records::isValid (state.getWorkingPreset (current), kelpo::Records::patch))
            fail ("an NRPN left the current preset an invalid record");
    }

    // The synthesizer's entries, as far as the FIFO held them, go to the host parameters
    // unchanged; the DAW's go nowhere.
    std::vector<juce::uint8> mirrored ((size_t) link.synthNrpnFifo.getSize());
    const auto numMirrored = link.synthNrpnFifo.read (mirrored.data(), 4);

    if (source == kelpo::daw ? numMirrored != 0
                             : (numMirrored > (int) link.applied.size()
                                || (numMirrored > 0 && std::memcmp (mirrored.data(), link.applied.data(), (size_t) numMirrored) != 0)))
        fail ("the host parameters' FIFO does not hold the assembled entries");

    return 0;
}
