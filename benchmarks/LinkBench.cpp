/*
 * Builds the link fixture: the virtual port system is made the default before the processor
 * exists, and it is cleared only after the processor is gone.
 */
#include "LinkBench.h"

namespace kelpo::bench
{
LinkBench::Defaults::Defaults (MidiPortSystem& system) { MidiPortSystem::setDefault (&system); }
LinkBench::Defaults::~Defaults() { MidiPortSystem::setDefault (nullptr); }

LinkBench::LinkBench (int sendRateChoice)
    : defaults (ports)
{
    input = ports.addInput ("Kelpo-6 MIDI 1");
    output = ports.addOutput ("Kelpo-6 MIDI 1");
    processor = std::make_unique<KelpoEditPluginAudioProcessor>();
    processor->pluginState.setIntSetting (MIDIsendRate, sendRateChoice);

    juce::SparseSet<int> firstRow;
    // The range 0 to 1 holds row 0 only, so the first port in each list is selected with
    // notification, as a click would select it.
    firstRow.addRange ({ 0, 1 });

    for (const auto isInput : { true, false })
    {
        link().updateDeviceList (isInput);
        link().getSelector (isInput).setSelectedRows (firstRow, juce::sendNotification);
    }
}

LinkBench::~LinkBench()
{
    processor.reset();
}

void LinkBench::setReceiver (test::VirtualMidiPortSystem::Receiver receiver)
{
    ports.setReceiver (output, std::move (receiver));
}
} // namespace kelpo::bench
