/*
 * Drives MIDIProcessor's message-thread timer through LinkTestRig. test::pumpMessagesUntil lets
 * the timer run on the test thread, while LinkTestRig::waitFor only waits, so a hand-over can be
 * held back until a test has everything set up. FakeEditorView records each call the timer makes;
 * tickIndicators arrives on every tick, so those calls count ticks. waitForAWholePass brings the
 * MIDI thread to a known point, and the rig's clock, not wall time, decides when the once-a-second
 * step comes. The tests cover parameters moved by the synthesizer and by program changes, panel
 * refreshes, patch lists, status lines, lamps, reply delivery, device scans and status requests.
 */
#include <gtest/gtest.h>

#include "core/HostParameterTable.h"

#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "support/FakeEditorView.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/SimulatedKelpo6.h"
#include "support/SimulatorLinkTest.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The link's 40 ms timer on the message thread (the test thread, while it pumps messages):
// what it hands to the host parameters and to an open editor, and its once-a-second step.
namespace kelpo
{
namespace
{
using test::FakeEditorView;
using test::LinkTestRig;
using test::SimulatedKelpo6;
using Bytes = std::vector<juce::uint8>;
using Call = FakeEditorView::Call;

namespace kelpo6 = test::kelpo6;

using test::editBufferTimeMs;
using test::withCrc;

constexpr int deadlineMs = test::simulatorDeadlineMs;

/** Returns once the MIDI thread has been through a whole pass that began after the call.
    The no-op job used changes the plug-in only, so it runs with or without an output. */
void waitForAWholePass (MIDIProcessor& link)
{
    // Each round waits until the MIDI thread has taken the previous job before posting a no-op
    // selectPreset. waitFor pumps no messages, so the timer stays still meanwhile.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link.isJobPending(); }, deadlineMs));
        ASSERT_TRUE (link.postJob (MidiJob::selectPreset, nullptr, 0));
    }

    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link.isJobPending(); }, deadlineMs));
}

/** A link with a fake editor view and, unless a test adds some, no devices: the timer
    calls the view on every tick while it is registered, so its ticks can be counted. */
struct ViewedLink : ::testing::Test
{
    ViewedLink() { link().setEditorView (&view); }

    // The destructor body runs before rig and view are destroyed, so the view is unhooked and the
    // editor closed while both still exist.
    ~ViewedLink() override
    {
        link().setEditorView (nullptr);
        link().setEditorState (false, -1);
    }

    MIDIProcessor& link() { return rig.link(); }
    PluginState& state() { return rig.getProcessor().pluginState; }

    /** Runs the timer for n more ticks. */
    void ticks (int n)
    {
        // pumpMessagesUntil runs the message loop, so the timer ticks while this waits.
        const auto target = view.count (Call::tickIndicators) + n;
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view.count (Call::tickIndicators) >= target; }, deadlineMs));
    }

    std::vector<FakeEditorView::Record> callsOfLastTicks (Call call, size_t since)
    {
        std::vector<FakeEditorView::Record> matching;
        const auto& calls = view.getCalls();

        // Only calls recorded from index since onward count, so earlier ticks are left out.
        for (auto i = since; i < calls.size(); ++i)
            if (calls[i].call == call)
                matching.push_back (calls[i]);

        return matching;
    }

    juce::StringArray listedNames (bool isInput)
    {
        juce::StringArray names;
        auto& entries = link().getEntries (isInput);
        // Holds the list's own lock while the names are copied out.
        const juce::ScopedLock lock (entries.getLock());

        for (auto* entry : entries)
            names.add (entry->name);

        return names;
    }

    LinkTestRig rig { false };
    // Declared after rig because it is built from the processor's pluginState, which rig must
    // already hold.
    FakeEditorView view { &rig.getProcessor().pluginState };
};
} // namespace

