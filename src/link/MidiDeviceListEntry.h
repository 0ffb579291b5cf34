#pragma once

#include <juce_core/juce_core.h>

#include "link/MidiInputPort.h"
#include "link/MidiOutputPort.h"
#include "link/PacedMidiSender.h"

#include <memory>

namespace kelpo
{
/** One listed MIDI device and, while it is open, its port. Held by reference count in the
    link's device lists; the list's lock guards the port pointers. */
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (const juce::String& deviceName) : name (deviceName) {}

    /** Closes the output (its paced sender first) and then the input. */
    ~MidiDeviceListEntry() override;

    bool isOpen (bool isInput) const noexcept { return isInput ? inDevice != nullptr : outDevice != nullptr; }

    const juce::String name;
    std::unique_ptr<MidiInputPort> inDevice;
    std::unique_ptr<MidiOutputPort> outDevice;
    std::unique_ptr<PacedMidiSender> sender;   // paces transfers to outDevice; goes before it
    int pacedRefusalsReported = 0;             // of sender's refusals, those already shown

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceListEntry)
};
} // namespace kelpo
