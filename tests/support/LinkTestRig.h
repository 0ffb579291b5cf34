#pragma once

#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/MIDIProcessor.h"
#include "support/ManualLinkClock.h"
#include "support/VirtualMidiPortSystem.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelpo::test
{
/** A plug-in instance whose link runs on virtual MIDI ports and a manual clock, with a
    port pair named like the synthesizer's. What the link sends to that output is
    recorded. */
class LinkTestRig
{
public:
    using Bytes = std::vector<juce::uint8>;

    static constexpr const char* synthPortName = "Kelpo-6 MIDI 1";
    static constexpr juce::uint32 defaultStartTime = 1000000;

    explicit LinkTestRig (bool addSynthPorts = true, juce::uint32 startTime = defaultStartTime);
    ~LinkTestRig();

    KelpoEditPluginAudioProcessor& getProcessor() noexcept { return *processor; }
    MIDIProcessor& link() noexcept { return *processor->midiProcessor; }

    /** Deletes the plug-in instance as a host does. */
    void destroyProcessor() { processor.reset(); }

    /** Lists the devices and selects the first input and output, as a user would. */
    void connect();
    void selectRows (bool isInput, const juce::SparseSet<int>& rows);
    static juce::SparseSet<int> rowSet (std::initializer_list<int> rows);

    /** Every message the synthesizer's output received so far, taken out of the record. */
    std::vector<Bytes> takeSent();
    size_t numSent() const;

    /** Waits (real time, generous deadline) for the condition. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000);

    /** Waits until each output's paced sender has sent everything due by now. */
    bool settle();

    /** Advances the manual clock and waits for what fell due. */
    bool advance (juce::uint32 milliseconds);

    VirtualMidiPortSystem ports;
    ManualLinkClock clock;
    VirtualMidiPortSystem::PortId synthInput = -1, synthOutput = -1;

    /** Records what an output receives, with the clock's time of arrival. */
    struct Arrival { Bytes bytes; juce::uint32 time; };
    std::vector<Arrival> takeArrivals();
    void recordOutput (VirtualMidiPortSystem::PortId output);

private:
    struct Defaults
    {
        Defaults (MidiPortSystem& ports, LinkClock& clock);
        ~Defaults();
    };

    Defaults defaults;
    std::unique_ptr<KelpoEditPluginAudioProcessor> processor;

    mutable juce::CriticalSection recordLock;
    std::vector<Arrival> arrivals;
};
} // namespace kelpo::test
