#pragma once

#include "link/MidiInputPort.h"
#include "link/MidiPortListener.h"
#include "link/MidiOutputPort.h"

#include <memory>

namespace kelpo
{
/** The link's way to the machine's MIDI ports: name lists in the system's order, and
    opening a port by its index in that list.

    The product uses the operating system's ports through JUCE; tests install virtual
    ports before building a processor (the host builds it without arguments). The
    default holds no per-instance state, so plug-in instances still share nothing.
*/
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** nullptr when there is no such port or it cannot be opened. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, MidiPortListener& listener) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;

    /** The process-wide port system: the JUCE one unless a test has installed another. */
    static MidiPortSystem& getDefault();

    /** Tests only: installs a port system (nullptr restores JUCE's); the caller keeps it
        alive while any link uses it. */
    static void setDefault (MidiPortSystem* system) noexcept;
};
} // namespace kelpo
