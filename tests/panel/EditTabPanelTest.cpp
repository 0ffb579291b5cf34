/*
 * Drives the Edit tab of an open editor window whose MIDI thread is stopped, so each test writes
 * the edit buffer itself and reads back what the tab shows and queues. Patches are crafted through
 * Patch, which writes little-endian fields at offsets given by block, slot, lfo and envelope; load
 * then has the tab refresh from the buffer. Gestures go through moveKnob, choose, switchToggle, or
 * direct calls to click, double-click and wheel handlers. sent drains the link's editor FIFO into
 * four-number entries, which are compared with entries that nrpn builds in the same wire form.
 * Pending jobs left on the link are read with takePendingJob.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "librarian/PatchPatternSequence.h"
#include "panel/MainComponent.h"
#include "support/MessagePump.h"
#include "support/EditorWindowOpener.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kelpo
{
namespace
{
using Nrpn = std::array<int, 4>;

/** A patch record's fields, written little-endian at offsets counted from its start. */
struct Patch
{
    // The record being written. The tests point it at the edit buffer or at a stored preset, and
    // write through it only while holding the preset lock.
    juce::uint8* bytes;

    void u8 (int offset, int v) { bytes[offset] = (juce::uint8) v; }
    // Low byte first, keeping only the masked bits: i16 (o, -95) stores 0xa1 at o and 0xff at o +
    // 1.
    void i16 (int offset, int v) { u8 (offset, v & 0xff); u8 (offset + 1, (v >> 8) & 0xff); }
    // Splits into two 16-bit writes, with the lower half at the offset and the upper half two
    // bytes on.
    void i32 (int offset, juce::int32 v) { i16 (offset, v & 0xffff); i16 (offset + 2, (v >> 16) & 0xffff); }

    // Global LFO records lie 8 bytes apart from 44, so lfo (3) is 68. Envelope records lie 20
    // bytes apart from 76, so envelope (2) is 116.
    static int lfo (int x) { return 44 + 8 * x; }
    static int envelope (int x) { return 76 + 20 * x; }
    // Modules up to 29 take block n - 1 and modules 30 to 34 take n - 2; any higher module uses
    // block 32. For example, block (24) = 208 + 108 * 23 = 2692.
    static int block (int module) { return 208 + 108 * (module <= 29 ? module - 1 : module <= 34 ? module - 2 : 32); }
    // Slots start 60 bytes into a module's block and lie 6 bytes apart, so slot (5, 5) = block (5)
    // + 90. The tests write a byte at a slot's start and 16-bit values at +2 and +4.
    static int slot (int module, int s) { return block (module) + 60 + 6 * s; }
};

juce::MouseEvent mouseEventOn (juce::Component& c)
{
    // Built for direct calls to mouseDoubleClick and mouseWheelMove. The event is at the
    // component's centre, with no modifiers, a click count of 0 and no drag, and the component
    // serves as both event component and originator.
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, 0, false);
}

juce::MouseWheelDetails wheelTurn (float deltaY)
{
    // Only deltaY is set; every other field stays zero from the value initialisation.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    return wheel;
}
} // namespace

/** The Edit tab of an open window whose MIDI thread has been stopped: the edit buffer is
    the test's to write, and every NRPN the tab sends stays in the link's editor FIFO. */
struct EditTabPanel : ::testing::Test
{
    // The window opens before the MIDI thread stops, and the final sent () discards whatever
    // opening queued, so each test's first look at the FIFO starts empty.
    EditTabPanel()
    {
        window = test::openEditorWindow (processor);
        window->setSize (1024, 788);
        // With the thread stopped, nothing takes pending jobs either, so isJobPending and
        // takePendingJob see what the tab posted.
        link().stopMidiThread();
        sent();
    }

    ~EditTabPanel() override { window.reset(); }

    MainComponent& tab() { return *window->getEditTab(); }
    PluginState& state() { return processor.pluginState; }
    MIDIProcessor& link() { return *processor.midiProcessor; }
    PanelControl& control (int number) { return *tab().findControl (number); }
    PanelParameter& record (int number, int role) { return control (number).parameters[role]; }

    /** The edit buffer as the current preset holds it, then crafted, then loaded. */
    void load (const std::function<void (Patch&)>& craft)
    {
        {
            // Each load starts from a fresh copy of the current preset, so an earlier load's
            // crafting doesn't carry over. The lock covers the copy and the craft, and is released
            // before the tab refresh.
            const juce::ScopedLock lock (state().getPresetLock());
            auto* buffer = state().getEditBuffer();
            std::memcpy (buffer, state().getCurrentPreset(), PluginState::patchSize);
            Patch patch { buffer };
            craft (patch);
        }

        tab().updateControlsFromPatch();
    }

