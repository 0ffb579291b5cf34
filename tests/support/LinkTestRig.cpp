/*
 * Runs a plug-in instance on virtual ports and a manual clock, installed as process defaults
 * before the processor is built and removed after it is gone. The receiver on the synth output
 * appends each message with the clock's time under a lock. Advancing the clock and then waiting on
 * each paced sender lets a test step time and see what fell due.
 */
#include "support/LinkTestRig.h"

#include <thread>

namespace kelpo::test
{
LinkTestRig::Defaults::Defaults (MidiPortSystem& ports, LinkClock& clock)
{
    MidiPortSystem::setDefault (&ports);
    LinkClock::setDefault (&clock);
}

LinkTestRig::Defaults::~Defaults()
{
    MidiPortSystem::setDefault (nullptr);
    LinkClock::setDefault (nullptr);
}

LinkTestRig::LinkTestRig (bool addSynthPorts, juce::uint32 startTime)
    : defaults (ports, clock)
{
    // The clock is set before the processor is created, so the link starts at startTime.
    clock.setTime (startTime);

    if (addSynthPorts)
    {
        synthInput = ports.addInput (synthPortName);
        synthOutput = ports.addOutput (synthPortName);
        recordOutput (synthOutput);
    }

    processor = std::make_unique<KelpoEditPluginAudioProcessor>();
}

LinkTestRig::~LinkTestRig()
{
    // Resetting here destroys the processor before arrivals and recordLock, which the output
    // receiver uses and which would otherwise be destroyed first.
    processor.reset();
}

void LinkTestRig::recordOutput (VirtualMidiPortSystem::PortId output)
{
    ports.setReceiver (output, [this] (const juce::uint8* bytes, int numBytes)
    {
        const juce::ScopedLock lock (recordLock);
        arrivals.push_back ({ Bytes (bytes, bytes + numBytes), clock.getMillisecondCounter() });
    });
}

void LinkTestRig::connect()
{
    // Both device lists are refreshed before row 0 of each is selected, so the first listed input
    // and output are chosen.
    link().updateDeviceList (true);
    link().updateDeviceList (false);
    selectRows (true, rowSet ({ 0 }));
    selectRows (false, rowSet ({ 0 }));
}

juce::SparseSet<int> LinkTestRig::rowSet (std::initializer_list<int> rows)
{
    juce::SparseSet<int> set;

    for (auto row : rows)
        set.addRange ({ row, row + 1 });

    return set;
}

void LinkTestRig::selectRows (bool isInput, const juce::SparseSet<int>& rows)
{
    link().getSelector (isInput).setSelectedRows (rows, juce::sendNotification);
}

std::vector<LinkTestRig::Arrival> LinkTestRig::takeArrivals()
{
    const juce::ScopedLock lock (recordLock);
    // The moved-from vector is cleared, so it is empty for new arrivals.
    auto taken = std::move (arrivals);
    arrivals.clear();
    return taken;
}

std::vector<LinkTestRig::Bytes> LinkTestRig::takeSent()
{
    std::vector<Bytes> sent;

    for (auto& arrival : takeArrivals())
        sent.push_back (std::move (arrival.bytes));

    return sent;
}

size_t LinkTestRig::numSent() const
{
    const juce::ScopedLock lock (recordLock);
    return arrivals.size();
}

bool LinkTestRig::waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // On timeout the condition is checked once more, so a change right at the deadline still
        // counts.
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        std::this_thread::yield();
    }

    return true;
}

bool LinkTestRig::settle()
{
    auto& outputs = link().getEntries (false);
    // The outputs' lock is held while waiting, up to 20000 ms per sender, so the entry list cannot
    // change during the wait.
    const juce::ScopedLock lock (outputs.getLock());

    for (auto* entry : outputs)
        if (entry->sender != nullptr && ! entry->sender->waitUntilSentUpTo (clock.getMillisecondCounter(), 20000))
            return false;

    return true;
}

bool LinkTestRig::advance (juce::uint32 milliseconds)
{
    clock.advance (milliseconds);
    return settle();
}
} // namespace kelpo::test