//==============================================================================
namespace
{
/** What a host sees of one parameter: its gestures and values, in order. */
struct HostAutomation : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { events.push_back ("value " + juce::String (value, 6)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    // Kept as text so that the order of begin, value and end can be compared.
    std::vector<juce::String> events;
};

// Controllers 99 and 98 select the NRPN by module and parameter. Controllers 6 and 38 then carry
// the value's high and low 7 bits, all on channel 1.
std::vector<juce::uint8> nrpnControllers (int module, int parameter, int msb, int lsb)
{
    return { 0xB0, 99, (juce::uint8) module, 0xB0, 98, (juce::uint8) parameter,
             0xB0, 6, (juce::uint8) msb, 0xB0, 38, (juce::uint8) lsb };
}
} // namespace

TEST (TimerHandOverNrpn, TheSynthesizersNrpnMovesHostParametersInsideGesturesAndIsNotSentBack)
{
    LinkTestRig rig;
    rig.connect();
    auto& processor = rig.getProcessor();

    // Two unipolar levels of 0..4095: wire value 8192 + v is v.
    struct Case { int module; int wireValue; int expected; };
    // Each wire value is split into two 7-bit halves. 8192 + 100 = 8292 goes as 64 and 100, and
    // 8192 + 4000 = 12192 goes as 95 and 32.
    const Case cases[] { { 2, 8192 + 100, 100 }, { 9, 8192 + 4000, 4000 } };

    std::vector<HostAutomation> hosts (std::size (cases));
    std::vector<KelpoPluginParameter*> parameters;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* parameter = processor.findParameterForNRPN (cases[i].module, 1);
        ASSERT_NE (parameter, nullptr);
        parameter->addListener (&hosts[i]);
        parameters.push_back (parameter);

        const auto controllers = nrpnControllers (cases[i].module, 1, cases[i].wireValue / 128, cases[i].wireValue % 128);

        // Injected three bytes at a time, one controller message each.
        for (size_t b = 0; b < controllers.size(); b += 3)
            ASSERT_TRUE (rig.ports.inject (rig.synthInput, controllers.data() + b, 3));
    }

    // No editor is open: the timer moves the parameters all the same.
    ASSERT_TRUE (test::pumpMessagesUntil ([&]
    {
        return hosts[0].events.size() == 3 && hosts[1].events.size() == 3;
    }, deadlineMs));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].module);
        EXPECT_EQ (hosts[i].events.front(), "begin");
        EXPECT_TRUE (hosts[i].events[1].startsWith ("value "));
        EXPECT_EQ (hosts[i].events.back(), "end");
        EXPECT_EQ (parameters[i]->get(), cases[i].expected);
        parameters[i]->removeListener (&hosts[i]);
    }

    // Had the parameters taken the change for the host's own, the MIDI thread would have
    // sent it back by now.
    waitForAWholePass (rig.link());

    // Any status byte 0xBn is a controller message on some channel, which here would be the value
    // sent back.
    for (const auto& message : rig.takeSent())
        EXPECT_NE (message[0] & 0xF0, 0xB0) << "a controller went back to the synthesizer";
}

namespace
{
// Writes the low numBytes bytes, least significant first. The cast keeps negative values in two's
// complement, so -1000 in two bytes is 0x18 0xFC.
void putLittleEndian (juce::uint8* location, int numBytes, int value)
{
    for (int i = 0; i < numBytes; ++i)
        location[i] = (juce::uint8) ((juce::uint32) value >> (8 * i));
}
} // namespace

