#pragma once

#include "link/LinkClock.h"
#include "link/MidiOutputPort.h"

#include <vector>

namespace kelpo::test
{
/** An output that keeps every message it accepts with the clock's time at sending.
    Safe to use from several threads. */
class RecordingMidiOutputPort final : public MidiOutputPort
{
public:
    struct SentMessage
    {
        std::vector<juce::uint8> bytes;
        juce::uint32 time = 0;
    };

    explicit RecordingMidiOutputPort (LinkClock& clockToRead) noexcept : clock (clockToRead) {}

    /** Records and accepts, or while refusing, records nothing and returns false. */
    bool sendNow (const juce::uint8* bytes, int numBytes) override;

    void setRefusing (bool shouldRefuse);

    std::vector<SentMessage> getSent() const;
    int getNumSent() const;
    int getNumRefused() const;

private:
    LinkClock& clock;
    juce::CriticalSection lock;
    std::vector<SentMessage> sent;
    bool refusing = false;
    int numRefused = 0;

    JUCE_DECLARE_NON_COPYABLE (RecordingMidiOutputPort)
};
} // namespace kelpo::test
