/*
 * Keeps the synthesizer's input and output device lists in step with the system's devices, and
 * opens or closes the ports of each entry as rows of the two selector lists are selected or
 * deselected. Each entry's ports are swapped in or taken out under its list's lock. The port
 * system itself is called with no list lock held, so a port is opened before it is swapped in and
 * closed after it is taken out. Bytes from every open input arrive on system MIDI threads and go
 * straight into the synthesizer's input FIFO through the writer, and open or close events go to
 * the status lines. closeAllDevices, which the destructor also calls, stops every open port so
 * that no late delivery finds its FIFO gone.
 */
#include "link/MIDIConnection.h"

#include <utility>

namespace kelpo
{
MIDIConnection::MIDIConnection()
    : juce::Thread ("KelpoMIDIThread"),
      portSystem (MidiPortSystem::getDefault()),
      clock (LinkClock::getDefault())
{
    // Registers for the thread's exit signal, so that exitSignalSent wakes the MIDI thread out of
    // waitForWake at once.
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
    // Each direction collects its open entries under the lock and closes them only after the lock
    // is released, because closing calls the port system.
    for (auto isInput : { true, false })
    {
        auto& entries = getEntries (isInput);
        juce::ReferenceCountedArray<MidiDeviceListEntry> open;

        {
            const juce::ScopedLock lock (entries.getLock());

            for (auto* entry : entries)
                if (entry->isOpen (isInput))
                    open.add (entry);
        }

        for (auto* entry : open)
            closePortsOf (*entry, isInput);
    }
}

MIDIDeviceListBox& MIDIConnection::getSelector (bool isInput)
{
    // Made on the message thread, not with the link: the host builds the link on a thread
    // of its own, and a list box built there races its own asynchronous updates, which the
    // message thread runs meanwhile.
    auto& selector = isInput ? inputSelector : outputSelector;

    if (selector == nullptr)
        selector = std::make_unique<MIDIDeviceListBox> (isInput ? "Midi Input Selector Kelpo" : "Midi Output Selector Kelpo",
                                                        *this, isInput);

    return *selector;
}

bool MIDIConnection::isSynthesizerDeviceName (const juce::String& name)
{
    // Case-sensitive and whole-word: "Kelpo Synth" matches, but "kelpo" and "KelpoX" do not.
    return name.indexOfWholeWord ("Kelpo") >= 0;
}

int MIDIConnection::getSystemDeviceIndex (int row, const EntryList& entries, const juce::StringArray& systemNames)
{
    const juce::ScopedLock lock (entries.getLock());

    // A row past the end of the list gives -1, and so does a name the system no longer lists.
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return -1;

    // Rows and system indices differ while names are filtered. With system names ["A", "Kelpo 1"]
    // and only "Kelpo 1" kept, row 0 gives index 1, which is what the port system opens.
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
    juce::ReferenceCountedArray<MidiDeviceListEntry> vanished;

    {
        const juce::ScopedLock lock (entries.getLock());
        // When the kept names equal the entries in the same order, nothing is touched: the ports
        // and the selection stay as they are.
        bool unchanged = entries.size() == kept.size();

        for (int i = 0; unchanged && i < kept.size(); ++i)
            unchanged = entries.getObjectPointerUnchecked (i)->name == kept[i];

        if (unchanged)
            return;

        // Walks backwards so that a removal does not shift the rows still to be visited. Open
        // entries are held in vanished so they can be closed after the lock is released.
        for (int i = entries.size(); --i >= 0;)
        {
            auto* entry = entries.getObjectPointerUnchecked (i);

            if (! kept.contains (entry->name))
            {
                if (entry->isOpen (isInput))
                    vanished.add (entry);

                entries.remove (i);
            }
        }

        juce::ReferenceCountedArray<MidiDeviceListEntry> rebuilt;

        // Rebuilt in the system's order, reusing the surviving entry objects so their open ports
        // stay with them. A new name gets a fresh, closed entry. A name listed twice maps both
        // rows to the same entry.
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

        // Row numbers may have moved, so the open rows are recomputed for the selector.
        for (int i = 0; i < entries.size(); ++i)
            if (entries.getObjectPointerUnchecked (i)->isOpen (isInput))
                openRows.addRange ({ i, i + 1 });
    }

    // Off the list already, so nobody else reaches their ports any more.
    for (auto* entry : vanished)
        closeEntry (entry, isInput);

    // This only sets the selection, so reselecting the moved rows opens or closes nothing.
    getSelector (isInput).syncSelectedRows (openRows);
}

bool MIDIConnection::openDevice (bool isInput, int row)
{
    auto& entries = getEntries (isInput);
    const auto systemNames = isInput ? portSystem.getInputNames() : portSystem.getOutputNames();
    MidiDeviceListEntry::Ptr entry;
    int index = -1;

    {
        const juce::ScopedLock lock (entries.getLock());
        index = getSystemDeviceIndex (row, entries, systemNames);

        if (index >= 0)
            entry = entries.getObjectPointerUnchecked (row);
    }

    if (entry == nullptr)
        return false;

    if (isInput)
    {
        // Any input the entry already holds is closed before the device is opened again. Whatever
        // the entry holds at the swap is stopped after the lock is released.
        closePortsOf (*entry, true);
        // This object is the port's listener, so the port's messages reach handleIncomingMidi.
        auto device = portSystem.openInput (index, *this);

        if (device == nullptr)
            return false;

        statusLines.write (synthInput, "Opened device.");
        device->start();
        std::unique_ptr<MidiInputPort> displaced;

        {
            const juce::ScopedLock lock (entries.getLock());
            displaced = std::exchange (entry->inDevice, std::move (device));
        }

        closeInput (std::move (displaced));
        return true;
    }

    // The new output is in place before the old one goes: sends always find one.
    auto device = portSystem.openOutput (index);
    const auto opened = device != nullptr;
    // Each output gets its own sender, paced by the shared clock.
    auto sender = opened ? std::make_unique<PacedMidiSender> (*device, clock) : nullptr;
    std::unique_ptr<PacedMidiSender> oldSender;
    std::unique_ptr<MidiOutputPort> oldDevice;

    {
        const juce::ScopedLock lock (entries.getLock());
        oldSender = std::exchange (entry->sender, std::move (sender));
        oldDevice = std::exchange (entry->outDevice, std::move (device));

        // The refusal count starts again for the new port, and outputOpened runs with the lock
        // still held, as its declaration says.
        if (opened)
        {
            entry->pacedRefusalsReported = 0;
            outputOpened();
        }
    }

    // The sender goes before the port it sends to.
    oldSender.reset();
    oldDevice.reset();

    // A failed open still swaps in nulls, so the entry's previous output has been closed as well.
    if (! opened)
        return false;

    statusLines.write (synthOutput, "Opened device.");
    return true;
}

void MIDIConnection::closeDevice (bool isInput, int index)
{
    auto& entries = getEntries (isInput);
    MidiDeviceListEntry::Ptr entry;

    {
        const juce::ScopedLock lock (entries.getLock());

        if (juce::isPositiveAndBelow (index, entries.size()))
            entry = entries.getObjectPointerUnchecked (index);
    }

    // The entry stays null for an index out of range. For an input this reports the device as
    // removed from the system; for an output nothing happens.
    closeEntry (entry.get(), isInput);
}

void MIDIConnection::closeEntry (MidiDeviceListEntry* entry, bool isInput)
{
    if (isInput)
    {
        // Only a real close of an input calls inputClosed. An entry with no input port falls to
        // the "removed" text, as a null entry does.
        if (entry != nullptr && closePortsOf (*entry, true))
        {
            statusLines.write (synthInput, "Closing device");
            inputClosed();
        }
        else
        {
            statusLines.write (synthInput, "Device removed from system.");
        }

        return;
    }

    if (entry != nullptr && closePortsOf (*entry, false))
        statusLines.write (synthOutput, "Closing device.");
}

bool MIDIConnection::closePortsOf (MidiDeviceListEntry& entry, bool isInput)
{
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<PacedMidiSender> sender;
    std::unique_ptr<MidiOutputPort> output;

    {
        // Only the lock of this direction's list is taken. The entry stays in the list, but
        // without ports.
        const juce::ScopedLock lock (getEntries (isInput).getLock());

        if (isInput)
        {
            input = std::move (entry.inDevice);
        }
        else
        {
            sender = std::move (entry.sender);
            output = std::move (entry.outDevice);
        }
    }

    // Checked before the resets below, which empty the pointers.
    const auto hadPorts = input != nullptr || output != nullptr;

    // The sender goes before the port it sends to.
    sender.reset();
    output.reset();
    closeInput (std::move (input));
    return hadPorts;
}

void MIDIConnection::closeInput (std::unique_ptr<MidiInputPort> device)
{
    // The port is stopped here and deleted when device goes out of scope at the end of the call.
    if (device != nullptr)
        device->stop();
}

void MIDIConnection::handleIncomingMidi (const juce::MidiMessage& message)
{
    // A system MIDI thread, which may hold the port system's own lock: the write never waits.
    synthInputWriter.write (message.getRawData(), message.getRawDataSize());
}

void MIDIConnection::inputLost (juce::int64 lostMessages, juce::int64 lostBytes)
{
    // At most 12 + 19 + 7 + 19 + 6 = 63 characters: always short enough for the line. Kept
    // until the editor has shown it, whatever the MIDI thread writes meanwhile.
    statusLines.writeUntilShown (synthInput, "Input lost: " + juce::String (lostMessages) + " msgs, "
                                                 + juce::String (lostBytes) + " bytes");
}
} // namespace kelpo