TEST (TimerHandOverPresets, ANewProgramSetsEveryHostParameterFromItsPatchAndSendsNothingBack)
{
    LinkTestRig rig;
    rig.connect();
    auto& processor = rig.getProcessor();
    auto& state = processor.pluginState;

    // Preset 7 with fields that no factory patch is likely to hold in those places.
    Bytes record (state.getStoredPreset (7), state.getStoredPreset (7) + PluginState::patchSize);
    auto* module1 = record.data() + 208;            // block 0
    auto* module3 = record.data() + 208 + 2 * 108;  // block 2, an oscillator pitch
    auto* module5 = record.data() + 208 + 4 * 108;  // block 4
    // The pitch case stores its value relative to this signed field of the same block, so the
    // expected value does not depend on what preset 7 holds there.
    const auto module3BaseOffset = (juce::int16) (module3[58] | (module3[59] << 8));

    struct Case { int module, parameter; juce::uint8* at; int size, stored, expected; };
    const Case cases[] {
        { 1, 20, module1 + 46, 2, -1000, -1000 },                          // a signed amount
        { 1, 25, module1 + 50, 2, 4000, 4000 },                            // an LFO frequency
        { 5, 11, module5 + 8, 4, 115027, 394 },                            // an envelope time
        { 5, 14, module5 + 16, 4, 312076, 0 },                             // the longest time
        { 3, 1, module3 + 0, 4, 36000 - module3BaseOffset, 12000 },        // the top pitch, unshifted
        { 0, 36, record.data() + 76 + 2, 2, 3000, 3000 },                  // EG1 sustain
        { 0, 4, record.data() + 44 + 2, 2, -20, 0 },                       // a clock-synced LFO1: 0 is the lowest
    };

    for (const auto& c : cases)
        putLittleEndian (c.at, c.size, c.stored);

    // The header is renewed after every field is written, and storePreset must succeed before the
    // test goes on.
    Records::renewHeader (record.data(), Records::patch);
    ASSERT_TRUE (state.storePreset (7, record.data()));

    // The parameters show something else before the program change.
    for (const auto& c : cases)
    {
        auto* parameter = processor.findParameterForNRPN (c.module, c.parameter);
        // Shows 1 where 0 is expected and 0 elsewhere. The ASSERT_NE confirms that the parameter
        // now differs, so the later checks can pass only through the program change.
        const auto other = c.expected == 0 ? 1 : 0;
        parameter->showWireValue (HostParameterTable::toWireValue (c.module, c.parameter, other), true);
        ASSERT_NE (parameter->get(), c.expected) << c.module << "/" << c.parameter;
    }

    // Drops what was sent so far, so the final check sees only what follows the program change.
    rig.takeSent();
    processor.setCurrentProgram (7);

    // At once, before the MIDI thread has made the preset current.
    for (const auto& c : cases)
        EXPECT_EQ (processor.findParameterForNRPN (c.module, c.parameter)->get(), c.expected) << c.module << "/" << c.parameter;

    // The values must also hold while the timer runs, so no later hand-over may overwrite them.
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        for (const auto& c : cases)
            if (processor.findParameterForNRPN (c.module, c.parameter)->get() != c.expected)
                return false;

        return true;
    }, deadlineMs));

    for (const auto& c : cases)
        EXPECT_EQ (processor.findParameterForNRPN (c.module, c.parameter)->get(), c.expected) << c.module << "/" << c.parameter;

    // Had the parameters taken the values for the host's own, the MIDI thread would have
    // sent them to the synthesizer and changed the working copy.
    waitForAWholePass (rig.link());

    for (const auto& message : rig.takeSent())
        EXPECT_NE (message[0] & 0xF0, 0xB0) << "a controller went to the synthesizer";

    const juce::ScopedLock lock (state.getPresetLock());
    // The working copy of preset 7 must still equal the stored record, byte for byte.
    EXPECT_EQ (std::memcmp (state.getWorkingPreset (7), record.data(), (size_t) PluginState::patchSize), 0);
}

//==============================================================================
using TimerHandOverPanel = ViewedLink;

TEST_F (TimerHandOverPanel, ARefreshIsHandedOverOnceAndThenTheMidiThreadMayRefreshAgain)
{
    link().setEditorState (true, 0);
    ticks (1);
    view.clear();

    auto rename = [this] (const char* name16)
    {
        const juce::ScopedLock lock (state().getPresetLock());
        Records::setPatchName (name16, state().getCurrentPreset());
        Records::renewHeader (state().getCurrentPreset(), Records::patch);
    };

    auto editBufferName = [this]
    {
        const juce::ScopedLock lock (state().getPresetLock());
        return Records::getPatchName (state().getEditBuffer());
    };

    rename ("First refresh   ");
    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    // waitFor does not pump, so the timer cannot take the refresh yet. The check below shows that
    // the MIDI thread has copied the renamed preset into the edit buffer.
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().panelRefreshPending.load(); }, deadlineMs));
    EXPECT_EQ (editBufferName(), "First refresh   ");

    // While the panel has the edit buffer the MIDI thread leaves it alone.
    rename ("Second refresh  ");
    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    waitForAWholePass (link());
    // Still the first name after a whole pass: the second refresh was not carried out while the
    // first one waited.
    EXPECT_EQ (editBufferName(), "First refresh   ");
    EXPECT_TRUE (link().panelRefreshPending.load());

    // Pumping lets the timer take the first refresh. The second refresh, held back until then,
    // follows with the new name.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view.count (Call::updateControlsFromPatch) == 2; }, deadlineMs));
    const auto refreshes = view.callsOf (Call::updateControlsFromPatch);
    EXPECT_EQ (Records::getPatchName (refreshes[0].bytes.data()), "First refresh   ");
    EXPECT_EQ (Records::getPatchName (refreshes[1].bytes.data()), "Second refresh  ");

    // Once taken, a refresh is not handed over again.
    ticks (3);
    EXPECT_EQ (view.count (Call::updateControlsFromPatch), 2);
    EXPECT_FALSE (link().panelRefreshPending.load());
    // Every view call came on the message thread.
    EXPECT_EQ (view.getCallsOffTheMessageThread(), 0);
}