    /** The NRPN entries sent since the last look. */
    std::vector<Nrpn> sent()
    {
        std::vector<Nrpn> result;
        juce::uint8 entries[1024];
        // The entries come back grouped as module, parameter, high and low; a trailing group
        // shorter than four is dropped.
        const auto n = link().editorNrpnFifo.read (entries, 4);

        for (int i = 0; i + 4 <= n; i += 4)
            result.push_back ({ entries[i], entries[i + 1], entries[i + 2], entries[i + 3] });

        return result;
    }

    static Nrpn nrpn (int module, int parameter, int value, bool unsignedWire = false)
    {
        // Signed values are offset by 8192 before being split into 7-bit halves. So nrpn (24, 1,
        // 2000) is {24, 1, 79, 80}, from 10192 = 79 * 128 + 80, and unsigned 12000 gives {3, 1,
        // 93, 96}.
        const auto wire = value + (unsignedWire ? 0 : 8192);
        return { module, parameter, wire / 128, wire % 128 };
    }

    /** Moves a knob of a section already selected: selecting it sends the value once more. */
    void moveKnob (int number, int value, bool second = false)
    {
        // Ticking the section's icon without notification keeps the selection from sending, so
        // only the knob's change is queued.
        if (control (number).getIconGroup() == sectionSelect)
            control (number).getIcon().setToggleState (true, juce::dontSendNotification);

        auto* knob = second ? control (number).getSecondSlider() : control (number).getMainSlider();
        knob->setValue (value, juce::sendNotificationSync);
    }

    void choose (int number, int role, int id)
    {
        // Any role other than secondCombo picks the first combo.
        auto* box = role == secondCombo ? control (number).getSecondCombo() : control (number).getFirstCombo();
        box->setSelectedId (id, juce::sendNotificationSync);
    }

    void switchToggle (int number, bool on)
    {
        control (number).getToggle()->setToggleState (on, juce::sendNotificationSync);
    }

    void selectModule (int number)
    {
        // Here the selection notifies, and the entries it queues are drained so they don't reach
        // the next comparison.
        control (number).getIcon().setToggleState (true, juce::sendNotificationSync);
        sent();
    }

    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<HoldingWindowComponent> window;
};

//==============================================================================
// What a loaded edit buffer shows, control by control.
struct Shown
{
    // role picks which of the control's records is checked, and value is that record's expected
    // value.
    int control, role, value;
    const char* widget;   // a combo's item, "on" / "off" for a toggle, "disabled" for a knob; nullptr: an enabled knob
};

struct LoadCase
{
    const char* what;
    int activeModule;
    std::function<void (Patch&)> craft;
    std::vector<Shown> shown;
};

