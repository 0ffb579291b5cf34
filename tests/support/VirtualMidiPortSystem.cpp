/*
 * Simulates MIDI ports inside the process. Ports are kept in one list under a lock. Injected input
 * messages go into a queue drained by a single delivery thread, while output sends call the port's
 * receiver directly on the caller's thread. Core holds all shared state and is owned through
 * shared_ptr by the system and by every opened port object, so those objects stay usable after the
 * system is destroyed. Port opens, closes, starts and stops all pass through changePort, which can
 * be held back or made to wait on a delivery under way, for testing races against a listener.
 */
#include "support/VirtualMidiPortSystem.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <vector>

namespace kelpo::test
{
struct VirtualMidiPortSystem::Port
{
    // Id, name and direction never change after construction, so they are read without a lock; the
    // flags and the count below are atomics for the same reason.
    Port (PortId idToUse, const juce::String& nameToUse, bool input)
        : id (idToUse), name (nameToUse), isInput (input)
    {
    }

    const PortId id;
    const juce::String name;
    const bool isInput;

    std::atomic<bool> removed { false };
    std::atomic<bool> openFails { false };
    // Counts live opened instances, so several opens of one port each add one and isOpen stays
    // true until the last closes.
    std::atomic<int> openCount { 0 };

    // Outputs: held while a message is handed over, so that messages go out one after the
    // other and a new receiver or a removal waits for the send under way.
    juce::CriticalSection sendLock;
    // Replaced only under sendLock, so a send never sees a half-assigned function.
    Receiver receiver;
};

/** Shared with the port objects, so it outlives the system while the link still holds them. */
class VirtualMidiPortSystem::Core : private juce::Thread
{
public:
    Core() : juce::Thread ("VirtualMidiDelivery")
    {
        // The queue starts empty and port changes start unheld; both events are manual-reset, so
        // they stay signalled for every waiter until reset.
        idle.signal();
        portChangesGoOn.signal();
    }

    void start() { startThread(); }

    // shuttingDown is set first so that enqueue refuses new work while the thread stops. The queue
    // is then dropped and idle signalled so that waitUntilDelivered returns. Finally every live
    // port is removed, so that later sends fail.
    void shutDown()
    {
        {
            const juce::ScopedLock sl (lock);
            shuttingDown = true;
        }

        stopThread (10000);

        std::vector<std::shared_ptr<Port>> live;
        {
            const juce::ScopedLock sl (lock);
            live = ports;
            queue.clear();
            idle.signal();
        }

        for (auto& port : live)
            removeNow (port);
    }

    std::shared_ptr<Port> add (const juce::String& name, bool isInput)
    {
        const juce::ScopedLock sl (lock);
        // Ids only count up from 1 and are never reused, even after removal, so findAny can still
        // resolve an id after its port is gone.
        auto port = std::make_shared<Port> (nextId++, name, isInput);
        ports.push_back (port);
        // everyPort keeps removed ports too, for findAny; ports holds only the live ones.
        everyPort.push_back (port);
        return port;
    }

    /** A port that has not been removed, or nullptr. */
    std::shared_ptr<Port> findLive (PortId id) const
    {
        const juce::ScopedLock sl (lock);

        for (auto& port : ports)
            if (port->id == id)
                return port;

        return nullptr;
    }

    /** Any port ever added, removed ones too, or nullptr. */
    std::shared_ptr<Port> findAny (PortId id) const
    {
        const juce::ScopedLock sl (lock);

        for (auto& port : everyPort)
            if (port->id == id)
                return port;

        return nullptr;
    }

    // The index counts only ports of the asked direction, in the order they were added: with ports
    // [input A, output B, input C], index 1 for inputs gives C.
    std::shared_ptr<Port> findByIndex (int index, bool isInput) const
    {
        const juce::ScopedLock sl (lock);
        int i = 0;

        for (auto& port : ports)
            if (port->isInput == isInput && i++ == index)
                return port;

        return nullptr;
    }

    juce::StringArray getNames (bool isInput) const
    {
        const juce::ScopedLock sl (lock);
        juce::StringArray names;

        for (auto& port : ports)
            if (port->isInput == isInput)
                names.add (port->name);

        return names;
    }

