#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/MidiPortSystem.h"
#include "support/SimulatedKelpo6.h"
#include "support/VirtualMidiPortSystem.h"

#include <algorithm>

// The plug-in built from the product's code, with one difference: its instances find a
// simulated Kelpo-6 among their MIDI ports instead of the machine's ports. The hosting
// tests load it through JUCE's hosts and ask the simulator, through the functions at the
// end, what it has heard.
namespace
{
struct SimulatedSynthesizer
{
    SimulatedSynthesizer()
    {
        // The device's edit buffer follows every parameter it hears, as the real one's does.
        synth.setAppliesNrpnToPatch (true);
        kelpo::MidiPortSystem::setDefault (&ports);
    }

    ~SimulatedSynthesizer() { kelpo::MidiPortSystem::setDefault (nullptr); }

    kelpo::test::VirtualMidiPortSystem ports;
    kelpo::test::SimulatedKelpo6 synth { ports };
};

// Made with the first instance and gone when the host unloads the library, after its
// last instance.
SimulatedSynthesizer& simulatedSynthesizer()
{
    static SimulatedSynthesizer simulated;
    return simulated;
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    simulatedSynthesizer();
    return new kelpo::KelpoEditPluginAudioProcessor();
}

#define KELPO_SIMULATOR_EXPORT extern "C" __attribute__ ((visibility ("default")))

/** Copies the synthesizer's edit buffer (the patch it plays) into `destination` and
    returns its length, or -1 when `capacity` is too small for it. */
KELPO_SIMULATOR_EXPORT int kelpoSimulatedSynthesizerPatch (unsigned char* destination, int capacity)
{
    const auto patch = simulatedSynthesizer().synth.getPatch();

    if (destination == nullptr || capacity < (int) patch.size())
        return -1;

    std::copy (patch.begin(), patch.end(), destination);
    return (int) patch.size();
}

/** The synthesizer goes back to the patch it starts with and forgets what it was sent. */
KELPO_SIMULATOR_EXPORT void kelpoSimulatedSynthesizerForget()
{
    auto& synth = simulatedSynthesizer().synth;
    synth.setPatch (kelpo::test::kelpo6::makePatchRecord (0));
    synth.clearLog();
}
