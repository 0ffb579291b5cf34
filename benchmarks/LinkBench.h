#pragma once

#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/MIDIProcessor.h"
#include "support/VirtualMidiPortSystem.h"

#include <memory>

namespace kelpo::bench
{
/** A plug-in instance whose link runs on the real clock and on a virtual input and output
    named like the synthesizer's, both opened as a user would. The calling thread must be
    the message thread. */
class LinkBench
{
public:
    using PortId = test::VirtualMidiPortSystem::PortId;

    /** sendRateChoice: the send-rate setting (1 = fastest). */
    explicit LinkBench (int sendRateChoice = 1);
    ~LinkBench();

    KelpoEditPluginAudioProcessor& getProcessor() noexcept { return *processor; }
    MIDIProcessor& link() noexcept { return *processor->midiProcessor; }

    /** Runs on the sending thread for every message the synthesizer's output gets. */
    void setReceiver (test::VirtualMidiPortSystem::Receiver receiver);

    test::VirtualMidiPortSystem ports;
    PortId input = -1, output = -1;

private:
    struct Defaults
    {
        explicit Defaults (MidiPortSystem& system);
        ~Defaults();
    };

    Defaults defaults;
    std::unique_ptr<KelpoEditPluginAudioProcessor> processor;
};
} // namespace kelpo::bench