    void removeNow (const std::shared_ptr<Port>& port)
    {
        {
            // Setting removed under sendLock waits for a send under way, and any later send then
            // sees the flag and fails.
            const juce::ScopedLock sl (port->sendLock);
            port->removed = true;
        }

        // lock is taken after sendLock is released, keeping the lock order stated by the fields
        // below.
        const juce::ScopedLock sl (lock);
        ports.erase (std::remove (ports.begin(), ports.end(), port), ports.end());
    }

    bool enqueue (const std::shared_ptr<Port>& port, const juce::MidiMessage& message, bool isRemoval)
    {
        {
            const juce::ScopedLock sl (lock);

            // Refusing here lets removePortAfterPendingDeliveries fall back to removing at once.
            if (shuttingDown)
                return false;

            queue.push_back ({ port, message, isRemoval });
            // idle is reset under the same lock as the push, so a waiter cannot see idle between
            // the push and the reset.
            idle.reset();
        }

        // notify sets the thread's own event, so a wake-up sent between run's empty check and its
        // wait is not lost.
        notify();
        return true;
    }

    bool waitUntilIdle (int timeoutMs) { return idle.wait (timeoutMs); }

    /** Any port's open or close, an input's start or stop: once port changes are not held,
        and for an input (with one lock for all, an output too) under the lock that a
        delivery holds while its listener runs. */
    template <typename Change>
    void changePort (bool isInput, Change&& change)
    {
        // The count goes up before the wait and down only once any delivery lock is held.
        // getNumPortChangesWaiting therefore includes changes blocked by the hold and those
        // blocked by a delivery.
        ++portChangesWaiting;
        portChangesGoOn.wait (-1);

        // Input changes always take deliveryLock, so they cannot happen while a listener runs on
        // the delivery thread. Outputs take it only when one lock for all ports is set.
        if (isInput || oneLockForAllPorts.load())
        {
            const juce::ScopedLock dl (deliveryLock);
            --portChangesWaiting;
            change();
            return;
        }

        --portChangesWaiting;
        change();
    }

    std::atomic<bool> oneLockForAllPorts { false };
    std::atomic<int> portChangesWaiting { 0 };
    juce::WaitableEvent portChangesGoOn { true };   // signalled unless port changes are held

    void attach (OpenedInput* input);
    void detach (OpenedInput* input);
    void setStarted (OpenedInput* input, bool shouldBeStarted);
    bool isStarted (const Port& port) const;

private:
    struct Delivery
    {
        std::shared_ptr<Port> port;
        juce::MidiMessage message;
        bool isRemoval;
    };

    // The thread takes one entry at a time under lock and delivers it outside that lock, so
    // injecting never waits for a listener.
    void run() override
    {
        while (! threadShouldExit())
        {
            Delivery next;
            bool haveOne = false;

            {
                const juce::ScopedLock sl (lock);

                if (queue.empty())
                {
                    // idle is signalled only when the queue is found empty, so waitUntilDelivered
                    // returns after the last delivery has finished, not merely been taken off the
                    // queue.
                    idle.signal();
                }
                else
                {
                    next = std::move (queue.front());
                    queue.pop_front();
                    haveOne = true;
                }
            }

            if (haveOne)
                deliver (next);
            else
                wait (-1);
        }
    }

    void deliver (const Delivery& delivery);
    bool isAttached (const OpenedInput* input) const;

    // Order: deliveryLock, then a port's sendLock, then lock; never the other way round.
    // deliveryLock is held while a listener runs, so every input change waits for it, and
    // with one lock for all ports every output's open and close too (changePort).
    juce::CriticalSection deliveryLock;
    mutable juce::CriticalSection lock;

    std::vector<std::shared_ptr<Port>> ports;
    std::vector<std::shared_ptr<Port>> everyPort;
    // Raw pointers: each OpenedInput adds itself on construction and takes itself out in its
    // destructor, so the list holds only inputs still alive.
    std::vector<OpenedInput*> openInputs;
    std::deque<Delivery> queue;
    juce::WaitableEvent idle { true };
    PortId nextId = 1;
    bool shuttingDown = false;
};

class VirtualMidiPortSystem::OpenedInput : public MidiInputPort
{
public:
    // Construction registers the input through changePort, so opening waits for a delivery under
    // way, or for held port changes.
    OpenedInput (std::shared_ptr<Core> coreToUse, std::shared_ptr<Port> portToUse, MidiPortListener& listenerToUse)
        : core (std::move (coreToUse)), port (std::move (portToUse)), listener (listenerToUse)
    {
        core->attach (this);
    }

