/*
 * Drives real widget gestures on a fully built and laid-out panel, then checks what the recording
 * owner captured. That means sent records with their wire bytes, module selections, program
 * changes, refresh requests and which icons end up on. PanelGestures runs one table of cases, each
 * a list of steps and the owner's expected records afterwards. PanelGestureDetails covers
 * orderings and state that a table cannot show, such as when a refresh happens relative to a send,
 * or the EG choice mapping. Clicks are posted as messages, so any step that clicks pumps the
 * message queue before the next step runs.
 */
#include <gtest/gtest.h>

#include "panel/PanelControl.h"
#include "support/RecordingPanelOwner.h"

#include <algorithm>

namespace juce
{
// This JUCE function is declared here so the test can pump one queued message at a time without
// running a full message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo
{
namespace
{
using Sent = test::RecordingPanelOwner::Sent;

/** A button's triggerClick arrives as a message: run the queue until it is empty. */
void runPendingMessages()
{
    // The loop stops as soon as the queue is empty, because the call then returns false. The 1000
    // cap keeps a message that keeps reposting itself from hanging the test.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::MouseEvent mouseEventOn (juce::Component& c, int numberOfClicks)
{
    // The press lands at the widget's centre with the left button held. The same component serves
    // as event and origin component, so the event can be passed straight to mouseDown, mouseUp or
    // mouseDoubleClick.
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, centre, now, numberOfClicks, false);
}

// Each act maps to one widget call in perform. The press and release acts let a test hold a knob
// down across later steps.
enum class Act
{
    moveMain, moveSecond, chooseFirst, chooseSecond, clickIcon, clickToggle,
    pressMain, releaseMain, pressSecond, releaseSecond, doubleClickMain, doubleClickSecond,
    showValue  // setValue on a record, as a refresh from the edit buffer does
};

// The meaning of arg depends on the act: a slider value for the move acts, a combo item ID for the
// choose acts, and a record value for showValue. Role is read only by showValue.
struct Step
{
    Act act;
    int control;
    int arg = 0;
    int role = mainSlider;
};

// After every step of the case has run, all five vectors are compared with the owner's records in
// full. Order therefore matters, and an unexpected extra send fails the case.
struct GestureCase
{
    const char* what;
    std::vector<Step> steps;
    std::vector<Sent> sends;              // control, role, module, parameter, msb, lsb, value
    std::vector<int> moduleSelections;
    std::vector<int> programChanges;
    std::vector<int> iconsOn;             // control numbers whose icon is on at the end
};

// GoogleTest uses this to print a failing parameter, so a failure shows the case's description
// rather than its raw bytes.
void PrintTo (const GestureCase& c, std::ostream* os) { *os << c.what; }

/** What a double click puts back from the stored preset in these cases. */
constexpr int restoredValue = 777;

class PanelGestures : public ::testing::TestWithParam<GestureCase>
{
protected:
    void SetUp() override
    {
        // This is the size each control is laid out to below. Laying out gives the widgets real
        // bounds, so mouseEventOn has a centre to aim at.
        owner.setSize (1004, 748);
        owner.buildAllControls();

        for (auto* c : owner.controls)
            c->layout (1004, 748);

        // Every restore in these cases writes 777, whichever record it is and whatever the bool
        // says. That makes a double click's send predictable.
        owner.onRestore = [] (PanelParameter& p, bool) { p.setValue (restoredValue); };
        // Building the controls may already record things, so the records are cleared and only the
        // steps' effects are counted.
        owner.clearRecords();
    }

    void perform (const Step& s)
    {
        auto& c = *owner.control (s.control);

        switch (s.act)
        {
            // With a synchronous notification, the slider's listeners run before perform returns.
            // The next step then sees their effects.
            case Act::moveMain:      c.getMainSlider()->setValue (s.arg, juce::sendNotificationSync); break;
            case Act::moveSecond:    c.getSecondSlider()->setValue (s.arg, juce::sendNotificationSync); break;
            case Act::chooseFirst:   c.getFirstCombo()->setSelectedId (s.arg, juce::sendNotificationSync); break;
            case Act::chooseSecond:  c.getSecondCombo()->setSelectedId (s.arg, juce::sendNotificationSync); break;
            // triggerClick only posts the click, so the queue must be drained for the toggle state
            // and any send to happen within this step.
            case Act::clickIcon:     c.getIcon().triggerClick(); runPendingMessages(); break;
            case Act::clickToggle:   c.getToggle()->triggerClick(); runPendingMessages(); break;
            // Calling mouseDown directly bypasses hit testing, but still runs the slider's own
            // press handling, including isMouseDown becoming true.
            case Act::pressMain:     c.getMainSlider()->mouseDown (mouseEventOn (*c.getMainSlider(), 1)); break;
            case Act::releaseMain:   c.getMainSlider()->mouseUp (mouseEventOn (*c.getMainSlider(), 1)); break;
            case Act::pressSecond:   c.getSecondSlider()->mouseDown (mouseEventOn (*c.getSecondSlider(), 1)); break;
            case Act::releaseSecond: c.getSecondSlider()->mouseUp (mouseEventOn (*c.getSecondSlider(), 1)); break;
            case Act::doubleClickMain:
                c.getMainSlider()->mouseDoubleClick (mouseEventOn (*c.getMainSlider(), 2));
                break;
            case Act::doubleClickSecond:
                c.getSecondSlider()->mouseDoubleClick (mouseEventOn (*c.getSecondSlider(), 2));
                break;
            case Act::showValue:     c.parameters[s.role].setValue (s.arg); break;
        }
    }

    // The owner may hold controls in any order, so the list of icons that are on is sorted to
    // compare with the ascending lists in the cases.
    std::vector<int> iconsOn() const
    {
        std::vector<int> on;

        for (auto* c : owner.controls)
            if (c->getIcon().getToggleState())
                on.push_back (c->getControlNumber());

        std::sort (on.begin(), on.end());
        return on;
    }

    test::RecordingPanelOwner owner;
};

// Prints the sends in the order of the Sent fields, so a mismatch shows each record's address,
// wire bytes and value.
std::string describe (const std::vector<Sent>& sends)
{
    std::string text;

    for (const auto& s : sends)
        text += "[" + std::to_string (s.control) + "/" + std::to_string (s.role) + ": " + std::to_string (s.module) + ", "
                + std::to_string (s.parameter) + ", " + std::to_string (s.msb) + ", " + std::to_string (s.lsb) + " = "
                + std::to_string (s.value) + "] ";

    return text;
}

TEST_P (PanelGestures, SendTheirRecordsAndSelect)
{
    const auto& c = GetParam();
    SCOPED_TRACE (c.what);

    for (const auto& step : c.steps)
        perform (step);

    // Values go out as two 7-bit bytes. Signed records add 8192 first, so 1000 becomes 9192, sent
    // as 71 and 104, and -100 becomes 8092, sent as 63 and 28. The unsigned pitch record sends
    // 12000 directly as 93 and 96. Wire roles are 0 for the main knob, 1 for the second knob, 2
    // for the first combo, 3 for the toggle and 4 for the second combo.
    EXPECT_EQ (owner.sent, c.sends) << "sent " << describe (owner.sent);
    EXPECT_EQ (owner.moduleSelections, c.moduleSelections);
    EXPECT_EQ (owner.programChanges, c.programChanges);
    // Module, section and preset icons sit in separate radio groups. A section click adds its icon
    // to 1 and 34, while clicking a module icon turns the section icons off.
    EXPECT_EQ (iconsOn(), c.iconsOn);
    // Each module selection asks for exactly one refresh, so the refresh count must equal the
    // number of selections.
    EXPECT_EQ (owner.refreshRequests, (int) c.moduleSelections.size());
}

// The recording owner resolves nothing: the addresses of controls 34..56 are the
// placeholders of the catalogue (module -1 the active module).
const GestureCase gestureCases[] {
    // module knobs (group 1)
    { "moving a module knob sends it and selects its module",
      { { Act::moveMain, 2, 1000 } },
      { { 2, 0, 2, 1, 71, 104, 1000 } }, { 2 }, {}, { 2, 34 } },
    { "a pitch knob goes on the wire without the offset",
      { { Act::moveMain, 3, 12000 } },
      { { 3, 0, 3, 1, 93, 96, 12000 } }, { 3 }, {}, { 3, 34 } },
    { "the selected knob moved selects nothing again",
      { { Act::moveMain, 1, -4095 } },
      { { 1, 0, 1, 1, 32, 1, -4095 } }, {}, {}, { 1, 34 } },
    { "pressing an unselected knob selects its module, moving it then only sends",
      { { Act::pressMain, 5 }, { Act::moveMain, 5, 10 }, { Act::releaseMain, 5 } },
      { { 5, 0, 5, 1, 64, 10, 10 } }, { 5 }, {}, { 5, 34 } },
    { "pressing the selected knob selects nothing",
      { { Act::pressMain, 1 }, { Act::releaseMain, 1 } },
      {}, {}, {}, { 1, 34 } },
    { "a module icon click selects its module and turns the section icons off",
      { { Act::clickIcon, 47 }, { Act::clickIcon, 2 } },
      { { 47, 0, -1, 20, 64, 0, 0 } }, { 2 }, {}, { 2, 34 } },
    { "clicking the selected module icon selects it again",
      { { Act::clickIcon, 1 } },
      {}, { 1 }, {}, { 1, 34 } },
    { "a double click on a knob puts the stored value back and sends it",
      { { Act::doubleClickMain, 24 } },
      { { 24, 0, 24, 1, 70, 9, restoredValue } }, { 24 }, {}, { 24, 34 } },
    // module options: the mend selects the module as a press on its knob does
    { "a hard-sync choice sends its index and selects the module",
      { { Act::chooseFirst, 3, 4 } },
      { { 3, 2, 3, 64, 64, 3, 3 } }, { 3 }, {}, { 3, 34 } },
    { "a note-tracking choice sends its index and selects the module",
      { { Act::chooseSecond, 3, 5 } },
      { { 3, 4, 3, 65, 64, 4, 4 } }, { 3 }, {}, { 3, 34 } },
    { "an option of module 35 selects module 35",
      { { Act::chooseFirst, 33, 7 } },
      { { 33, 2, 35, 64, 64, 6, 6 } }, { 35 }, {}, { 33, 34 } },
    { "after an option chose the module, pressing its knob selects nothing more",
      { { Act::clickIcon, 50 }, { Act::chooseFirst, 24, 2 }, { Act::pressMain, 24 }, { Act::releaseMain, 24 } },
      { { 50, 0, -1, 26, 64, 0, 0 }, { 24, 2, 24, 64, 64, 1, 1 } }, { 24 }, {}, { 24, 34 } },
    // modulation amounts (group 2)
    { "a modulation amount moved without a press sends, and its icon turning on sends it again",
      { { Act::moveMain, 39, -100 } },
      { { 39, 0, -1, 55, 63, 28, -100 }, { 39, 0, -1, 55, 63, 28, -100 } }, {}, {}, { 1, 34, 39 } },
    { "a modulation amount pressed and moved sends on the press and on the move",
      { { Act::pressMain, 39 }, { Act::moveMain, 39, -100 }, { Act::releaseMain, 39 } },
      { { 39, 0, -1, 55, 64, 0, 0 }, { 39, 0, -1, 55, 63, 28, -100 } }, {}, {}, { 1, 34, 39 } },
    { "an alternate amount sends record 1",
      { { Act::moveSecond, 40, 200 } },
      { { 40, 1, -1, 51, 65, 72, 200 } }, {}, {}, { 1, 34, 40 } },
    { "an alternate destination sends its index",
      { { Act::chooseFirst, 41, 9 } },
      { { 41, 2, -1, 90, 64, 8, 8 } }, {}, {}, { 1, 34, 41 } },
    { "pressing the second knob of an unselected control sends the alternate amount",
      { { Act::pressSecond, 42 }, { Act::releaseSecond, 42 } },
      { { 42, 1, -1, 36, 64, 0, 0 } }, {}, {}, { 1, 34, 42 } },
    { "pressing the main knob of an unselected control sends the amount",
      { { Act::pressMain, 43 }, { Act::releaseMain, 43 } },
      { { 43, 0, -1, 40, 64, 0, 0 } }, {}, {}, { 1, 34, 43 } },
    { "a section icon sends its value, and again when clicked while on",
      { { Act::clickIcon, 44 }, { Act::clickIcon, 44 } },
      { { 44, 0, -1, 45, 64, 0, 0 }, { 44, 0, -1, 45, 64, 0, 0 } }, {}, {}, { 1, 34, 44 } },
    { "a section icon turns the other section icons off",
      { { Act::clickIcon, 44 }, { Act::clickIcon, 52 } },
      { { 44, 0, -1, 45, 64, 0, 0 }, { 52, 0, -1, 11, 64, 0, 0 } }, {}, {}, { 1, 34, 52 } },
    { "a double click on the second knob restores and sends record 1",
      { { Act::doubleClickSecond, 39 } },
      { { 39, 1, -1, 56, 70, 9, restoredValue } }, {}, {}, { 1, 34, 39 } },
    // waveforms (kind 3)
    { "a waveform choice sends its index",
      { { Act::chooseFirst, 45, 3 } },
      { { 45, 2, -1, 1, 64, 2, 2 } }, {}, {}, { 1, 34, 45 } },
    { "a waveform icon re-sends the waveform, not the empty main record",
      { { Act::chooseFirst, 48, 10 }, { Act::clickIcon, 48 } },
      { { 48, 2, -1, 85, 64, 9, 9 }, { 48, 2, -1, 85, 64, 9, 9 } }, {}, {}, { 1, 34, 48 } },
    { "an icon click on an untouched waveform control sends its first waveform",
      { { Act::clickIcon, 45 } },
      { { 45, 2, -1, 1, 64, 0, 0 } }, {}, {}, { 1, 34, 45 } },
    { "the single-shot toggle sends on and off",
      { { Act::clickToggle, 45 }, { Act::clickToggle, 45 } },
      { { 45, 3, -1, 87, 64, 1, 1 }, { 45, 3, -1, 87, 64, 0, 0 } }, {}, {}, { 1, 34, 45 } },
    // LFO and envelope knobs (kind 4)
    { "the LFOx frequency moved without a press sends twice as its icon turns on",
      { { Act::moveMain, 46, 2048 } },
      { { 46, 0, -1, 1, 80, 0, 2048 }, { 46, 0, -1, 1, 80, 0, 2048 } }, {}, {}, { 1, 34, 46 } },
    { "a clock-sync division sends its negative value and the frequency knob is ignored",
      { { Act::chooseFirst, 46, 6 }, { Act::moveMain, 46, 100 } },
      { { 46, 2, 0, 25, 63, 123, -5 } }, {}, {}, { 1, 34, 46 } },
    { "the icon re-sends a chosen division instead of a frequency of 0",
      { { Act::chooseFirst, 46, 6 }, { Act::clickIcon, 46 } },
      { { 46, 2, 0, 25, 63, 123, -5 }, { 46, 2, 0, 25, 63, 123, -5 } }, {}, {}, { 1, 34, 46 } },
    { "back at OFF the frequency knob and the icon send the frequency again",
      { { Act::chooseFirst, 46, 6 }, { Act::chooseFirst, 46, 1 }, { Act::moveMain, 46, 50 }, { Act::clickIcon, 46 } },
      { { 46, 2, 0, 25, 63, 123, -5 }, { 46, 2, 0, 25, 64, 0, 0 }, { 46, 0, -1, 1, 64, 50, 50 },
        { 46, 0, -1, 1, 64, 50, 50 } },
      {}, {}, { 1, 34, 46 } },
    { "the LFO trigger sends its index",
      { { Act::chooseSecond, 46, 3 } },
      { { 46, 4, 0, 86, 64, 2, 2 } }, {}, {}, { 1, 34, 46 } },
    { "the repeat toggle sends 1",
      { { Act::clickToggle, 53 } },
      { { 53, 3, -1, 72, 64, 1, 1 } }, {}, {}, { 1, 34, 53 } },
    { "the envelope sustain sends",
      { { Act::pressMain, 54 }, { Act::moveMain, 54, 4095 }, { Act::releaseMain, 54 } },
      { { 54, 0, -1, 13, 64, 0, 0 }, { 54, 0, -1, 13, 95, 127, 4095 } }, {}, {}, { 1, 34, 54 } },
    // depth knobs (kind 5)
    { "the LFOx choice sends its index",
      { { Act::chooseFirst, 47, 4 } },
      { { 47, 2, 0, 80, 64, 3, 3 } }, {}, {}, { 1, 34, 47 } },
    { "the EG choice sends the module's own EG as 4 and EG1..EG4 as 0..3",
      { { Act::chooseFirst, 56, 3 }, { Act::chooseFirst, 56, 1 }, { Act::chooseFirst, 56, 5 } },
      { { 56, 2, -1, 70, 64, 1, 1 }, { 56, 2, -1, 70, 64, 4, 4 }, { 56, 2, -1, 70, 64, 3, 3 } }, {}, {}, { 1, 34, 56 } },
    { "the EG depth sends",
      { { Act::clickIcon, 56 }, { Act::moveMain, 56, -4095 } },
      { { 56, 0, -1, 5, 64, 0, 0 }, { 56, 0, -1, 5, 32, 1, -4095 } }, {}, {}, { 1, 34, 56 } },
    // preset buttons (group 3)
    { "a preset icon posts its program change",
      { { Act::clickIcon, 36 } },
      {}, {}, { 2 }, { 1, 36 } },
    { "the selected preset icon posts it again",
      { { Act::clickIcon, 34 } },
      {}, {}, { 0 }, { 1, 34 } },
    { "a preset icon leaves the module and section icons alone",
      { { Act::clickIcon, 40 }, { Act::clickIcon, 38 } },
      { { 40, 0, -1, 50, 64, 0, 0 } }, {}, { 4 }, { 1, 38, 40 } },
};

// Cases are named by their position in the table, case0, case1 and so on. PrintTo supplies the
// readable description when a case fails.
INSTANTIATE_TEST_SUITE_P (EveryKind, PanelGestures, ::testing::ValuesIn (gestureCases),
                          [] (const ::testing::TestParamInfo<GestureCase>& info) { return "case" + std::to_string (info.index); });

//==============================================================================
class PanelGestureDetails : public ::testing::Test
{
protected:
    // Unlike PanelGestures, this fixture sets no onRestore handler. Tests here watch the requests
    // themselves rather than restored values.
    void SetUp() override
    {
        owner.setSize (1004, 748);
        owner.buildAllControls();

        for (auto* c : owner.controls)
            c->layout (1004, 748);

        owner.clearRecords();
    }

    // Returns a reference to the owner's control with the given number.
    PanelControl& control (int n) { return *owner.control (n); }

    test::RecordingPanelOwner owner;
};

TEST_F (PanelGestureDetails, AModuleSelectionMakesTheKnobActiveAndAsksForARefresh)
{
    // A module icon click is posted like any other click, so the queue is drained before the
    // owner's state is read.
    control (2).getIcon().triggerClick();
    runPendingMessages();

    EXPECT_EQ (owner.activeModule, 2);
    EXPECT_EQ (owner.activeParameter, &control (2).parameters[mainSlider]);
    EXPECT_EQ (owner.refreshRequests, 1);
    // A selection also updates the value display once, for the knob record that just became
    // active.
    EXPECT_EQ (owner.valueDisplayUpdates, 1);
    EXPECT_FALSE (control (1).getIcon().getToggleState());
}

TEST_F (PanelGestureDetails, AnOptionThatSelectsItsModuleStaysTheActiveParameter)
{
    // The module is chosen after the option went out, so the refresh it asks for shows
    // the new option; the value display shows the option, as it does for a module
    // already selected.
    std::vector<int> order;
    // Each send stores how many refreshes had been asked for at that moment. A stored 0 therefore
    // proves the option was sent before its module was selected.
    owner.onSend = [&] (PanelParameter&) { order.push_back (owner.refreshRequests); };

    control (22).getFirstCombo()->setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (order, std::vector<int> { 0 });
    EXPECT_EQ (owner.activeModule, 22);
    EXPECT_EQ (owner.refreshRequests, 1);
    EXPECT_EQ (owner.activeParameter, &control (22).parameters[firstCombo]);

    // Choosing again on a module that is already selected sends but does not select it again, so
    // the refresh count stays at 1.
    control (22).getFirstCombo()->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (owner.activeParameter, &control (22).parameters[firstCombo]);
    EXPECT_EQ (owner.refreshRequests, 1);
}

TEST_F (PanelGestureDetails, TheEgChoiceMeansTheSameEnvelopeShownOrChosen)
{
    // Whatever reaches the record, a refresh through setValue or a choice in the combo
    // box, it holds the envelope the box shows, so "+", "-", reset and the wheel step
    // from what the user sees.
    auto& choice = control (56).parameters[firstCombo];

    // Each box ID is chosen, the resulting wire value is read, and then that value is written back
    // through setValue. The box must land on the same ID, which shows that the mapping from choice
    // to value and back agrees for all five items.
    for (int id = 1; id <= 5; ++id)
    {
        SCOPED_TRACE (id);
        choice.setValue (id == 1 ? 0 : 4);  // something else first, so the choice notifies
        choice.comboBox->setSelectedId (id, juce::sendNotificationSync);
        const int chosen = choice.value;

        choice.setValue (id == 1 ? 0 : 4);
        choice.setValue (chosen);
        EXPECT_EQ (choice.comboBox->getSelectedId(), id);
    }

    // A refresh shows EG2 (wire 1); "+" then means EG3 and sends 2.
    owner.clearRecords();
    // Wire 1 shows EG2; adding 1 gives 2, which shows EG3 and is sent as lsb 2 (8192 + 2 is sent
    // as 64 and 2).
    choice.setValue (1);
    ASSERT_EQ (choice.comboBox->getText(), "EG2");
    choice.setValue (choice.value + 1);
    owner.sendParameter (choice);
    EXPECT_EQ (choice.comboBox->getText(), "EG3");
    ASSERT_EQ (owner.sent.size(), 1u);
    EXPECT_EQ (owner.sent[0].lsb, 2);

    // The module's own EG is the last value: reset to 0 is EG1.
    choice.setValue (choice.maxValue);
    // The maximum, 4, shows the module's own EG. The default, 0, shows EG1, which is the first of
    // the numbered envelopes.
    EXPECT_EQ (choice.comboBox->getText(), "EG");
    choice.setValue (choice.defaultValue);
    EXPECT_EQ (choice.comboBox->getText(), "EG1");
}

TEST_F (PanelGestureDetails, TheSecondKnobIsPressedOnlyBetweenPressAndRelease)
{
    auto& knob = *control (41).getSecondSlider();
    EXPECT_FALSE (knob.isMouseDown());
    // This press on the unselected control produces the first of the three sends: record 1, the
    // alternate amount.
    knob.mouseDown (mouseEventOn (knob, 1));
    EXPECT_TRUE (knob.isMouseDown());

    // While it is held, the icon stands for the alternate amount.
    control (41).getIcon().triggerClick();
    runPendingMessages();
    // The icon click made while the knob was held sent record 1 again. Only after this release
    // does the icon stand for the main record.
    knob.mouseUp (mouseEventOn (knob, 1));
    EXPECT_FALSE (knob.isMouseDown());

    control (41).getIcon().triggerClick();
    runPendingMessages();

    ASSERT_EQ (owner.sent.size(), 3u);
    EXPECT_EQ (owner.sent[0].role, (int) secondSlider);
    EXPECT_EQ (owner.sent[1].role, (int) secondSlider);
    EXPECT_EQ (owner.sent[2].role, (int) mainSlider);
}

TEST_F (PanelGestureDetails, ADivisionDisablesTheFrequencyKnobUntilOffIsChosen)
{
    auto& c = control (46);
    // ID 13 is the division "1/4t". While any division other than OFF is chosen, the frequency
    // knob stays disabled.
    c.getFirstCombo()->setSelectedId (13, juce::sendNotificationSync);
    EXPECT_FALSE (c.getMainSlider()->isEnabled());
    c.getFirstCombo()->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (c.getMainSlider()->isEnabled());
}

TEST_F (PanelGestureDetails, AToggleShowsItsValueAndARefusedProgramChangeIsNotRetried)
{
    control (54).getToggle()->triggerClick();
    runPendingMessages();
    EXPECT_EQ (owner.valueDisplayUpdates, 1);
    EXPECT_EQ (owner.activeParameter, &control (54).parameters[toggle]);

    // With jobs refused, preset 37 still records a single program change, 3, and its icon stays
    // on. The one-entry vector shows there was no second attempt.
    owner.refuseJobs = true;
    control (37).getIcon().triggerClick();
    runPendingMessages();
    EXPECT_EQ (owner.programChanges, std::vector<int> { 3 });
    EXPECT_TRUE (control (37).getIcon().getToggleState());
}

TEST_F (PanelGestureDetails, ADoubleClickAsksForTheStoredValueOfItsRecord)
{
    auto& main = *control (39).getMainSlider();
    auto& second = *control (39).getSecondSlider();
    main.mouseDoubleClick (mouseEventOn (main, 2));
    second.mouseDoubleClick (mouseEventOn (second, 2));

    // Each restore request carries the record's role and the bool flag. That flag is false for the
    // main knob and true for the second knob.
    ASSERT_EQ (owner.restored.size(), 2u);
    EXPECT_EQ (owner.restored[0].role, (int) mainSlider);
    EXPECT_FALSE (owner.restored[0].second);
    EXPECT_EQ (owner.restored[1].role, (int) secondSlider);
    EXPECT_TRUE (owner.restored[1].second);
}
} // namespace
} // namespace kelpo