TEST_F (TimerHandOverPanel, WithoutAnEditorNoRefreshWaitsForTheTimer)
{
    // The fixture never opens the editor, so the MIDI thread refreshes the edit buffer without
    // setting panelRefreshPending.
    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    waitForAWholePass (link());
    EXPECT_FALSE (link().panelRefreshPending.load());

    // The edit buffer is refreshed all the same.
    const juce::ScopedLock lock (state().getPresetLock());
    EXPECT_EQ (std::memcmp (state().getEditBuffer(), state().getCurrentPreset(), (size_t) PluginState::patchSize), 0);
}

//==============================================================================
using TimerHandOverPatchList = ViewedLink;

TEST_F (TimerHandOverPatchList, RebuiltWhenAPresetChangesOrTheCurrentOneStartsOrStopsDifferingFromItsCopy)
{
    link().setEditorState (true, 0);

    struct Step { const char* what; std::function<void()> change; int rebuilds; };
    // A rebuild follows a change of currentModified, not its value. Setting it true twice rebuilds
    // once, and turning it false rebuilds again.
    const Step steps[] {
        { "the first tick after opening", [] {}, 1 },
        { "nothing changed", [] {}, 0 },
        { "a preset renamed", [this] { state().changePresetName (4, "Renamed"); }, 1 },
        { "the current preset now differs", [this] { state().currentModified = true; }, 1 },
        { "it still differs", [this] { state().currentModified = true; }, 0 },
        { "it matches again", [this] { state().currentModified = false; }, 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        const auto before = view.count (Call::updatePatchList);
        ticks (3);
        EXPECT_EQ (view.count (Call::updatePatchList) - before, step.rebuilds);
        // The flag is left cleared after each step's ticks, the rename's included.
        EXPECT_FALSE (state().presetsChanged.load());
    }
}

//==============================================================================
using TimerHandOverStatusLines = ViewedLink;

TEST_F (TimerHandOverStatusLines, EachLineIsShownOnceAfterEveryWrite)
{
    ticks (1);
    const auto since = view.getCalls().size();

    link().statusLines.write (synthInput, "from the synthesizer");
    link().statusLines.write (synthOutput, "to the synthesizer");
    link().statusLines.write (dawInput, "from the host");
    link().statusLines.write (dawOutput, "to the host");
    ticks (3);

    auto shown = callsOfLastTicks (Call::showPortMessage, since);
    ASSERT_EQ (shown.size(), 4u);
    // Each line's number equals its port, so synthInput to dawOutput come as 0 to 3, in the order
    // written.
    const char* texts[] { "from the synthesizer", "to the synthesizer", "from the host", "to the host" };

    for (int port = 0; port < 4; ++port)
    {
        EXPECT_EQ (shown[(size_t) port].number, port);
        EXPECT_EQ (shown[(size_t) port].text, texts[port]);
    }

    // The same text written again is shown again, once.
    const auto again = view.getCalls().size();
    link().statusLines.write (dawInput, "from the host");
    ticks (3);
    shown = callsOfLastTicks (Call::showPortMessage, again);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].number, (int) dawInput);
    EXPECT_EQ (shown[0].text, "from the host");
}

//==============================================================================
using TimerHandOverLamps = ViewedLink;