    ~OpenedInput() override { core->detach (this); }

    void start() override { core->setStarted (this, true); }
    void stop() override { core->setStarted (this, false); }

    const std::shared_ptr<Core> core;
    const std::shared_ptr<Port> port;
    MidiPortListener& listener;
    // Read and written under Core's lock through setStarted, and checked by deliver before each
    // listener call.
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (OpenedInput)
};

class VirtualMidiPortSystem::OpenedOutput : public MidiOutputPort
{
public:
    OpenedOutput (std::shared_ptr<Core> coreToUse, std::shared_ptr<Port> portToUse)
        : core (std::move (coreToUse)), port (std::move (portToUse))
    {
        // Output open and close go through changePort, so they wait on held changes, and on
        // deliveries too when one lock for all ports is set.
        core->changePort (false, [this] { ++port->openCount; });
    }

    ~OpenedOutput() override
    {
        core->changePort (false, [this] { --port->openCount; });
    }

    bool sendNow (const juce::uint8* bytes, int numBytes) override
    {
        const juce::ScopedLock sl (port->sendLock);

        // A removed port, a null buffer or a non-positive length fails. With no receiver set the
        // send still succeeds and the bytes go nowhere.
        if (port->removed || bytes == nullptr || numBytes <= 0)
            return false;

        if (port->receiver)
            port->receiver (bytes, numBytes);

        return true;
    }

private:
    const std::shared_ptr<Core> core;
    const std::shared_ptr<Port> port;