TEST_F (EditTabPanel, ALoadedEditBufferShowsInEveryControl)
{
    // Each case sets the active module before loading, since the routes and the module envelope
    // shown depend on it. Then it checks each listed record's value and the text or state of its
    // widget.
    const std::vector<LoadCase> cases {
        { "module bases with their offsets, signed and divided for the oscillator pitches, and their options", 1,
          [] (Patch& p)
          {
              // Module 1 shows base plus offset: -1000 + -95 = -1095.
              p.i32 (Patch::block (1), -1000);  p.i16 (Patch::block (1) + 58, -95);
              p.i32 (Patch::block (3), 18000);  p.i16 (Patch::block (3) + 58, 2);
              p.u8 (Patch::block (3) + 56, 3);  p.u8 (Patch::block (3) + 57, 6);
              p.i32 (Patch::block (24), 2000);  p.i16 (Patch::block (24) + 58, 0);
              p.u8 (Patch::block (24) + 56, 200);
              p.i32 (Patch::block (31), 70000);  // LPF2 on control 30: above the knob's range
              p.i32 (Patch::block (35), 123);   p.u8 (Patch::block (35) + 56, 1);
          },
          { { 1, mainSlider, -1095, nullptr }, { 3, mainSlider, 6000, nullptr }, { 3, firstCombo, 3, "S:2+3" },
            { 3, secondCombo, 6, "LOW" }, { 24, mainSlider, 2000, nullptr }, { 24, firstCombo, 7, "SUB2" },
            { 30, mainSlider, 4095, nullptr }, { 33, mainSlider, 123, nullptr } } },

        { "the active module's modulation routes, LFO and depth, signed", 5,
          [] (Patch& p)
          {
              // Slot 0 of module 5 appears on control 39 and slot 5 on control 44. In each, the
              // value at +2 goes to the main knob, the value at +4 to the second knob, and the
              // byte at the slot's start to the combo.
              p.i16 (Patch::slot (5, 0) + 2, -4095); p.i16 (Patch::slot (5, 0) + 4, 1234); p.u8 (Patch::slot (5, 0), 8);
              p.i16 (Patch::slot (5, 5) + 2, 77);    p.i16 (Patch::slot (5, 5) + 4, -1);   p.u8 (Patch::slot (5, 5), 50);
              p.i16 (Patch::block (5) + 46, 4095);   p.u8 (Patch::block (5) + 44, 2);
              p.u8 (Patch::block (5) + 49, 4);       p.u8 (Patch::block (5) + 55, 1);
              p.i16 (Patch::block (5) + 50, 2048);   p.u8 (Patch::block (5) + 48, 2);
              p.i16 (Patch::block (5) + 52, -300);   p.u8 (Patch::block (5) + 54, 1);
              // 255 lies past the four global envelopes, so control 56 shows EG with record value
              // 4; the value 9 in a later case shows the same.
              p.i16 (Patch::block (5) + 30, -2000);  p.u8 (Patch::block (5) + 28, 255);
          },
          { { 39, mainSlider, -4095, nullptr }, { 39, secondSlider, 1234, nullptr }, { 39, firstCombo, 8, "9 EG AMOUNT" },
            { 44, mainSlider, 77, nullptr }, { 44, secondSlider, -1, nullptr }, { 44, firstCombo, 8, "9 EG AMOUNT" },
            { 47, mainSlider, 4095, nullptr }, { 47, firstCombo, 2, "LFO3" },
            { 48, firstCombo, 4, "SQUARE" }, { 48, toggle, 1, "on" },
            { 49, mainSlider, 2048, nullptr }, { 49, firstCombo, 2, "ALL" },
            { 50, mainSlider, -300, nullptr }, { 50, firstCombo, 1, "xEG" },
            { 56, mainSlider, -2000, nullptr }, { 56, firstCombo, 4, "EG" } } },

        { "the chosen global LFO with a clock division", 1,
          [] (Patch& p)
          {
              // A negative value at +2 of the chosen LFO is read as a clock division. The knob
              // records 0 and is disabled, while combo 46 shows the division.
              p.u8 (Patch::block (1) + 44, 1);
              p.i16 (Patch::lfo (1) + 2, -12); p.u8 (Patch::lfo (1), 1);
              p.u8 (Patch::lfo (1) + 1, 49);   p.u8 (Patch::lfo (1) + 5, 1);
          },
          { { 46, mainSlider, 0, "disabled" }, { 46, firstCombo, -12, "1/4t" }, { 46, secondCombo, 1, "FIRST" },
            { 45, firstCombo, 49, "SEQ4" }, { 45, toggle, 1, "on" }, { 47, firstCombo, 1, "LFO2" } } },

        { "the chosen global LFO at a frequency", 1,
          [] (Patch& p)
          {
              // A positive value at +2 is a frequency, so the knob stays enabled with 1000.
              p.u8 (Patch::block (1) + 44, 3);
              p.i16 (Patch::lfo (3) + 2, 1000); p.u8 (Patch::lfo (3) + 1, 0); p.u8 (Patch::lfo (3) + 5, 0);
          },
          // The sync record takes the frequency clamped to its last division, and shows "OFF".
          { { 46, mainSlider, 1000, nullptr }, { 46, firstCombo, 33, "OFF" }, { 45, firstCombo, 0, "SIN" },
            { 45, toggle, 0, "off" } } },

        { "a global envelope: unsigned delay and sustain, times as knob positions, mode flags", 1,
          [] (Patch& p)
          {
              p.u8 (Patch::block (1) + 28, 2);
              const auto e = Patch::envelope (2);
              // The 40000 passes through i16 as its low 16 bits, and the delay is read back
              // unsigned, so it isn't taken as negative; control 51 records 4095.
              p.i16 (e, 40000); p.i16 (e + 2, 4095);
              p.i32 (e + 4, 312076); p.i32 (e + 8, 0); p.i32 (e + 12, -5);
              // The flags byte 3 turns both toggles on: control 53 records 2 and control 54
              // records 1.
              p.u8 (e + 16, 4); p.u8 (e + 17, 2); p.u8 (e + 18, 3);
          },
          { { 51, mainSlider, 4095, nullptr }, { 51, firstCombo, 4, "EVERY" }, { 52, mainSlider, 0, nullptr },
            { 52, firstCombo, 2, "EXP" }, { 53, mainSlider, 4095, nullptr }, { 53, toggle, 2, "on" },
            { 54, mainSlider, 4095, nullptr }, { 54, toggle, 1, "on" }, { 55, mainSlider, 4095, nullptr },
            { 56, firstCombo, 2, "EG3" } } },

        { "the module's own envelope, chosen by a value above the four", 24,
          [] (Patch& p)
          {
              const auto b = Patch::block (24);
              // 9 picks the module's own envelope, whose fields are read from the module's block
              // rather than from an envelope record.
              p.u8 (b + 28, 9);
              p.i16 (b + 4, 1000); p.i16 (b + 6, 2000); p.i32 (b + 8, 1); p.u8 (b + 22, 2);
              p.u8 (b + 20, 1); p.u8 (b + 21, 1);
          },
          { { 51, mainSlider, 1000, nullptr }, { 51, firstCombo, 1, "1" }, { 52, mainSlider, 4095, nullptr },
            { 52, firstCombo, 1, "LINEAR" }, { 53, toggle, 2, "on" }, { 54, mainSlider, 2000, nullptr },
            { 54, toggle, 0, "off" }, { 56, firstCombo, 4, "EG" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tab().activeModule = c.activeModule;
        load (c.craft);

        for (const auto& s : c.shown)
        {
            SCOPED_TRACE ("control " + juce::String (s.control) + " role " + juce::String (s.role));
            const auto& r = record (s.control, s.role);
            EXPECT_EQ (r.value, s.value);
            const juce::String widget (s.widget != nullptr ? s.widget : "");

            if (r.comboBox != nullptr)
                EXPECT_EQ (r.comboBox->getText(), widget);
            else if (r.toggleButton != nullptr)
                EXPECT_EQ (juce::String (r.toggleButton->getToggleState() ? "on" : "off"), widget);
            else if (r.slider != nullptr)
            {
                // The slider can't go below its minimum, so a record value under the knob's range
                // shows clamped up to that minimum.
                EXPECT_EQ (r.slider->getValue(), (double) juce::jmax (s.value, (int) r.slider->getMinimum()));
                EXPECT_EQ (r.slider->isEnabled(), widget != "disabled");
            }
            else
                ADD_FAILURE() << "no widget";
        }
    }
}

TEST_F (EditTabPanel, AnLfoChoiceBeyondTheFourLeavesTheGlobalLfoControlsAsTheyWereAndTheySendNothing)
{
    load ([] (Patch& p)
          {
              // The first load takes the global LFO controls from LFO1, giving a waveform of 6 and
              // a frequency of 500.
              p.u8 (Patch::block (1) + 44, 0);
              p.u8 (Patch::lfo (0) + 1, 6); p.i16 (Patch::lfo (0) + 2, 500); p.u8 (Patch::lfo (0) + 5, 0);
          });
    ASSERT_EQ (record (45, firstCombo).value, 6);

    // With choice 7, the rewritten 9 and 900 of LFO1 are not taken up: the controls keep 6 and
    // 500.
    load ([] (Patch& p) { p.u8 (Patch::block (1) + 44, 7); p.u8 (Patch::lfo (0) + 1, 9); p.i16 (Patch::lfo (0) + 2, 900); });
    EXPECT_EQ (tab().lfoChoice, 7);
    EXPECT_EQ (record (45, firstCombo).value, 6);
    EXPECT_EQ (record (46, mainSlider).value, 500);

    choose (45, firstCombo, 3);
    moveKnob (46, 1200);
    choose (46, secondCombo, 2);
    switchToggle (45, true);
    // None of the four gestures on controls 45 and 46 queues an entry while the choice is out of
    // range.
    EXPECT_TRUE (sent().empty());

    // The other LFO controls of the module still send.
    moveKnob (49, 100);
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (1, 25, 100) }));
}