TEST_F (TimerHandOverLamps, EachActivityFlagLightsItsLampOnceAndIsCleared)
{
    ticks (1);

    struct Case { const char* what; std::atomic<bool>* flag; LinkEditorView::Lamp lamp; };
    const Case cases[] {
        { "MIDI in", &link().midiInActive, LinkEditorView::midiInLamp },
        { "MIDI out", &link().midiOutActive, LinkEditorView::midiOutLamp },
        { "SysEx out", &link().sysExOutActive, LinkEditorView::sysExOutLamp },
        { "SysEx in", &link().sysExInActive, LinkEditorView::sysExInLamp },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto since = view.getCalls().size();
        *c.flag = true;
        ticks (3);

        const auto lit = callsOfLastTicks (Call::lightActivityLamp, since);
        ASSERT_EQ (lit.size(), 1u);
        EXPECT_EQ (lit[0].number, (int) c.lamp);
        // The timer clears each flag once it has lit the lamp.
        EXPECT_FALSE (c.flag->load());
    }

    // All at once: in lamp order, within one tick.
    const auto since = view.getCalls().size();

    for (const auto& c : cases)
        *c.flag = true;

    ticks (1);
    const auto lit = callsOfLastTicks (Call::lightActivityLamp, since);
    ASSERT_EQ (lit.size(), 4u);

    for (int lamp = 0; lamp < 4; ++lamp)
        EXPECT_EQ (lit[(size_t) lamp].number, lamp);
}

//==============================================================================
using TimerHandOverJobLamp = ViewedLink;

TEST_F (TimerHandOverJobLamp, ShowsWhetherAJobIsPendingOnEveryTick)
{
    link().setEditorState (true, 2);
    ASSERT_TRUE (link().postJob (MidiJob::requestPatch, nullptr, 0));   // no output: it waits
    ticks (1);
    view.clear();
    ticks (3);

    auto shown = view.callsOf (Call::showJobPending);
    // One showJobPending per tick, each true while the requestPatch job waits for an output.
    EXPECT_EQ (shown.size(), (size_t) view.count (Call::tickIndicators));
    EXPECT_TRUE (std::all_of (shown.begin(), shown.end(), [] (const auto& r) { return r.flag; }));

    // Adding an output and selecting its row lets the MIDI thread take the waiting job. Afterwards
    // every tick shows false.
    rig.ports.addOutput ("Kelpo-6 MIDI 1");
    link().updateDeviceList (false);
    rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return ! link().isJobPending(); }, deadlineMs));

    view.clear();
    ticks (3);
    shown = view.callsOf (Call::showJobPending);
    EXPECT_EQ (shown.size(), (size_t) view.count (Call::tickIndicators));
    EXPECT_TRUE (std::none_of (shown.begin(), shown.end(), [] (const auto& r) { return r.flag; }));
}

//==============================================================================
/** The link on the simulated synthesizer with the fake view: the synthesizer is given the
    plug-in's current preset and the status exchange that the timer's first tick starts is
    seen through, so that the timer stays quiet until the clock moves on by a second. */
struct TimerHandOverDelivery : ViewedLink
{
    TimerHandOverDelivery()
    {
        state().setIntSetting (MIDIsendRate, 1);
        // sim is a member, built before this body runs, so its ports exist when both lists are
        // scanned and row 0 is selected in each.
        link().updateDeviceList (true);
        link().updateDeviceList (false);
        rig.selectRows (true, LinkTestRig::rowSet ({ 0 }));
        rig.selectRows (false, LinkTestRig::rowSet ({ 0 }));

        EXPECT_TRUE (link().postJob (MidiJob::sendEditBuffer, nullptr, 0));
        waitForAWholePass (link());
        // rig.advance lets editBufferTimeMs pass for the transfer to finish, and the simulator
        // must then have received it.
        EXPECT_TRUE (rig.advance (editBufferTimeMs));
        EXPECT_TRUE (sim.waitForTransfers (1, deadlineMs));

        link().setEditorState (true, 1);
        // Waiting until the status line was shown and replyForUI is clear lets each test start
        // with nothing in flight.
        EXPECT_TRUE (test::pumpMessagesUntil ([&]
        {
            return view.hasShown ("Received status", synthInput) && ! link().replyForUI.load();
        }, deadlineMs));
        waitForAWholePass (link());
        // The logs are cleared so that each test sees only its own traffic.
        sim.clearLog();
        view.clear();
    }