    JUCE_DECLARE_NON_COPYABLE (OpenedOutput)
};

void VirtualMidiPortSystem::Core::attach (OpenedInput* input)
{
    changePort (true, [&]
    {
        const juce::ScopedLock sl (lock);
        openInputs.push_back (input);
        ++input->port->openCount;
    });
}

void VirtualMidiPortSystem::Core::detach (OpenedInput* input)
{
    changePort (true, [&]
    {
        const juce::ScopedLock sl (lock);
        openInputs.erase (std::remove (openInputs.begin(), openInputs.end(), input), openInputs.end());
        --input->port->openCount;
    });
}

void VirtualMidiPortSystem::Core::setStarted (OpenedInput* input, bool shouldBeStarted)
{
    changePort (true, [&]
    {
        const juce::ScopedLock sl (lock);
        input->started = shouldBeStarted;
    });
}

bool VirtualMidiPortSystem::Core::isStarted (const Port& port) const
{
    const juce::ScopedLock sl (lock);

    return std::any_of (openInputs.begin(), openInputs.end(),
                        [&] (const OpenedInput* input) { return input->port.get() == &port && input->started; });
}

bool VirtualMidiPortSystem::Core::isAttached (const OpenedInput* input) const
{
    const juce::ScopedLock sl (lock);
    return std::find (openInputs.begin(), openInputs.end(), input) != openInputs.end();
}

void VirtualMidiPortSystem::Core::deliver (const Delivery& delivery)
{
    // A removal entry carries no message; it is queued behind earlier injections so they are
    // delivered before the port goes.
    if (delivery.isRemoval)
    {
        removeNow (delivery.port);
        return;
    }

    // Held for the whole delivery, so input changes from other threads wait until every listener
    // has returned. JUCE critical sections are re-entrant, so a listener on this thread can still
    // close or stop its own port.
    const juce::ScopedLock dl (deliveryLock);

    // Targets are gathered under lock and called without it, because a listener may call back into
    // port changes, which take lock themselves.
    std::vector<OpenedInput*> targets;
    {
        const juce::ScopedLock sl (lock);

        for (auto* input : openInputs)
            if (input->port == delivery.port && input->started)
                targets.push_back (input);
    }

    for (auto* input : targets)
    {
        // A listener may close its own port or the test may remove it meanwhile.
        if (delivery.port->removed || ! isAttached (input) || ! input->started)
            continue;

        // A message is delivered once to each started instance of the port; with two started
        // openings, each listener gets it.
        input->listener.handleIncomingMidi (delivery.message);
    }
}

//==============================================================================
VirtualMidiPortSystem::VirtualMidiPortSystem() : core (std::make_shared<Core>())
{
    // The delivery thread runs for the system's whole life and is stopped in the destructor
    // through shutDown.
    core->start();
}

VirtualMidiPortSystem::~VirtualMidiPortSystem()
{
    core->shutDown();
}

VirtualMidiPortSystem::PortId VirtualMidiPortSystem::addInput (const juce::String& name)
{
    return core->add (name, true)->id;
}

VirtualMidiPortSystem::PortId VirtualMidiPortSystem::addOutput (const juce::String& name)
{
    return core->add (name, false)->id;
}

// Removes at once even if messages are still queued for the port; deliver then finds removed set
// and drops them.
void VirtualMidiPortSystem::removePort (PortId portId)
{
    if (auto port = core->findLive (portId))
        core->removeNow (port);
}

void VirtualMidiPortSystem::removePortAfterPendingDeliveries (PortId portId)
{
    // Only live ports are handled. If Core is shutting down the removal cannot be queued, so it
    // happens at once.
    if (auto port = core->findLive (portId))
        if (! core->enqueue (port, {}, true))
            core->removeNow (port);
}

void VirtualMidiPortSystem::setOpenFails (PortId portId, bool shouldFail)
{
    // findAny lets a test set this even on a removed id; it only matters to openInput, which looks
    // among live ports.
    if (auto port = core->findAny (portId))
        port->openFails = shouldFail;
}

void VirtualMidiPortSystem::setOneLockForAllPorts (bool shouldUseOneLock)
{
    core->oneLockForAllPorts = shouldUseOneLock;
}

void VirtualMidiPortSystem::setPortChangesHeld (bool shouldHold)
{
    if (shouldHold)
        core->portChangesGoOn.reset();
    else
        core->portChangesGoOn.signal();
}

int VirtualMidiPortSystem::getNumPortChangesWaiting() const
{
    return core->portChangesWaiting.load();
}

void VirtualMidiPortSystem::setReceiver (PortId output, Receiver receiver)
{
    if (auto port = core->findAny (output))
    {
        // Taking sendLock here means a send already calling the old receiver finishes before the
        // swap, and none starts on the old one afterwards.
        const juce::ScopedLock sl (port->sendLock);
        port->receiver = std::move (receiver);
    }
}

bool VirtualMidiPortSystem::inject (PortId input, const juce::MidiMessage& message)
{
    auto port = core->findLive (input);
    // Outputs and removed ports are refused; the message is only queued, and whether anyone hears
    // it depends on started instances when its turn comes.
    return port != nullptr && port->isInput && core->enqueue (port, message, false);
}

bool VirtualMidiPortSystem::inject (PortId input, const juce::uint8* bytes, int numBytes)
{
    // Empty or null input is refused before a MidiMessage is built from it.
    if (bytes == nullptr || numBytes <= 0)
        return false;

    return inject (input, juce::MidiMessage (bytes, numBytes));
}

bool VirtualMidiPortSystem::waitUntilDelivered (int timeoutMs)
{
    return core->waitUntilIdle (timeoutMs);
}

bool VirtualMidiPortSystem::exists (PortId portId) const
{
    return core->findLive (portId) != nullptr;
}

bool VirtualMidiPortSystem::isOpen (PortId portId) const
{
    // findAny, so an instance still open on a removed port keeps this true until it is closed.
    auto port = core->findAny (portId);
    return port != nullptr && port->openCount > 0;
}

bool VirtualMidiPortSystem::isStarted (PortId portId) const
{
    auto port = core->findAny (portId);
    return port != nullptr && core->isStarted (*port);
}

juce::StringArray VirtualMidiPortSystem::getInputNames()
{
    return core->getNames (true);
}

juce::StringArray VirtualMidiPortSystem::getOutputNames()
{
    return core->getNames (false);
}

std::unique_ptr<MidiInputPort> VirtualMidiPortSystem::openInput (int index, MidiPortListener& listener)
{
    // The index refers to getInputNames' current order, so it shifts when earlier inputs are added
    // or removed.
    auto port = core->findByIndex (index, true);

    if (port == nullptr || port->openFails)
        return nullptr;

    return std::make_unique<OpenedInput> (core, port, listener);
}

// Opening fails with nullptr for an index out of range or a port set to fail. Otherwise each call
// gives a new instance that raises openCount.
std::unique_ptr<MidiOutputPort> VirtualMidiPortSystem::openOutput (int index)
{
    auto port = core->findByIndex (index, false);

    if (port == nullptr || port->openFails)
        return nullptr;

    return std::make_unique<OpenedOutput> (core, port);
}
} // namespace kelpo::test
