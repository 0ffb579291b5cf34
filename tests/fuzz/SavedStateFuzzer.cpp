// Fuzz target: the host's saved-state block, as setStateInformation gets it from a project.
//
// Every input goes through the block reader and the restore rules on a fresh plug-in state;
// whatever a restore accepted, the state's own block must read back and restore to the same
// block again. Then the processor's whole setStateInformation path takes the same bytes.

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/PluginState.h"
#include "core/SavedStateBlock.h"
#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
using kelpo::fuzz::fail;

juce::MemoryBlock save (const kelpo::PluginState& state)
{
    juce::MemoryBlock block;
    kelpo::SavedStateBlock::write (*state.createStateXml(), block);
    return block;
}

kelpo::KelpoEditPluginAudioProcessor& processor()
{
    // One processor for the whole run, as a host keeps one instance: building one per
    // input would start and stop its MIDI thread every time.
    static auto* instance = new kelpo::KelpoEditPluginAudioProcessor();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The calling thread becomes JUCE's message thread. Never shut down: JUCE's singletons
    // stay reachable until the process ends, so LeakSanitizer takes none of them for a leak.
    kelpo::fuzz::keepJuceInitialised();
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > (size_t) 0x7FFFFFFF)
        return 0;

    // An exact copy: a read past the block's end shows at once.
    const std::vector<juce::uint8> block (data, data + size);
    const auto* bytes = block.empty() ? nullptr : block.data();

    if (const auto xml = kelpo::SavedStateBlock::read (bytes, (int) size))
    {
        kelpo::PluginState state;
        state.restoreFromStateXml (*xml);
        const auto saved = save (state);

        const auto again = kelpo::SavedStateBlock::read (saved.getData(), (int) saved.getSize());

        if (again == nullptr)
            fail ("the block of a restored state does not read back");

        kelpo::PluginState second;
        second.restoreFromStateXml (*again);

        if (save (second) != saved)
            fail ("save, restore, save gives another block");
    }

    processor().setStateInformation (bytes, (int) size);
    kelpo::fuzz::dispatchPendingMessages();
    return 0;
}
