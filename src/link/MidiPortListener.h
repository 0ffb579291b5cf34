#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelpo
{
/** Receives the messages of an open input: each a whole message (a SysEx in one piece),
    all on one delivery thread of the port system's. */
class MidiPortListener
{
public:
    virtual ~MidiPortListener() = default;
    virtual void handleIncomingMidi (const juce::MidiMessage& message) = 0;
};
} // namespace kelpo
