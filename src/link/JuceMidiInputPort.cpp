#include "link/JuceMidiInputPort.h"

namespace kelpo
{
JuceMidiInputPort::JuceMidiInputPort (const juce::String& identifier, MidiPortListener& listenerToUse)
    : listener (listenerToUse),
      device (juce::MidiInput::openDevice (identifier, this))
{
}

JuceMidiInputPort::~JuceMidiInputPort()
{
    if (isOpen())
        stop();

    device.reset();   // JUCE waits here for a delivery still running
}

void JuceMidiInputPort::start()
{
    {
        const juce::ScopedLock sl (deliveryLock);
        delivering = true;
    }

    device->start();
}

void JuceMidiInputPort::stop()
{
    device->stop();

    // JUCE's stop only flips a flag; taking the lock waits out a delivery in progress,
    // so nothing reaches the listener once stop has returned.
    const juce::ScopedLock sl (deliveryLock);
    delivering = false;
}

void JuceMidiInputPort::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (deliveryLock);

    if (delivering)
        listener.handleIncomingMidi (message);
}
} // namespace kelpo
