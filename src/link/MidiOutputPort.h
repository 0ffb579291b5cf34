#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** An open MIDI output; closed when it is deleted. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends one complete MIDI message at once. Safe to call from several threads: the
        messages go out whole, one after the other. Returns false when the port could
        not take it. */
    virtual bool sendNow (const juce::uint8* bytes, int numBytes) = 0;
};
} // namespace kelpo