    ::testing::AssertionResult decoded()
    {
        // waitFor does not pump, so the timer cannot deliver and clear the reply before it is
        // seen. On failure the input's status line is quoted.
        if (LinkTestRig::waitFor ([&] { return link().replyForUI.load(); }, deadlineMs))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "no reply decoded; the input's status line reads \""
                                             << link().statusLines.read (synthInput) << "\"";
    }

    SimulatedKelpo6 sim { rig.ports };
};

TEST_F (TimerHandOverDelivery, ATickHandsEverythingOverInItsOrder)
{
    link().setEditorState (true, 2);
    ASSERT_TRUE (link().postJob (MidiJob::requestInfo, nullptr, 0));
    ASSERT_TRUE (decoded());

    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().panelRefreshPending.load(); }, deadlineMs));
    state().presetsChanged = true;
    link().statusLines.write (dawInput, "from the host");

    // Until this pump nothing could tick, so the reply, the refresh, presetsChanged and the host
    // line all meet in one tick. updateValueDisplay ends that tick, so the records up to it are
    // that one tick.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return view.count (Call::updateValueDisplay) >= 1; }, deadlineMs));

    std::vector<Call> firstTick;
    std::vector<FakeEditorView::Record> records;

    for (const auto& record : view.getCalls())
    {
        firstTick.push_back (record.call);
        records.push_back (record);

        if (record.call == Call::updateValueDisplay)
            break;
    }

    // Three port lines: two from the info exchange and the host line written above. The fourth
    // port had nothing new.
    EXPECT_EQ (firstTick, (std::vector<Call> { Call::updateControlsFromPatch, Call::updatePatchList,
                                               Call::showPortMessage, Call::showPortMessage, Call::showPortMessage,
                                               Call::showJobPending, Call::lightActivityLamp, Call::lightActivityLamp,
                                               Call::tickIndicators, Call::deliverReply, Call::updateValueDisplay }));

    ASSERT_EQ (records.size(), 11u);
    EXPECT_EQ (records[2].text, "Received Kelpo info");
    EXPECT_EQ (records[2].number, (int) synthInput);
    EXPECT_EQ (records[3].text, "SysEx: Info request");
    EXPECT_EQ (records[4].text, "from the host");
    // The job lamp shows nothing pending once the reply is in.
    EXPECT_FALSE (records[5].flag);
    EXPECT_EQ (records[6].number, (int) LinkEditorView::sysExOutLamp);
    EXPECT_EQ (records[7].number, (int) LinkEditorView::sysExInLamp);
    // The reply kind is info, and the bytes are the simulator's info block as wrapped by withCrc.
    EXPECT_EQ (records[9].number, info);
    EXPECT_TRUE (records[9].bytes == withCrc (sim.getInfo()));
    EXPECT_FALSE (link().replyForUI.load());
}

TEST_F (TimerHandOverDelivery, AReplyOfNoKindIsClearedWithoutADelivery)
{
    // A status request with a one-byte zero payload decodes to a reply of kind noData.
    ASSERT_TRUE (link().postJob (MidiJob::requestStatus, Bytes { 0 }.data(), 1));
    ASSERT_TRUE (decoded());
    EXPECT_EQ (link().getReplyKind(), noData);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! link().replyForUI.load(); }, deadlineMs));
    ticks (2);
    // The timer clears such a reply without calling deliverReply.
    EXPECT_EQ (view.count (Call::deliverReply), 0);
}

TEST_F (TimerHandOverDelivery, AnEditorWithoutAViewLeavesNothingWaitingForTheTimer)
{
    // The editor is open but no view is registered, and the timer still clears both the reply and
    // the refresh flag.
    link().setEditorView (nullptr);
    link().setEditorState (true, 2);

    ASSERT_TRUE (link().postJob (MidiJob::requestInfo, nullptr, 0));
    ASSERT_TRUE (decoded());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! link().replyForUI.load(); }, deadlineMs));

    ASSERT_TRUE (link().postJob (MidiJob::refreshPanel, nullptr, 0));
    ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().panelRefreshPending.load(); }, deadlineMs));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! link().panelRefreshPending.load(); }, deadlineMs));

    // With the view back the next reply is delivered, and only that one.
    link().setEditorView (&view);
    ASSERT_TRUE (link().postJob (MidiJob::requestPattern, nullptr, 0));
    ASSERT_TRUE (decoded());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! link().replyForUI.load(); }, deadlineMs));

    // Only the pattern reply reaches the restored view. The info reply from the time without a
    // view was not kept for it.
    const auto delivered = view.callsOf (Call::deliverReply);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].number, singlePattern);
    EXPECT_TRUE (delivered[0].bytes == withCrc (sim.getPattern()));
}

