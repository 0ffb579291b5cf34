#pragma once

#include "link/MidiPortSystem.h"

namespace kelpo
{
/** The operating system's MIDI ports through JUCE. Holds no state: every call asks JUCE
    again, so a port plugged in meanwhile shows up and indices match the current list. */
class JuceMidiPortSystem final : public MidiPortSystem
{
public:
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;

    std::unique_ptr<MidiInputPort> openInput (int index, MidiPortListener& listener) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

    /** True when the bytes are exactly one whole MIDI message: a status byte followed by
        its data bytes, or a SysEx from 0xF0 to its 0xF7 with only data bytes between. */
    static bool isCompleteMessage (const juce::uint8* bytes, int numBytes) noexcept;
};
} // namespace kelpo
