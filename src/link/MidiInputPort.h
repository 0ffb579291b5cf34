#pragma once

namespace kelpo
{
/** An open MIDI input. Nothing is delivered before start() or after stop(); the port is
    closed when it is deleted. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};
} // namespace kelpo
