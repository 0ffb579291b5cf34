/*
 * Sends one message at a time to an opened JUCE output: bytes that fail isCompleteMessage are
 * refused, and sendLock keeps calls from several threads from overlapping.
 */
#include "link/JuceMidiOutputPort.h"

#include "link/JuceMidiPortSystem.h"

namespace kelpo
{
JuceMidiOutputPort::JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> openDevice)
    : device (std::move (openDevice))
{
}

bool JuceMidiOutputPort::sendNow (const juce::uint8* bytes, int numBytes)
{
    if (! JuceMidiPortSystem::isCompleteMessage (bytes, numBytes))
        return false;

    const juce::MidiMessage message (bytes, numBytes);
    const juce::ScopedLock sl (sendLock);
    device->sendMessageNow (message);
    return true;
}
} // namespace kelpo
