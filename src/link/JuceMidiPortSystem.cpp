#include "link/JuceMidiPortSystem.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace kelpo
{
namespace
{
std::atomic<MidiPortSystem*> installedSystem { nullptr };

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;

    for (const auto& device : devices)
        names.add (device.name);

    return names;
}

/** An open JUCE input handing its messages to the link's listener. */
class JuceMidiInputPort final : public MidiInputPort,
                                private juce::MidiInputCallback
{
public:
    JuceMidiInputPort (const juce::String& identifier, MidiPortListener& listenerToUse)
        : listener (listenerToUse),
          device (juce::MidiInput::openDevice (identifier, this))
    {
    }

    ~JuceMidiInputPort() override
    {
        if (isOpen())
            stop();

        device.reset();   // JUCE waits here for a delivery still running
    }

    bool isOpen() const noexcept { return device != nullptr; }

    void start() override
    {
        {
            const juce::ScopedLock sl (deliveryLock);
            delivering = true;
        }

        device->start();
    }

    void stop() override
    {
        device->stop();

        // JUCE's stop only flips a flag; taking the lock waits out a delivery in progress,
        // so nothing reaches the listener once stop has returned.
        const juce::ScopedLock sl (deliveryLock);
        delivering = false;
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (deliveryLock);

        if (delivering)
            listener.handleIncomingMidi (message);
    }

    MidiPortListener& listener;
    juce::CriticalSection deliveryLock;
    bool delivering = false;
    std::unique_ptr<juce::MidiInput> device;

    JUCE_DECLARE_NON_COPYABLE (JuceMidiInputPort)
};

/** An open JUCE output; one message at a time goes to the device. */
class JuceMidiOutputPort final : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> openDevice)
        : device (std::move (openDevice))
    {
    }

    bool sendNow (const juce::uint8* bytes, int numBytes) override
    {
        if (! JuceMidiPortSystem::isCompleteMessage (bytes, numBytes))
            return false;

        const juce::MidiMessage message (bytes, numBytes);
        const juce::ScopedLock sl (sendLock);
        device->sendMessageNow (message);
        return true;
    }

private:
    juce::CriticalSection sendLock;
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE (JuceMidiOutputPort)
};
} // namespace

juce::StringArray JuceMidiPortSystem::getInputNames()
{
    return namesOf (juce::MidiInput::getAvailableDevices());
}

juce::StringArray JuceMidiPortSystem::getOutputNames()
{
    return namesOf (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiInputPort> JuceMidiPortSystem::openInput (int index, MidiPortListener& listener)
{
    // JUCE asserts when asked to open a device that is not there: never ask it.
    const auto devices = juce::MidiInput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    auto port = std::make_unique<JuceMidiInputPort> (devices[index].identifier, listener);

    if (! port->isOpen())
        return nullptr;

    return port;
}

std::unique_ptr<MidiOutputPort> JuceMidiPortSystem::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return nullptr;

    auto device = juce::MidiOutput::openDevice (devices[index].identifier);

    if (device == nullptr)
        return nullptr;

    return std::make_unique<JuceMidiOutputPort> (std::move (device));
}

bool JuceMidiPortSystem::isCompleteMessage (const juce::uint8* bytes, int numBytes) noexcept
{
    if (bytes == nullptr || numBytes <= 0 || bytes[0] < 0x80 || bytes[0] == 0xF7)
        return false;

    for (int i = 1; i < numBytes - 1; ++i)
        if (bytes[i] >= 0x80)
            return false;

    if (bytes[0] == 0xF0)
        return numBytes >= 2 && bytes[numBytes - 1] == 0xF7;

    if (numBytes > 1 && bytes[numBytes - 1] >= 0x80)
        return false;

    return numBytes == juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]);
}

MidiPortSystem& MidiPortSystem::getDefault()
{
    if (auto* system = installedSystem.load())
        return *system;

    static JuceMidiPortSystem juceSystem;
    return juceSystem;
}

void MidiPortSystem::setDefault (MidiPortSystem* system) noexcept
{
    installedSystem.store (system);
}
} // namespace kelpo
