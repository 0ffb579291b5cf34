#include "link/MIDIConnection.h"

namespace kelpo
{
MIDIConnection::MIDIConnection()
    : juce::Thread ("KelpoMIDIThread"),
      portSystem (MidiPortSystem::getDefault()),
      clock (LinkClock::getDefault()),
      inputSelector (std::make_unique<MIDIDeviceListBox> ("Midi Input Selector Kelpo", *this, true)),
      outputSelector (std::make_unique<MIDIDeviceListBox> ("Midi Output Selector Kelpo", *this, false))
{
    addListener (this);
}

MIDIConnection::~MIDIConnection()
{
    // The thread's own destructor signals it to exit once more, after the wake has gone.
    removeListener (this);

    // A late input message must find its FIFO still there: close the ports first.
    closeAllDevices();
}

void MIDIConnection::closeAllDevices()
{
    for (auto* entries : { &inputEntries, &outputEntries })
    {
        const juce::ScopedLock lock (entries->getLock());

        for (auto* entry : *entries)
        {
            closeInput (entry->inDevice);
            entry->sender.reset();
            entry->outDevice.reset();
        }
    }
}

bool MIDIConnection::isSynthesizerDeviceName (const juce::String& name)
{
    return name.indexOfWholeWord ("Kelpo") >= 0;
}

int MIDIConnection::getSystemDeviceIndex (int row, const EntryList& entries, const juce::StringArray& systemNames)
{
    const juce::ScopedLock lock (entries.getLock());

    if (! juce::isPositiveAndBelow (row, entries.size()))
        return -1;

    return systemNames.indexOf (entries.getObjectPointerUnchecked (row)->name);
}

bool MIDIConnection::isOutputOpen() const
{
    const juce::ScopedLock lock (outputEntries.getLock());

    for (auto* entry : outputEntries)
        if (entry->outDevice != nullptr)
            return true;

    return false;
}

void MIDIConnection::updateDeviceList (bool isInput)
{
    const auto systemNames = isInput ? portSystem.getInputNames() : portSystem.getOutputNames();
    juce::StringArray kept;

    for (const auto& name : systemNames)
        if (! hideNonKelpo.load() || isSynthesizerDeviceName (name))
            kept.add (name);

    auto& entries = getEntries (isInput);
    juce::SparseSet<int> openRows;

    {
        const juce::ScopedLock lock (entries.getLock());
        bool unchanged = entries.size() == kept.size();

        for (int i = 0; unchanged && i < kept.size(); ++i)
            unchanged = entries.getObjectPointerUnchecked (i)->name == kept[i];

        if (unchanged)
            return;

        for (int i = entries.size(); --i >= 0;)
        {
            auto* entry = entries.getObjectPointerUnchecked (i);

            if (! kept.contains (entry->name))
            {
                if (entry->isOpen (isInput))
                    closeDevice (isInput, i);

                entries.remove (i);
            }
        }

        juce::ReferenceCountedArray<MidiDeviceListEntry> rebuilt;

        for (const auto& name : kept)
        {
            MidiDeviceListEntry::Ptr match;

            for (auto* entry : entries)
                if (entry->name == name)
                {
                    match = entry;
                    break;
                }

            rebuilt.add (match != nullptr ? match : MidiDeviceListEntry::Ptr (new MidiDeviceListEntry (name)));
        }

        entries.clear();

        for (auto* entry : rebuilt)
            entries.add (entry);

        for (int i = 0; i < entries.size(); ++i)
            if (entries.getObjectPointerUnchecked (i)->isOpen (isInput))
                openRows.addRange ({ i, i + 1 });
    }

    getSelector (isInput).syncSelectedRows (openRows);
}

bool MIDIConnection::openDevice (bool isInput, int row)
{
    auto& entries = getEntries (isInput);
    const auto systemNames = isInput ? portSystem.getInputNames() : portSystem.getOutputNames();
    const juce::ScopedLock lock (entries.getLock());
    const auto index = getSystemDeviceIndex (row, entries, systemNames);

    if (index < 0)
        return false;

    auto* entry = entries.getObjectPointerUnchecked (row);

    if (isInput)
    {
        closeInput (entry->inDevice);
        entry->inDevice = portSystem.openInput (index, *this);

        if (entry->inDevice == nullptr)
            return false;

        statusLines.write (synthInput, "Opened device.");
        entry->inDevice->start();
        return true;
    }

    entry->sender.reset();
    entry->outDevice = portSystem.openOutput (index);

    if (entry->outDevice == nullptr)
        return false;

    entry->sender = std::make_unique<PacedMidiSender> (*entry->outDevice, clock);
    entry->pacedRefusalsReported = 0;
    statusLines.write (synthOutput, "Opened device.");
    outputOpened();
    return true;
}

void MIDIConnection::closeDevice (bool isInput, int index)
{
    auto& entries = getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());
    auto* entry = juce::isPositiveAndBelow (index, entries.size()) ? entries.getObjectPointerUnchecked (index) : nullptr;

    if (isInput)
    {
        if (entry != nullptr && entry->inDevice != nullptr)
        {
            const auto lostBefore = synthInputWriter.getLostMessages();
            closeInput (entry->inDevice);
            statusLines.write (synthInput, "Closing device");
            inputClosed();

            // A delivery given up for the close is still told, after the close's own text.
            if (synthInputWriter.getLostMessages() != lostBefore)
                inputLost (synthInputWriter.getLostMessages(), synthInputWriter.getLostBytes());
        }
        else
        {
            statusLines.write (synthInput, "Device removed from system.");
        }

        return;
    }

    if (entry != nullptr && entry->outDevice != nullptr)
    {
        statusLines.write (synthOutput, "Closing device.");
        entry->sender.reset();
        entry->outDevice.reset();
    }
}

void MIDIConnection::closeInput (std::unique_ptr<MidiInputPort>& device)
{
    if (device == nullptr)
        return;

    ++inputsClosing;
    synthInputWriter.wakeWaitingWriter();
    device->stop();
    device.reset();
    --inputsClosing;
}

void MIDIConnection::handleIncomingMidi (const juce::MidiMessage& message)
{
    // A system MIDI thread, never the audio thread: the delivery may wait for room.
    synthInputWriter.write (message.getRawData(), message.getRawDataSize());
}

bool MIDIConnection::isWorthWaitingForRoom() const
{
    return inputsClosing.load() == 0 && isThreadRunning() && ! threadShouldExit();
}

void MIDIConnection::inputLost (juce::int64 lostMessages, juce::int64 lostBytes)
{
    // At most 12 + 19 + 7 + 19 + 6 = 63 characters: always short enough for the line.
    statusLines.write (synthInput, "Input lost: " + juce::String (lostMessages) + " msgs, "
                                       + juce::String (lostBytes) + " bytes");
}

void MIDIConnection::exitSignalSent()
{
    // Asking the thread to exit (stopThread included) ends its wait at once, and a
    // delivery waiting for room gives up: nobody drains the input any more.
    wake();
    synthInputWriter.wakeWaitingWriter();
}
} // namespace kelpo
