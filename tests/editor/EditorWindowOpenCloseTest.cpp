#include <gtest/gtest.h>

#include "core/KelpoPluginParameter.h"
#include "editor/HoldingWindowComponent.h"
#include "editor/MIDIComms.h"
#include "link/MIDIDeviceListBox.h"
#include "link/MidiJob.h"
#include "support/MessagePump.h"
#include "support/SimulatorLinkTest.h"

#include <memory>

namespace kelpo
{
namespace
{
constexpr int statusRequestCommand = 0x11;
constexpr int openings = 50;

/** The link on the simulated synthesizer while a host opens and closes the editor over and
    over, with replies and the synthesizer's NRPN arriving while each window is open. */
struct EditorWindowOpenClose : test::SimulatorLinkTest
{
    std::unique_ptr<HoldingWindowComponent> openWindow()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.getProcessor().createEditorIfNeeded());
        auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
        EXPECT_NE (window, nullptr);

        if (window != nullptr)
            editor.release();

        return std::unique_ptr<HoldingWindowComponent> (window);
    }

    /** Runs the timer while the manual clock moves on, so that the paced sender sends and
        the once-a-second step comes round, until the condition holds. */
    bool runUntil (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) test::simulatorDeadlineMs;

        while (! condition())
        {
            if ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) < 0)
                return false;

            rig.advance (10);
            test::pumpMessagesUntil (condition, 50);
        }

        return true;
    }

    void injectNrpn (int module, int parameter, int wire)
    {
        for (auto [controller, value] : { std::pair { 99, module }, { 98, parameter }, { 6, wire / 128 }, { 38, wire % 128 } })
            ASSERT_TRUE (rig.ports.inject (sim.getInputPortId(), juce::MidiMessage::controllerEvent (1, controller, value)));
    }
};
} // namespace

TEST_F (EditorWindowOpenClose, ManyTimesInARowWhileRepliesAndTheSynthesizersNrpnArrive)
{
    auto& processor = rig.getProcessor();
    auto* parameter = processor.findParameterForNRPN (2, 1);
    ASSERT_NE (parameter, nullptr);
    auto& inputList = link().getSelector (true);
    auto& outputList = link().getSelector (false);

    // The fixture's own view steps aside: from now on only the windows are the link's view.
    link().setEditorView (nullptr);

    for (int i = 0; i < openings; ++i)
    {
        SCOPED_TRACE (i);
        auto window = openWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (link().getEditorView(), static_cast<LinkEditorView*> (window.get()));
        EXPECT_EQ (inputList.getParentComponent(), window->getSettingsTab());
        EXPECT_EQ (outputList.getParentComponent(), window->getSettingsTab());

        const int tab = i % HoldingWindowComponent::numTabs;
        window->getTabs().setCurrentTabIndex (tab);
        EXPECT_TRUE (link().isEditorOpen());
        EXPECT_EQ (link().getEditorTabIndex(), tab);

        // A status request answered by the synthesizer, its reply handed to this window.
        const int requestsBefore = sim.getRequestCount (statusRequestCommand);
        ASSERT_TRUE (post (MidiJob::requestStatus, { 0 }));
        bool statusShown = false;
        ASSERT_TRUE (runUntil ([&]
        {
            statusShown = statusShown || window->getStatusLabel (synthInput).getText().contains ("Received status");
            return sim.getRequestCount (statusRequestCommand) > requestsBefore && ! link().replyForUI.load() && statusShown;
        })) << window->getStatusLabel (synthInput).getText();

        // The synthesizer's NRPN reaches the host parameter through the same timer.
        // Each tick is looked at before the next, so a later status text cannot hide that
        // "Data Entry" was shown; only the reply to a status request that the once-a-second
        // step sent meanwhile may take its place before a tick shows it.
        const int value = 1 + 2 * i;
        const int requestsBeforeNrpn = sim.getRequestCount (statusRequestCommand);
        bool dataEntryShown = false;
        injectNrpn (2, 1, 8192 + value);
        ASSERT_TRUE (runUntil ([&]
        {
            dataEntryShown = dataEntryShown || window->getStatusLabel (synthInput).getText().contains ("Data Entry");
            const bool replaced = sim.getRequestCount (statusRequestCommand) > requestsBeforeNrpn;
            return parameter->get() == value && (dataEntryShown || replaced);
        })) << parameter->get() << " " << window->getStatusLabel (synthInput).getText();

        window.reset();

        EXPECT_EQ (link().getEditorView(), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_FALSE (link().isEditorOpen());
        EXPECT_EQ (inputList.getParentComponent(), nullptr);
        EXPECT_EQ (outputList.getParentComponent(), nullptr);

        // The timer goes on with no window, and calls none: the NRPN still moves the parameter.
        injectNrpn (2, 1, 8192 + value + 1);
        ASSERT_TRUE (runUntil ([&] { return parameter->get() == value + 1; })) << parameter->get();
    }

    // The link still answers after all of it.
    const int requestsBefore = sim.getRequestCount (statusRequestCommand);
    ASSERT_TRUE (post (MidiJob::requestStatus, { 0 }));
    ASSERT_TRUE (runUntil ([&] { return sim.getRequestCount (statusRequestCommand) > requestsBefore; }));
}
} // namespace kelpo
