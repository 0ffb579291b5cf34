#include <gtest/gtest.h>

#include "support/LinkTestRig.h"

#include <atomic>
#include <thread>

namespace kelpo
{
namespace
{
using test::LinkTestRig;

juce::StringArray listedNames (MIDIConnection& link, bool isInput)
{
    juce::StringArray names;
    auto& entries = link.getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());

    for (auto* entry : entries)
        names.add (entry->name);

    return names;
}

juce::SparseSet<int> openRows (MIDIConnection& link, bool isInput)
{
    juce::SparseSet<int> rows;
    auto& entries = link.getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());

    for (int i = 0; i < entries.size(); ++i)
        if (entries.getObjectPointerUnchecked (i)->isOpen (isInput))
            rows.addRange ({ i, i + 1 });

    return rows;
}

juce::MidiBuffer noteOn()
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    return buffer;
}
} // namespace

TEST (MidiDevices, OnlyTheSynthesizersDevicesAreListedWhileOthersAreHidden)
{
    LinkTestRig rig (false);
    for (auto* name : { "Kelpo-6 MIDI 1", "IAC Bus 1", "KelpoX", "My Kelpo", "kelpo-6 lower case", "Kelpo" })
        rig.ports.addOutput (name);

    auto& link = rig.link();
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false), juce::StringArray ({ "Kelpo-6 MIDI 1", "My Kelpo", "Kelpo" }));

    rig.getProcessor().pluginState.setBoolSetting (hideNonKelpo, false);
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false).size(), 6);
}

TEST (MidiDevices, SelectingARowOpensItsDeviceAndDeselectingClosesIt)
{
    LinkTestRig rig;
    auto& link = rig.link();
    rig.connect();

    EXPECT_TRUE (rig.ports.isStarted (rig.synthInput));
    EXPECT_TRUE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_TRUE (link.isOutputOpen());
    EXPECT_EQ (link.statusLines.read (synthInput), "Opened device.");
    EXPECT_EQ (link.statusLines.read (synthOutput), "Opened device.");

    rig.selectRows (false, {});
    rig.selectRows (true, {});
    EXPECT_FALSE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_FALSE (rig.ports.isOpen (rig.synthInput));
    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (link.statusLines.read (synthOutput), "Closing device.");
    EXPECT_EQ (link.statusLines.read (synthInput), "Closing device");

    rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));
    EXPECT_TRUE (rig.ports.isOpen (rig.synthOutput));
    EXPECT_EQ (link.statusLines.read (synthOutput), "Opened device.");
}

TEST (MidiDevices, ADeviceThatWillNotOpenStaysSelectedWithoutADevice)
{
    LinkTestRig rig;
    rig.ports.setOpenFails (rig.synthOutput, true);
    rig.ports.setOpenFails (rig.synthInput, true);
    auto& link = rig.link();
    link.statusLines.write (synthOutput, "before");
    link.statusLines.write (synthInput, "before");
    rig.connect();

    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (link.getSelector (false).getSelectedRows(), LinkTestRig::rowSet ({ 0 }));
    EXPECT_EQ (link.statusLines.read (synthOutput), "before");

    rig.selectRows (true, {});   // there was nothing to close
    EXPECT_EQ (link.statusLines.read (synthInput), "Device removed from system.");

    EXPECT_FALSE (link.sendToSynth (noteOn(), true, 0, dawNote, "note"));
    EXPECT_EQ (link.statusLines.read (synthOutput), "No Kelpo device available.");
}

TEST (MidiDevices, RescansKeepOpenDevicesWithTheirNames)
{
    LinkTestRig rig (false);
    const auto a = rig.ports.addOutput ("Kelpo-6 A");
    const auto b = rig.ports.addOutput ("Kelpo-6 B");
    auto& link = rig.link();
    link.updateDeviceList (false);
    rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));
    ASSERT_TRUE (rig.ports.isOpen (b));

    // The same names in the same order: nothing changes.
    link.statusLines.write (synthOutput, "quiet");
    link.updateDeviceList (false);
    EXPECT_EQ (openRows (link, false), LinkTestRig::rowSet ({ 1 }));
    EXPECT_EQ (link.statusLines.read (synthOutput), "quiet");

    // Another order: the entry moves with its name and stays open and selected.
    rig.ports.removePort (a);
    rig.ports.addOutput ("Kelpo-6 A");
    link.updateDeviceList (false);
    EXPECT_EQ (listedNames (link, false), juce::StringArray ({ "Kelpo-6 B", "Kelpo-6 A" }));
    EXPECT_EQ (openRows (link, false), LinkTestRig::rowSet ({ 0 }));
    EXPECT_EQ (link.getSelector (false).getSelectedRows(), LinkTestRig::rowSet ({ 0 }));
    EXPECT_TRUE (rig.ports.isOpen (b));
}

TEST (MidiDevices, AVanishedOutputIsClosedAndItsRowGoes)
{
    LinkTestRig rig;
    auto& link = rig.link();
    rig.connect();

    rig.ports.removePort (rig.synthOutput);
    link.updateDeviceList (false);

    EXPECT_EQ (link.statusLines.read (synthOutput), "Closing device.");
    EXPECT_FALSE (link.isOutputOpen());
    EXPECT_EQ (listedNames (link, false).size(), 0);
    EXPECT_EQ (link.getSelector (false).getNumSelectedRows(), 0);
}

TEST (MidiDevices, AnOutputStaysOpenForJobsWhileAnotherIsDeselected)
{
    LinkTestRig rig;
    const auto second = rig.ports.addOutput ("Kelpo-6 MIDI 2");
    std::atomic<int> reachedSecond { 0 };
    rig.ports.setReceiver (second, [&] (const juce::uint8*, int) { ++reachedSecond; });

    auto& link = rig.link();
    link.updateDeviceList (false);
    rig.selectRows (false, LinkTestRig::rowSet ({ 0, 1 }));
    rig.selectRows (false, LinkTestRig::rowSet ({ 1 }));

    EXPECT_TRUE (link.isOutputOpen());
    EXPECT_FALSE (link.sendToSynth (noteOn(), true, 0, dawNote, "note"));
    EXPECT_EQ (reachedSecond.load(), 1);
    EXPECT_EQ (rig.numSent(), 0u);
}

TEST (MidiDevices, TheSynthesizersInputFeedsTheLinkWhileOpen)
{
    LinkTestRig rig;
    auto& link = rig.link();
    rig.connect();

    rig.ports.inject (rig.synthInput, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90));
    EXPECT_TRUE (LinkTestRig::waitFor ([&] { return link.statusLines.read (synthInput) == "Note on: C1 vel = 90"; }));
}

TEST (MidiDevices, ShutdownWhileTheSynthesizerKeepsSendingIsClean)
{
    for (int round = 0; round < 5; ++round)
    {
        LinkTestRig rig;
        rig.connect();
        std::atomic<bool> stop { false };

        std::thread synthesizer ([&]
        {
            while (! stop.load())
                rig.ports.inject (rig.synthInput, juce::MidiMessage::controllerEvent (1, 7, 64));
        });

        rig.destroyProcessor();   // closes the ports before anything they feed goes
        EXPECT_FALSE (rig.ports.isOpen (rig.synthInput));
        stop = true;
        synthesizer.join();
    }
}
} // namespace kelpo
