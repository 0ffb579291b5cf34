/*
 * Records each accepted send with the clock time, which is read before this port's lock is taken,
 * so this lock is never held while the clock's own lock is taken.
 */
#include "support/RecordingMidiOutputPort.h"

namespace kelpo::test
{
bool RecordingMidiOutputPort::sendNow (const juce::uint8* bytes, int numBytes)
{
    const auto time = clock.getMillisecondCounter();
    const juce::ScopedLock sl (lock);

    // A refused send, or a null or empty buffer, stores nothing and only counts in numRefused.
    if (refusing || bytes == nullptr || numBytes <= 0)
    {
        ++numRefused;
        return false;
    }

    sent.push_back ({ std::vector<juce::uint8> (bytes, bytes + numBytes), time });
    return true;
}

void RecordingMidiOutputPort::setRefusing (bool shouldRefuse)
{
    const juce::ScopedLock sl (lock);
    refusing = shouldRefuse;
}

std::vector<RecordingMidiOutputPort::SentMessage> RecordingMidiOutputPort::getSent() const
{
    const juce::ScopedLock sl (lock);
    // Returned by value, so the caller can go through it while sends continue on other threads.
    return sent;
}

int RecordingMidiOutputPort::getNumSent() const
{
    const juce::ScopedLock sl (lock);
    return (int) sent.size();
}

int RecordingMidiOutputPort::getNumRefused() const
{
    const juce::ScopedLock sl (lock);
    return numRefused;
}
} // namespace kelpo::test