TEST_F (EditTabPanel, KnobsCombosAndTogglesSendTheirResolvedAddressesAfterALoad)
{
    struct Case
    {
        const char* what;
        int activeModule;
        std::function<void (Patch&)> craft;
        std::function<void (EditTabPanel&)> gesture;
        std::vector<Nrpn> expected;
    };

    // Quadruples written out are the same signed wire form that nrpn builds. For example, {0, 22,
    // 71, 104} is 71 * 128 + 104 - 8192 = 1000, {5, 70, 64, 4} is 4 and {0, 7, 63, 123} is -5.
    const std::vector<Case> cases {
        { "a module knob, fixed", 1, {}, [] (EditTabPanel& t) { t.moveKnob (24, 2000); }, { nrpn (24, 1, 2000) } },
        { "an oscillator pitch, unsigned", 1, {}, [] (EditTabPanel& t) { t.moveKnob (3, 12000); }, { nrpn (3, 1, 12000, true) } },
        { "a module option", 1, [] (Patch& p) { p.u8 (Patch::block (24) + 56, 0); }, [] (EditTabPanel& t) { t.choose (24, firstCombo, 3); }, { nrpn (24, 64, 2) } },
        { "a modulation amount of the active module", 17, {}, [] (EditTabPanel& t) { t.moveKnob (41, -4095); },
          { nrpn (17, 30, -4095) } },
        { "an alternate amount", 17, {}, [] (EditTabPanel& t) { t.moveKnob (42, 50, true); }, { nrpn (17, 36, 50) } },
        { "the global attack of EG3", 1, [] (Patch& p) { p.u8 (Patch::block (1) + 28, 2); },
          [] (EditTabPanel& t) { t.moveKnob (52, 1000); }, { { 0, 22, 71, 104 } } },
        { "the module's own attack", 24, [] (Patch& p) { p.u8 (Patch::block (24) + 28, 255); },
          [] (EditTabPanel& t) { t.moveKnob (52, 1000); }, { { 24, 11, 71, 104 } } },
        { "a clock division of LFO4", 1, [] (Patch& p) { p.u8 (Patch::block (1) + 44, 3); p.i16 (Patch::lfo (3) + 2, 0); },
          [] (EditTabPanel& t) { t.choose (46, firstCombo, 6); }, { { 0, 7, 63, 123 } } },
        { "the waveform and single shot of LFO2", 1, [] (Patch& p) { p.u8 (Patch::block (1) + 44, 1); p.u8 (Patch::lfo (1) + 1, 0); p.u8 (Patch::lfo (1) + 5, 0); },
          [] (EditTabPanel& t) { t.choose (45, firstCombo, 5); t.switchToggle (45, true); }, { nrpn (0, 81, 4), nrpn (0, 77, 1) } },
        { "EG as the choice", 5, [] (Patch& p) { p.u8 (Patch::block (5) + 28, 0); },
          [] (EditTabPanel& t) { t.choose (56, firstCombo, 1); }, { { 5, 70, 64, 4 } } },
        { "the repeat of the module envelope with restart set in the patch", 24,
          [] (Patch& p) { p.u8 (Patch::block (24) + 28, 4); p.u8 (Patch::block (24) + 22, 1); },
          [] (EditTabPanel& t) { t.switchToggle (53, true); }, { nrpn (24, 72, 3) } },
        { "the restart of EG2 off with repeat and restart set in the patch", 1,
          [] (Patch& p) { p.u8 (Patch::block (1) + 28, 1); p.u8 (Patch::envelope (1) + 18, 3); },
          [] (EditTabPanel& t) { t.switchToggle (54, false); }, { nrpn (0, 97, 2) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tab().activeModule = c.activeModule;
        // Cases without crafting get a no-op, since calling an empty std::function throws
        // bad_function_call.
        load (c.craft != nullptr ? c.craft : [] (Patch&) {});
        // Discards what an earlier case or the load left, so only the gesture's entries are
        // compared.
        sent();
        c.gesture (*this);
        // The two envelope-flag cases combine bits: restart set with repeat switched on gives 1 |
        // 2 = 3, and flags of 3 with restart switched off give 2.
        EXPECT_EQ (sent(), c.expected);
    }
}

TEST_F (EditTabPanel, TheEnvelopeTogglesSendTheModeFlagsOfThePatchLoadedLast)
{
    // One patch sets restart and repeat of EG1, the next only restart: toggling repeat on
    // must send restart and repeat together, not what the first patch held.
    tab().activeModule = 1;
    // Both loads pick EG1; only the second one's flags, 1, should count.
    load ([] (Patch& p) { p.u8 (Patch::block (1) + 28, 0); p.u8 (Patch::envelope (0) + 18, 0); });
    load ([] (Patch& p) { p.u8 (Patch::block (1) + 28, 0); p.u8 (Patch::envelope (0) + 18, 1); });
    EXPECT_EQ (tab().egModeFlags[0], 1);

    switchToggle (53, true);
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (0, 96, 3) }));
    // Repeat adds 2 to the restart bit loaded last: 1 | 2 = 3.
    EXPECT_EQ (tab().egModeFlags[0], 3);
}