//==============================================================================
struct TimerHandOverDevices : ViewedLink
{
    std::vector<test::VirtualMidiPortSystem::PortId> addPair (const char* name)
    {
        // An input and an output with the same name.
        return { rig.ports.addInput (name), rig.ports.addOutput (name) };
    }

    bool isConnected (const std::vector<test::VirtualMidiPortSystem::PortId>& pair)
    {
        // An input counts as connected once started and an output once open. Disconnected means
        // neither port is open.
        return rig.ports.isStarted (pair[0]) && rig.ports.isOpen (pair[1]);
    }

    bool isDisconnected (const std::vector<test::VirtualMidiPortSystem::PortId>& pair)
    {
        return ! rig.ports.isOpen (pair[0]) && ! rig.ports.isOpen (pair[1]);
    }

    /** Moves the clock on by a second and lets the timer take its once-a-second step. */
    void aSecondLater()
    {
        rig.clock.advance (MIDIProcessor::onceASecondMs);
        ticks (2);
    }
};

TEST_F (TimerHandOverDevices, TheDevicesAreRescannedOnceASecondOfTheClock)
{
    state().setBoolSetting (autoConnectKelpo, false);
    rig.ports.addInput ("Kelpo-6 A");
    ticks (1);   // the first tick scans at once
    EXPECT_EQ (listedNames (true), juce::StringArray ({ "Kelpo-6 A" }));

    rig.ports.addInput ("Kelpo-6 B");
    ticks (3);
    // One millisecond short of a second on the rig's clock, no rescan comes however many ticks
    // pass. The last millisecond brings it.
    rig.clock.advance (MIDIProcessor::onceASecondMs - 1);
    ticks (3);
    EXPECT_EQ (listedNames (true), juce::StringArray ({ "Kelpo-6 A" }));

    rig.clock.advance (1);
    ticks (2);
    EXPECT_EQ (listedNames (true), juce::StringArray ({ "Kelpo-6 A", "Kelpo-6 B" }));
}

TEST_F (TimerHandOverDevices, TheFirstKelpo6DeviceIsConnectedOnceUntilAutoConnectIsSwitchedOffAndOn)
{
    const auto other = addPair ("Kelpo Other");   // listed, but not the model's name
    const auto first = addPair ("Kelpo-6 A");
    const auto second = addPair ("Kelpo-6 B");

    ticks (1);
    EXPECT_TRUE (isConnected (first));
    EXPECT_TRUE (isDisconnected (other));
    EXPECT_TRUE (isDisconnected (second));
    // The connected input is row 1, behind the other device in row 0.
    EXPECT_EQ (link().getSelector (true).getSelectedRows(), LinkTestRig::rowSet ({ 1 }));

    // Deselected by hand it stays so.
    rig.selectRows (true, {});
    rig.selectRows (false, {});
    ASSERT_TRUE (isDisconnected (first));
    aSecondLater();
    aSecondLater();
    EXPECT_TRUE (isDisconnected (first));

    state().setBoolSetting (autoConnectKelpo, false);
    aSecondLater();
    EXPECT_TRUE (isDisconnected (first));

    // Only switching the setting back on lets auto-connect act again. It then takes the first
    // matching pair, not the second.
    state().setBoolSetting (autoConnectKelpo, true);
    aSecondLater();
    EXPECT_TRUE (isConnected (first));
    EXPECT_TRUE (isDisconnected (second));
}

TEST_F (TimerHandOverDevices, ADeviceWithTheModelsNameInAnotherCaseIsNotConnected)
{
    state().setBoolSetting (hideNonKelpo, false);
    const auto upper = addPair ("KELPO-6 MIDI 1");
    const auto lower = addPair ("kelpo-6 midi 2");

    // Both names are listed once that setting is off, yet a second later neither is connected,
    // because matching the model's name is case-sensitive.
    ticks (1);
    EXPECT_EQ (listedNames (true), juce::StringArray ({ "KELPO-6 MIDI 1", "kelpo-6 midi 2" }));
    aSecondLater();
    EXPECT_TRUE (isDisconnected (upper));
    EXPECT_TRUE (isDisconnected (lower));
    EXPECT_FALSE (link().inputAutoConnected.load());
}

