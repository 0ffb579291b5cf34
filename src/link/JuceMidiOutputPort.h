#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "link/MidiOutputPort.h"

#include <memory>

namespace kelpo
{
/** An open JUCE output; one message at a time goes to the device. */
class JuceMidiOutputPort final : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort (std::unique_ptr<juce::MidiOutput> openDevice);

    /** Only a whole message goes out (JuceMidiPortSystem::isCompleteMessage). */
    bool sendNow (const juce::uint8* bytes, int numBytes) override;

private:
    juce::CriticalSection sendLock;
    std::unique_ptr<juce::MidiOutput> device;

    JUCE_DECLARE_NON_COPYABLE (JuceMidiOutputPort)
};
} // namespace kelpo