TEST_F (EditTabPanel, AnEgChoiceLoadedInWireTermsStepsAndResetsToTheRightEnvelope)
{
    // Wire value 1 at +28 is EG2. The plus button steps the choice to 2, shown as EG3, and reset
    // returns it to 0, shown as EG1.
    tab().activeModule = 5;
    load ([] (Patch& p) { p.u8 (Patch::block (5) + 28, 1); });
    ASSERT_EQ (record (56, firstCombo).comboBox->getText(), "EG2");

    // Setting the active parameter directly points the step and reset buttons at the combo.
    tab().activeParameter = &record (56, firstCombo);

    tab().plusButton.triggerClick();
    // triggerClick delivers the click through the message queue, so messages are pumped until an
    // entry is ready.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link().editorNrpnFifo.getNumReady() >= 4; }));
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (5, 70, 2) }));
    EXPECT_EQ (record (56, firstCombo).comboBox->getText(), "EG3");

    // After the step, the envelope knobs address module 0, so the choice has moved to a global
    // envelope.
    moveKnob (51, 300);
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (0, 14, 300) }));

    tab().activeParameter = &record (56, firstCombo);
    tab().resetButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link().editorNrpnFifo.getNumReady() >= 4; }));
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (5, 70, 0) }));
    EXPECT_EQ (record (56, firstCombo).comboBox->getText(), "EG1");
}

