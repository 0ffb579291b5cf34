#pragma once

#include "link/MidiPortSystem.h"

#include <functional>
#include <memory>

namespace kelpo::test
{
/** MIDI ports that exist only inside the test process, for the link to find and open like
    the machine's own.

    Tests add and remove named ports while the link runs; names may repeat and the lists
    keep the order in which ports were added. Each port is known to the test by the id that
    adding it returned.

    Inputs (what the link reads): the test injects whole messages, which one delivery thread
    of this system hands to the listener of every opened and started instance of the port,
    in the order injected. A message whose port is not started when its turn comes is lost,
    as on a real port nobody listens to.

    Outputs (what the link writes): sendNow hands the bytes to the port's receiver on the
    sending thread, one message at a time per port.

    Opening, starting, stopping and closing an input wait for a delivery under way, as the
    delivery thread holds one lock while a listener runs. With one lock for all ports (as
    the ALSA back-end of JUCE has) opening and closing an output waits for it too.

    A removed port fails every later send and delivers nothing more; the link may keep and
    delete its port objects whenever it likes, even after this system is gone.
*/
class VirtualMidiPortSystem : public MidiPortSystem
{
public:
    using PortId = int;

    /** Gets each message sent to an output, on the sending thread. */
    using Receiver = std::function<void (const juce::uint8* bytes, int numBytes)>;

    VirtualMidiPortSystem();
    ~VirtualMidiPortSystem() override;

    PortId addInput (const juce::String& name);
    PortId addOutput (const juce::String& name);

    /** Takes the port off the lists at once; messages still queued for it are lost.
        Waits for a send to it that is under way. Unknown ids are ignored. */
    void removePort (PortId port);

    /** Takes the port off the lists once everything injected so far has been delivered,
        for a device that vanishes after its last message got through. */
    void removePortAfterPendingDeliveries (PortId port);

    /** From now on, opening and closing an output also wait for a delivery under way. */
    void setOneLockForAllPorts (bool shouldUseOneLock);

    /** While set, opening and closing any port (and starting and stopping an input) wait,
        as for a device slow to answer; clearing it lets them go on. */
    void setPortChangesHeld (bool shouldHold);

    /** Port changes waiting at this moment, for a delivery to end or to be let go on. */
    int getNumPortChangesWaiting() const;

    /** While set, opening the port gives nullptr. */
    void setOpenFails (PortId port, bool shouldFail);

    /** Replaces the output's receiver (nullptr: sends go nowhere but still succeed). On
        return no call to the previous receiver is under way. */
    void setReceiver (PortId output, Receiver receiver);

    /** Queues one whole message for delivery; false when there is no such input. */
    bool inject (PortId input, const juce::MidiMessage& message);
    bool inject (PortId input, const juce::uint8* bytes, int numBytes);

    /** Waits until every message injected so far has been delivered or dropped. */
    bool waitUntilDelivered (int timeoutMs);

    bool exists (PortId port) const;
    /** True while at least one opened instance of the port is alive. */
    bool isOpen (PortId port) const;
    /** True while at least one opened instance of the input is started. */
    bool isStarted (PortId port) const;

    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiPortListener& listener) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    struct Port;
    class Core;
    class OpenedInput;
    class OpenedOutput;

    std::shared_ptr<Core> core;

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiPortSystem)
};
} // namespace kelpo::test
