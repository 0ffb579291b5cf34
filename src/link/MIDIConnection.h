#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/RingBuffer.h"
#include "link/LinkClock.h"
#include "link/MIDIDeviceListBox.h"
#include "link/MidiDeviceListEntry.h"
#include "link/MidiPortSystem.h"
#include "link/MidiThreadWake.h"
#include "link/StatusLines.h"
#include "link/SynthInputWriter.h"

#include <atomic>
#include <memory>

namespace kelpo
{
/** The link's MIDI connection: the lists of the synthesizer's inputs and outputs, their
    two selector lists, opening and closing ports, the FIFOs the MIDI thread drains, the
    status lines and the activity flags. It is also the MIDI thread itself, whose body the
    MIDI processor supplies.
*/
class MIDIConnection : protected juce::Thread,
                       private juce::Thread::Listener,
                       private MidiPortListener,
                       private SynthInputWriter::Reader
{
public:
    using EntryList = juce::ReferenceCountedArray<MidiDeviceListEntry, juce::CriticalSection>;

    MIDIConnection();
    ~MIDIConnection() override;

    /** Message thread, once a second: rescans the system's devices of one direction. */
    void updateDeviceList (bool isInput);

    /** Opens the device of a row (from the selector list's selection). False when the
        device is not in the system's list any more or refuses to open. */
    bool openDevice (bool isInput, int row);
    void closeDevice (bool isInput, int index);

    /** The position of the row's device name in the system's name list, or -1. */
    static int getSystemDeviceIndex (int row, const EntryList& entries, const juce::StringArray& systemNames);

    /** Whether a device name is listed while only the synthesizer's devices are shown:
        "Kelpo" as a whole word, case-sensitive. */
    static bool isSynthesizerDeviceName (const juce::String& name);

    EntryList& getEntries (bool isInput) noexcept { return isInput ? inputEntries : outputEntries; }
    /** Message thread only: the selector list of one direction, made at its first use. */
    MIDIDeviceListBox& getSelector (bool isInput);

    /** True while at least one output is open: jobs wait for one. */
    bool isOutputOpen() const;

    /** Any thread, the audio thread included: ends the MIDI thread's wait without a lock.
        Every producer calls this after queuing work for the MIDI thread. */
    void wake() noexcept { threadWake.wake(); }

    /** True once the MIDI thread has been asked to end: long sends stop between packets. */
    bool isStopping() const { return threadShouldExit(); }

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

    //==============================================================================
    std::atomic<bool> hideNonKelpo { true };
    std::atomic<bool> autoConnectKelpo { false };
    std::atomic<bool> inputAutoConnected { false };
    std::atomic<bool> outputAutoConnected { false };

    // Raised by the sending and receiving code, taken by the editor's lamps.
    std::atomic<bool> midiInActive { false };
    std::atomic<bool> midiOutActive { false };
    std::atomic<bool> sysExOutActive { false };
    std::atomic<bool> sysExInActive { false };

    StatusLines statusLines;

    /** The cap of a reply's collection: well above the largest reply (a bulk dump collects
        4,276,242 bytes). */
    static constexpr int maximumReplyBytes = 6 * 1024 * 1024;

    /** The synthesizer's input holds a whole reply up to the cap and room for what else the
        synthesizer sends meanwhile, so that a delivery never has to wait for the MIDI
        thread however long that is busy. */
    static constexpr int synthInputFifoSize = maximumReplyBytes + 65536;

    // Producers: the system's MIDI input threads (synthesizer bytes), the editor (channel
    // messages and NRPN entries), the MIDI thread (the synthesizer's NRPN for the timer).
    RingBuffer synthInputFifo { synthInputFifoSize };
    RingBuffer editorMessageFifo { 1024 };
    RingBuffer editorNrpnFifo { 1024 };
    RingBuffer synthNrpnFifo { 1024 };

    /** The one producer of synthInputFifo, fed by every open input. */
    const SynthInputWriter& getSynthInputWriter() const noexcept { return synthInputWriter; }

protected:
    /** Called after an output has opened, with the output list's lock held. */
    virtual void outputOpened() {}

    /** Called after an input has closed. */
    virtual void inputClosed() {}

    /** Stops and closes every device; the owner calls it after stopping the MIDI thread. */
    void closeAllDevices();

    /** The MIDI thread's wait between passes: ends after timeoutMs, at a wake, or when the
        thread is asked to exit. */
    bool waitForWake (int timeoutMs) noexcept { return threadWake.wait (timeoutMs); }

    MidiPortSystem& portSystem;
    LinkClock& clock;

private:
    void handleIncomingMidi (const juce::MidiMessage& message) override;

    // The input side of synthInputFifo.
    void wakeReader() override { wake(); }
    void inputLost (juce::int64 lostMessages, juce::int64 lostBytes) override;

    // Asking the thread to exit (stopThread included) ends its wait at once.
    void exitSignalSent() override { wake(); }

    // The port system is only ever called with no device list's lock held: some hold a
    // lock of their own around every delivery and take it to open or close any port, and
    // the MIDI thread takes the lists' locks to send. Ports are opened first and then
    // swapped in under the lock, and taken out under the lock and then closed.

    /** Closes the entry's port of one direction as deselecting its row does, with the
        status texts of a close; entry may be nullptr (the device went from the system). */
    void closeEntry (MidiDeviceListEntry* entry, bool isInput);

    /** Takes the entry's ports of one direction out under the list's lock and closes them;
        false when it had none. */
    bool closePortsOf (MidiDeviceListEntry& entry, bool isInput);

    /** Stops and deletes an input (none: nothing). */
    static void closeInput (std::unique_ptr<MidiInputPort> device);

    // The thread sleeps on threadWake, never on the framework's own event: these would
    // wake nothing, so nobody may use them.
    using juce::Thread::notify;
    using juce::Thread::wait;

    MidiThreadWake threadWake;
    SynthInputWriter synthInputWriter { synthInputFifo, *this };

    EntryList inputEntries, outputEntries;
    std::unique_ptr<MIDIDeviceListBox> inputSelector, outputSelector;

    JUCE_DECLARE_NON_COPYABLE (MIDIConnection)
};
} // namespace kelpo