//==============================================================================
TEST_F (EditTabPanel, TheStepButtonsResetAndTheWheelChangeTheActiveParameterAndSendIt)
{
    struct Case
    {
        const char* what;
        juce::Button* button;   // nullptr: the wheel
        float wheel;
        int from, to;
    };

    auto& t = tab();
    // The single steps are 1, and the double steps are 75 and clamp to 0..4095: 30 - 75 gives 0,
    // and 4050 + 75 gives 4095. The wheel uses only the sign of deltaY, so -0.5 still steps down
    // by one.
    const std::vector<Case> cases {
        { "+", &t.plusButton, 0, 100, 101 },
        { "-", &t.minusButton, 0, 100, 99 },
        { "++", &t.plusPlusButton, 0, 100, 175 },
        { "--", &t.minusMinusButton, 0, 100, 25 },
        { "-- at the minimum", &t.minusMinusButton, 0, 30, 0 },
        { "+ at the maximum", &t.plusButton, 0, 4095, 4095 },
        { "++ at the maximum", &t.plusPlusButton, 0, 4050, 4095 },
        { "reset", &t.resetButton, 0, 1234, 0 },
        { "the wheel up", nullptr, 1.0f, 100, 101 },
        { "the wheel down", nullptr, -0.5f, 100, 99 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        moveKnob (24, c.from);
        ASSERT_EQ (sent(), (std::vector<Nrpn> { nrpn (24, 1, c.from) }));
        // Moving a knob makes its record the active parameter, which the buttons and the wheel
        // then act on.
        ASSERT_EQ (t.activeParameter, &record (24, mainSlider));
        // Fills the value display; the wheel over an empty display changes nothing.
        t.updateValueDisplay();

        if (c.button != nullptr)
        {
            c.button->triggerClick();
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link().editorNrpnFifo.getNumReady() >= 4; }));
        }
        else
        {
            t.valueText.mouseWheelMove (mouseEventOn (t.valueText), wheelTurn (c.wheel));
        }

        EXPECT_EQ (record (24, mainSlider).value, c.to);
        EXPECT_EQ (control (24).getMainSlider()->getValue(), (double) c.to);
        EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (24, 1, c.to) }));
    }
}

TEST_F (EditTabPanel, TheWheelElsewhereOrOverAnEmptyDisplayChangesNothing)
{
    auto& t = tab();
    moveKnob (24, 100);
    sent();

    // The wheel counts only over the value text; over the raw value or the tab itself it does
    // nothing.
    t.rawValue.mouseWheelMove (mouseEventOn (t.rawValue), wheelTurn (1.0f));
    t.mouseWheelMove (mouseEventOn (t), wheelTurn (1.0f));
    EXPECT_EQ (record (24, mainSlider).value, 100);

    t.valueText.setText ({}, juce::dontSendNotification);
    t.valueText.mouseWheelMove (mouseEventOn (t.valueText), wheelTurn (1.0f));
    EXPECT_EQ (record (24, mainSlider).value, 100);
    EXPECT_TRUE (sent().empty());
}

TEST_F (EditTabPanel, TheCoarseStepsOfTheOscillatorPitchesAreAHundredCents)
{
    // For oscillator pitches the double step is 100 instead of 75, so 6000 becomes 6100, sent
    // unsigned.
    moveKnob (3, 6000);
    sent();
    tab().plusPlusButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link().editorNrpnFifo.getNumReady() >= 4; }));
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (3, 1, 6100, true) }));
}

TEST_F (EditTabPanel, ResetPagePostsTheModuleResetOfTheLastSentAddress)
{
    tab().activeModule = 24;
    // 255 picks module 24's own envelope, so the attack knob sends {24, 11, 71, 104}, the value
    // 1000.
    load ([] (Patch& p) { p.u8 (Patch::block (24) + 28, 255); });
    moveKnob (52, 1000);
    sent();

    tab().resetPageButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return link().isJobPending(); }));

    MIDIProcessor::Job job;
    ASSERT_TRUE (link().takePendingJob (job, true));
    EXPECT_EQ (job.code, (int) MidiJob::resetModule);
    ASSERT_EQ (job.data.getSize(), 4u);
    const auto* bytes = static_cast<const juce::uint8*> (job.data.getData());
    // The reset job carries the four bytes of the last entry sent as its data.
    EXPECT_EQ ((Nrpn { bytes[0], bytes[1], bytes[2], bytes[3] }), (Nrpn { 24, 11, 71, 104 }));
}

