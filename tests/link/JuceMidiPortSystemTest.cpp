/*
 * Tests JuceMidiPortSystem, the port system built on JUCE's MIDI device lists, and the default
 * port system kept by MidiPortSystem. The name lists must match JUCE's device lists in their
 * order, indexes outside a list open nothing, and the default stays a JuceMidiPortSystem unless
 * another one is installed with setDefault. isCompleteMessage must accept exactly one whole MIDI
 * message and reject anything short, long or mixed.
 */
#include <gtest/gtest.h>

#include "link/JuceMidiPortSystem.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace kelpo
{
namespace
{
// openInput needs a listener; this one drops every message, since no input is ever opened here.
struct IgnoringListener final : MidiPortListener
{
    void handleIncomingMidi (const juce::MidiMessage&) override {}
};

juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;

    for (const auto& d : devices)
        names.add (d.name);

    return names;
}
} // namespace

TEST (JuceMidiPortSystem, ListsThePortsInTheSystemsOrder)
{
    JuceMidiPortSystem system;
    // Compares against JUCE's lists read at the same moment, so the test holds for whatever
    // devices the machine has.
    EXPECT_EQ (system.getInputNames(), namesOf (juce::MidiInput::getAvailableDevices()));
    EXPECT_EQ (system.getOutputNames(), namesOf (juce::MidiOutput::getAvailableDevices()));
}

// Here the lists are empty, so the first index past the end is 0; JUCE must not be asked.
TEST (JuceMidiPortSystem, OpensNothingForAnIndexOutsideTheList)
{
    JuceMidiPortSystem system;
    IgnoringListener listener;
    const auto numInputs = system.getInputNames().size();
    const auto numOutputs = system.getOutputNames().size();

    // -1 is below the range, and the size is the first index past the end; each of these must give
    // nullptr rather than a port.
    for (const auto index : { -1, numInputs, numInputs + 1000 })
        EXPECT_EQ (system.openInput (index, listener), nullptr) << "input " << index;

    for (const auto index : { -1, numOutputs, numOutputs + 1000 })
        EXPECT_EQ (system.openOutput (index), nullptr) << "output " << index;
}

TEST (JuceMidiPortSystem, TheDefaultIsJucesUnlessOneIsInstalled)
{
    EXPECT_NE (dynamic_cast<JuceMidiPortSystem*> (&MidiPortSystem::getDefault()), nullptr);

    JuceMidiPortSystem other;
    MidiPortSystem::setDefault (&other);
    EXPECT_EQ (&MidiPortSystem::getDefault(), &other);

    // Passing nullptr removes the installed system, and the default becomes a JuceMidiPortSystem
    // again.
    MidiPortSystem::setDefault (nullptr);
    EXPECT_NE (&MidiPortSystem::getDefault(), &other);
    EXPECT_NE (dynamic_cast<JuceMidiPortSystem*> (&MidiPortSystem::getDefault()), nullptr);
}

TEST (JuceMidiPortSystem, SendsOnlyWholeMessages)
{
    struct Case { const char* what; std::vector<juce::uint8> bytes; bool whole; };
    // A message is whole when it starts with a status byte, has exactly the number of data bytes
    // that status takes, and has no byte of 0x80 or above among them; a SysEx is whole when it
    // runs from 0xF0 to one closing 0xF7 with only data bytes between.
    const Case cases[] {
        { "note on", { 0x90, 60, 100 }, true },
        { "program change", { 0xC3, 5 }, true },
        { "clock", { 0xF8 }, true },
        { "song position", { 0xF2, 1, 2 }, true },
        { "SysEx", { 0xF0, 0x7D, 0x01, 0x02, 0xF7 }, true },
        { "empty SysEx", { 0xF0, 0xF7 }, true },
        { "nothing", {}, false },
        { "a data byte first", { 60, 100 }, false },
        { "note on cut short", { 0x90, 60 }, false },
        { "note on with a byte too many", { 0x90, 60, 100, 1 }, false },
        { "a status byte as data", { 0x90, 0x80, 100 }, false },
        { "a status byte as the last data byte", { 0x90, 60, 0x90 }, false },
        { "clock with data", { 0xF8, 1 }, false },
        { "end of SysEx alone", { 0xF7 }, false },
        { "SysEx without its end", { 0xF0, 0x7D, 0x01 }, false },
        { "SysEx start alone", { 0xF0 }, false },
        { "SysEx with a status byte inside", { 0xF0, 0x7D, 0x90, 0xF7 }, false },
        { "two SysEx in one", { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (JuceMidiPortSystem::isCompleteMessage (c.bytes.data(), (int) c.bytes.size()), c.whole) << c.what;

    // A null pointer with a positive count is rejected rather than read.
    EXPECT_FALSE (JuceMidiPortSystem::isCompleteMessage (nullptr, 3));
}
} // namespace kelpo