//==============================================================================
struct TimerHandOverStatusRequest : ViewedLink
{
    // 0x11 is the command a status request carries, as the first test below checks.
    int statusRequests (SimulatedKelpo6& sim) { return sim.getRequestCount (0x11); }
};

TEST_F (TimerHandOverStatusRequest, AnEmptySlotGetsOneEachSecondCarryingThePageFlag)
{
    SimulatedKelpo6 sim (rig.ports);
    state().setBoolSetting (autoConnectKelpo, false);
    rig.connect();

    ticks (1);
    // The first tick sends a request at once, and more ticks add none until the clock moves on.
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    ticks (3);
    waitForAWholePass (link());
    EXPECT_EQ (statusRequests (sim), 1);
    // Its value is 0 before autoPageChange is switched on.
    EXPECT_EQ (sim.getRequests()[0].value, 0);

    state().setBoolSetting (autoPageChange, true);
    rig.clock.advance (MIDIProcessor::onceASecondMs - 1);
    ticks (3);
    waitForAWholePass (link());
    EXPECT_EQ (statusRequests (sim), 1);

    rig.clock.advance (1);
    ticks (2);
    // The full second brings a second request, whose value is now 1.
    ASSERT_TRUE (sim.waitForRequests (2, deadlineMs));
    EXPECT_EQ (sim.getRequests()[1].command, 0x11);
    EXPECT_EQ (sim.getRequests()[1].value, 1);
}

TEST_F (TimerHandOverStatusRequest, WithoutAnOutputNoneIsPosted)
{
    // No output is selected in this fixture, so neither the first tick nor a second later posts a
    // job.
    ticks (1);
    EXPECT_FALSE (link().isJobPending());
    rig.clock.advance (MIDIProcessor::onceASecondMs);
    ticks (2);
    EXPECT_FALSE (link().isJobPending());
}

TEST_F (TimerHandOverStatusRequest, AHostProgramChangeWaitingForTheMidiThreadIsNotReplaced)
{
    SimulatedKelpo6 sim (rig.ports);
    state().setBoolSetting (autoConnectKelpo, false);
    state().setIntSetting (MIDIsendRate, 1);
    state().changePresetName (7, "Host program");
    rig.connect();
    ticks (1);
    ASSERT_TRUE (sim.waitForRequests (1, deadlineMs));
    waitForAWholePass (link());

    {
        // The MIDI thread is held inside its first drain, where it waits for the preset
        // lock: a job posted now stays pending over the timer's next once-a-second step.
        const juce::ScopedLock holdTheMidiThread (state().getPresetLock());
        link().statusLines.write (synthOutput, "before the NRPN");
        const juce::uint8 entry[4] { 2, 1, 64, 0 };
        ASSERT_TRUE (link().postJob (MidiJob::queueEditorNrpn, entry, 4));
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return link().statusLines.read (synthOutput) != "before the NRPN"; }, deadlineMs));

        // The host's program change is recorded at once, while the MIDI thread is still held.
        rig.getProcessor().setCurrentProgram (7);
        EXPECT_EQ (rig.getProcessor().getCurrentProgram(), 7);

        // The status request takes the slot; the program change is not in it.
        rig.clock.advance (MIDIProcessor::onceASecondMs);
        ticks (2);
        EXPECT_EQ (rig.getProcessor().getCurrentProgram(), 7);
    }

    // With the lock released, the MIDI thread finishes its drain, and preset 7 then becomes
    // current.
    waitForAWholePass (link());
    EXPECT_EQ (state().getCurrentIndex(), 7);
    // The edit buffer sent for it carries the renamed preset, its name padded to 16 characters.
    ASSERT_TRUE (rig.advance (editBufferTimeMs));

    const auto transfer = sim.getLastTransfer (0x32);
    ASSERT_TRUE (transfer.has_value());
    EXPECT_EQ (Records::getPatchName (transfer->data.data()), "Host program    ");
}
} // namespace kelpo
