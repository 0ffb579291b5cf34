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
    MIDIDeviceListBox& getSelector (bool isInput) noexcept { return isInput ? *inputSelector : *outputSelector; }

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

    // Producers: the system's MIDI input thread (synthesizer bytes), the editor (channel
    // messages and NRPN entries), the MIDI thread (the synthesizer's NRPN for the timer).
    RingBuffer synthInputFifo { 16384 };
    RingBuffer editorMessageFifo { 1024 };
    RingBuffer editorNrpnFifo { 1024 };
    RingBuffer synthNrpnFifo { 1024 };

    /** The one producer of synthInputFifo, fed by every open input. */
    const SynthInputWriter& getSynthInputWriter() const noexcept { return synthInputWriter; }

protected:
    /** Called after an output has opened, with the output list's lock held. */
    virtual void outputOpened() {}

    /** Called after an input has closed, with the input list's lock held. */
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
    bool isWorthWaitingForRoom() const override;
    void inputLost (juce::int64 lostMessages, juce::int64 lostBytes) override;

    // Asking the thread to exit (stopThread included) ends its wait at once.
    void exitSignalSent() override;

    /** Stops and deletes an open input; a delivery waiting for room meanwhile gives up,
        since stopping waits for it. */
    void closeInput (std::unique_ptr<MidiInputPort>& device);

    // The thread sleeps on threadWake, never on the framework's own event: these would
    // wake nothing, so nobody may use them.
    using juce::Thread::notify;
    using juce::Thread::wait;

    MidiThreadWake threadWake;
    SynthInputWriter synthInputWriter { synthInputFifo, *this };
    std::atomic<int> inputsClosing { 0 };

    EntryList inputEntries, outputEntries;
    std::unique_ptr<MIDIDeviceListBox> inputSelector, outputSelector;

    JUCE_DECLARE_NON_COPYABLE (MIDIConnection)
};
} // namespace kelpo