//==============================================================================
TEST_F (EditTabPanel, TheValueDisplayShowsTheActiveParameterInItsUnits)
{
    struct Case
    {
        const char* what;
        std::function<void (EditTabPanel&)> gesture;
        const char* name;
        const char* raw;
        const char* value;
    };

    // Cases with a null name leave the parameter name unchecked.
    const std::vector<Case> cases {
        { "a filter cutoff", [] (EditTabPanel& t) { t.moveKnob (24, 2000); }, "LPF1 Frequency", "2000", "1.64 kHz" },
        { "an oscillator pitch", [] (EditTabPanel& t) { t.moveKnob (3, 6050); }, nullptr, "6050", "+50 cents" },
        { "a combo's item", [] (EditTabPanel& t) { t.choose (24, firstCombo, 3); }, "LPF1 input source", "2", "HPF" },
        { "a clock division", [] (EditTabPanel& t) { t.choose (46, firstCombo, 6); }, "LFOx sync. to clock", "-5", "1/16" },
        { "the envelope toggle's flags byte", [] (EditTabPanel& t) { t.switchToggle (53, true); t.switchToggle (54, true); },
          "EG restart", "3", "3" },
    };

    // The cases run on this one load without reloading, so each one starts from where the previous
    // one's gesture left the panel.
    tab().activeModule = 1;
    load ([] (Patch& p)
          {
              p.u8 (Patch::block (1) + 28, 0); p.u8 (Patch::envelope (0) + 18, 0);
              p.u8 (Patch::block (1) + 44, 0); p.i16 (Patch::lfo (0) + 2, 0); p.u8 (Patch::block (24) + 56, 0);
          });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.gesture (*this);
        // The display is refreshed through the window rather than the tab.
        window->updateValueDisplay();

        if (c.name != nullptr)
            EXPECT_EQ (tab().parameterName.getText(), c.name);

        EXPECT_EQ (tab().rawValue.getText(), c.raw);
        EXPECT_EQ (tab().valueText.getText(), c.value);
    }
}

//==============================================================================
TEST_F (EditTabPanel, AnEditEndsARenameSoThatTheChooserSelectsAgain)
{
    auto& t = tab();
    // In a rename, the chooser's text is editable.
    t.renameButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (t.isRenaming());

    // A knob move ends the rename and turns the chooser back to selecting.
    moveKnob (24, 500);
    EXPECT_FALSE (t.isRenaming());
    EXPECT_FALSE (t.renameButton.getToggleState());
    EXPECT_FALSE (t.patchChooser.isTextEditable());
    EXPECT_FALSE (link().isJobPending());   // the name typed is not posted

    t.patchChooser.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_TRUE (link().isJobPending());
    MIDIProcessor::Job job;
    ASSERT_TRUE (link().takePendingJob (job, true));
    EXPECT_EQ (job.code, (int) MidiJob::selectPreset);
    // The job's first byte is the preset index, which is the chooser id less one: id 4 gives 3.
    EXPECT_EQ (static_cast<const juce::uint8*> (job.data.getData())[0], 3);

    // A rename can begin again, and the host's program changes go through the chooser.
    t.renameButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (t.isRenaming());
    moveKnob (24, 600);
    // The host's program 6 goes through the chooser and selects id 7.
    EXPECT_TRUE (t.selectProgramFromHost (6));
    EXPECT_EQ (t.patchChooser.getSelectedId(), 7);
}

//==============================================================================
// The stored copy of the current preset, as a double click on a knob puts it back.
struct RestoreCase
{
    const char* what;
    int control;
    bool second;
    std::function<void (Patch&)> stored;
    std::function<void (Patch&)> edited;
    int shown;
    std::vector<Nrpn> expected;
};

