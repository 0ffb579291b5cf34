/*
 * Lists and opens MIDI ports by index into JUCE's device list, which is read again on each call.
 * Opening returns nullptr for an index out of range or for a device that does not open.
 * isCompleteMessage checks that a run of bytes forms exactly one message before an output sends
 * it.
 */
#include "link/JuceMidiPortSystem.h"

#include "link/JuceMidiInputPort.h"
#include "link/JuceMidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace kelpo
{
namespace
{
// Keeps the devices' order, so an index into these names is an index into the same device list.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;

    for (const auto& device : devices)
        names.add (device.name);

    return names;
}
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

    // The identifier, not the index, opens the device, so the port does not depend on the list's
    // order.
    auto port = std::make_unique<JuceMidiInputPort> (devices[index].identifier, listener);

    // The port is dropped when JUCE could not open the device.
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
    // A first byte below 0x80 is a data byte, and 0xF7 only ends a SysEx, so neither can start a
    // message.
    if (bytes == nullptr || numBytes <= 0 || bytes[0] < 0x80 || bytes[0] == 0xF7)
        return false;

    // Every byte strictly between the first and the last must be a data byte; the last byte is
    // checked below by kind.
    for (int i = 1; i < numBytes - 1; ++i)
        if (bytes[i] >= 0x80)
            return false;

    // F0 7E 01 F7 passes; a lone F0 fails.
    if (bytes[0] == 0xF0)
        return numBytes >= 2 && bytes[numBytes - 1] == 0xF7;

    // A non-SysEx message must end in a data byte too, so 90 3C F7 fails.
    if (numBytes > 1 && bytes[numBytes - 1] >= 0x80)
        return false;

    // The length must match exactly: 90 3C 64 is three bytes and passes, while 90 3C fails.
    return numBytes == juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]);
}

} // namespace kelpo
