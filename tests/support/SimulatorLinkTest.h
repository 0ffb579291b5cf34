#pragma once

#include <gtest/gtest.h>

#include "support/FakeEditorView.h"
#include "support/Kelpo6Codec.h"
#include "support/LinkTestRig.h"
#include "support/SimulatedKelpo6.h"

#include <functional>
#include <vector>

namespace kelpo::test
{
using Bytes = std::vector<juce::uint8>;

constexpr int simulatorDeadlineMs = 20000;
constexpr juce::uint32 editBufferTimeMs = 150;   // an edit-buffer transfer at the fastest rate, with room

/** The data followed by its checksum, as a decoded reply holds it. */
Bytes withCrc (Bytes data);

/** The 10-byte request of a command. */
Bytes requestBytes (int command, int value);

/** A reply as the synthesizer frames it. */
using kelpo6::frameReply;

/** The link on the simulated synthesizer, at the fastest send rate, with a second output
    (the tap, after the synthesizer's in the list) that records every byte the link sends,
    and a fake editor view registered.

    Before a test starts, the synthesizer is given the plug-in's current preset and the
    status exchange that the timer's first tick starts is seen through: the timer then
    stays quiet until the manual clock has moved on by a second. */
struct SimulatorLinkTest : ::testing::Test
{
    SimulatorLinkTest();
    ~SimulatorLinkTest() override;

    MIDIProcessor& link() { return rig.link(); }
    PluginState& state() { return rig.getProcessor().pluginState; }
    juce::String status (int port) { return link().statusLines.read (port); }

    bool post (int type, const Bytes& data) { return link().postJob (type, data.data(), (int) data.size()); }

    /** Returns once the MIDI thread has been through a whole pass that began after the
        call: every job posted before has been dispatched and every reply that had reached
        the link has been decoded. The no-op job used changes the plug-in only, so it runs
        with or without an output. */
    void waitForAWholePass();

    ::testing::AssertionResult shows (int port, const juce::String& text);

    /** Runs the timer (this thread is the message thread) until the condition holds. Most
        tests keep the clock short of the timer's next once-a-second step, whose status
        request would cross what they are looking at. */
    bool pumpTimer (const std::function<bool()>& condition, bool rescanAllowed = false);

    ::testing::AssertionResult decoded();

    /** Runs the timer until the decoded reply has been handed over. */
    bool handedOver (bool rescanAllowed = false);

    Bytes copyOf (const juce::uint8* block);
    Bytes workingPreset (int index) { return copyOf (state().getWorkingPreset (index)); }
    Bytes storedPreset (int index) { return copyOf (state().getStoredPreset (index)); }
    Bytes editBuffer() { return copyOf (state().getEditBuffer()); }

    LinkTestRig rig { false };
    SimulatedKelpo6 sim { rig.ports };
    FakeEditorView view { &rig.getProcessor().pluginState };
    VirtualMidiPortSystem::PortId tap = -1;
    juce::uint32 quietUntil = 0;
    bool processorGone = false;

private:
    void prime();
};
} // namespace kelpo::test
