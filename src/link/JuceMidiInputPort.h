/*
 * Wraps a JUCE MIDI input so that messages reach the listener only between start and stop:
 * deliveries and both calls share deliveryLock, and delivering is read and written only under it.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "link/MidiInputPort.h"
#include "link/MidiPortListener.h"

#include <memory>

namespace kelpo
{
/** An open JUCE input handing its messages to the link's listener. */
class JuceMidiInputPort final : public MidiInputPort,
                                private juce::MidiInputCallback
{
public:
    JuceMidiInputPort (const juce::String& identifier, MidiPortListener& listenerToUse);
    ~JuceMidiInputPort() override;

    // false when openDevice failed; start and stop dereference device, so they need an open port.
    bool isOpen() const noexcept { return device != nullptr; }

    void start() override;
    void stop() override;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    MidiPortListener& listener;
    juce::CriticalSection deliveryLock;
    // Guarded by deliveryLock.
    bool delivering = false;
    std::unique_ptr<juce::MidiInput> device;

    JUCE_DECLARE_NON_COPYABLE (JuceMidiInputPort)
};
} // namespace kelpo