TEST_F (EditTabPanel, ADoubleClickRestoresTheStoredValueOfTheEnvelopeAndLfoThePanelShows)
{
    // stored writes the stored copy of the current preset, and edited then changes the edit
    // buffer. The double-click must bring back the stored value for the envelope or LFO that the
    // edit buffer chooses.
    const std::vector<RestoreCase> cases {
        { "a module base", 24, false, [] (Patch& p) { p.i32 (Patch::block (24), 1500); p.i16 (Patch::block (24) + 58, 0); },
          [] (Patch& p) { p.i32 (Patch::block (24), 100); }, 1500, { nrpn (24, 1, 1500) } },
        { "an alternate amount", 40, true, [] (Patch& p) { p.i16 (Patch::slot (1, 1) + 4, -321); },
          [] (Patch& p) { p.i16 (Patch::slot (1, 1) + 4, 5); }, -321, { nrpn (1, 51, -321) } },
        { "the attack of the envelope the edit buffer chooses, not the stored copy's", 52, false,
          [] (Patch& p)
          {
              p.u8 (Patch::block (1) + 28, 3);               // the stored copy chooses EG4
              p.i32 (Patch::envelope (1) + 4, 312076);      // EG2's attack: knob 0
              p.i32 (Patch::envelope (3) + 4, 1);           // EG4's attack: knob 4095
          },
          [] (Patch& p) { p.u8 (Patch::block (1) + 28, 1); p.i32 (Patch::envelope (1) + 4, 1); }, 0, { { 0, 21, 64, 0 } } },
        { "the frequency of the LFO the edit buffer chooses", 46, false,
          [] (Patch& p) { p.u8 (Patch::block (1) + 44, 0); p.i16 (Patch::lfo (2) + 2, 700); p.i16 (Patch::lfo (0) + 2, 5); },
          [] (Patch& p) { p.u8 (Patch::block (1) + 44, 2); p.i16 (Patch::lfo (2) + 2, 100); }, 700, { nrpn (0, 6, 700) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        {
            const juce::ScopedLock lock (state().getPresetLock());
            Patch stored { state().getStoredPreset (state().getCurrentIndex()) };
            c.stored (stored);
        }

        tab().activeModule = 1;
        // The edit buffer gets the stored fields first and then the edits, so only the edited
        // fields differ from the stored copy.
        load ([&] (Patch& p) { c.stored (p); c.edited (p); });
        // The restore must leave the edit buffer's envelope and LFO choices unchanged.
        const auto choices = tab().editChoices();
        sent();

        // The section icon is ticked without notification, so selecting it sends nothing before
        // the double-click.
        if (control (c.control).getIconGroup() == sectionSelect)
            control (c.control).getIcon().setToggleState (true, juce::dontSendNotification);

        auto* knob = c.second ? control (c.control).getSecondSlider() : control (c.control).getMainSlider();
        knob->mouseDoubleClick (mouseEventOn (*knob));

        EXPECT_EQ (record (c.control, c.second ? secondSlider : mainSlider).value, c.shown);
        EXPECT_EQ (sent(), c.expected);
        // In the LFO case, the edit buffer chooses LFO3, so its stored 700 comes back rather than
        // the 5 stored for LFO1.
        EXPECT_TRUE (tab().editChoices() == choices);
    }
}

TEST_F (EditTabPanel, AStoredClockDivisionIsRestoredAndSentAsTheDivision)
{
    {
        const juce::ScopedLock lock (state().getPresetLock());
        Patch stored { state().getStoredPreset (state().getCurrentIndex()) };
        stored.u8 (Patch::block (1) + 44, 1);
        stored.i16 (Patch::lfo (1) + 2, -12);
    }

    tab().activeModule = 1;
    // The edit buffer holds a frequency of 2000 for LFO2, so the knob starts enabled while the
    // stored copy holds a division of -12.
    load ([] (Patch& p) { p.u8 (Patch::block (1) + 44, 1); p.i16 (Patch::lfo (1) + 2, 2000); });
    ASSERT_TRUE (control (46).getMainSlider()->isEnabled());
    sent();

    control (46).getIcon().setToggleState (true, juce::dontSendNotification);
    auto* knob = control (46).getMainSlider();
    // Restoring a division disables the knob again and shows the division in combo 46.
    knob->mouseDoubleClick (mouseEventOn (*knob));

    EXPECT_EQ (control (46).getFirstCombo()->getText(), "1/4t");
    EXPECT_FALSE (knob->isEnabled());
    EXPECT_EQ (sent(), (std::vector<Nrpn> { nrpn (0, 5, -12) }));
}

//==============================================================================
TEST_F (EditTabPanel, APanelEditMovesTheHostParameterOfItsAddress)
{
    // The parameter is found by its NRPN address before the knob moves.
    auto* parameter = processor.findParameterForNRPN (24, 1);
    ASSERT_NE (parameter, nullptr);

    moveKnob (24, 3000);
    EXPECT_EQ (parameter->get(), 3000);
}

TEST_F (EditTabPanel, ThePatchListShowsANewNameInTheLibrariansPresetsListToo)
{
    state().changePresetName (4, "Renamed Here");
    tab().updatePatchList (false);

    auto* librarian = window->getLibrarianTab();
    ASSERT_NE (librarian, nullptr);
    EXPECT_TRUE (librarian->getRowCaption (presetList, 4).contains ("Renamed Here"));
    // getItemText takes a 0-based item index, so item 4 is preset 4, while its id is 5.
    EXPECT_TRUE (tab().patchChooser.getItemText (4).contains ("Renamed Here"));
}

TEST_F (EditTabPanel, TheControlsAreBuiltInListOrderWithTheirLooksAndLaidOutOnThePanel)
{
    auto& t = tab();
    // There are 56 controls, built in the order that PanelCatalogue lists them.
    ASSERT_EQ (t.controls.size(), 56);

    for (int i = 0; i < t.controls.size(); ++i)
    {
        auto* c = t.controls[i];
        SCOPED_TRACE (c->getControlNumber());
        EXPECT_EQ (c->getControlNumber(), PanelCatalogue::controlAtListIndex (i));

        const auto kind = c->getKind();
        // Only these three kinds draw with the tab's red-pointer look.
        const bool red = kind == PanelControlKind::levelKnob || kind == PanelControlKind::modulationAmount
                         || kind == PanelControlKind::depthKnob;
        // The red-pointer look is the tab's own; the others draw with the window's.
        EXPECT_EQ (&c->getIcon().getLookAndFeel() == &window->getLook(), ! red);

        EXPECT_EQ (c->getIcon().getParentComponent(), &t);
        EXPECT_FALSE (c->getIcon().getBounds().isEmpty());
        EXPECT_TRUE (t.getLocalBounds().contains (c->getIcon().getBounds()));
    }

    // Right after opening, the active parameter is the main knob of control 1.
    EXPECT_EQ (t.activeParameter, &record (1, mainSlider));
}
} // namespace kelpo
