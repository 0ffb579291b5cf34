#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelpo
{
/** Receives the messages of an open input: each a whole message (a SysEx in one piece),
    in order, on a delivery thread of the port system's. Some systems deliver each input on
    a thread of its own, so one listener of several inputs may be called on two at once. */
class MidiPortListener
{
public:
    virtual ~MidiPortListener() = default;
    virtual void handleIncomingMidi (const juce::MidiMessage& message) = 0;
};
} // namespace kelpo
