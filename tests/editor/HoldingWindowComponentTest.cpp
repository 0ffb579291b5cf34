#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"

namespace kelpo
{
TEST (EditorWindow, OpensWithItsFourTabsAtTheDefaultSize)
{
    KelpoEditPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getWidth(), 1024);
    EXPECT_EQ (window->getHeight(), 768);
    EXPECT_EQ (window->getTabs().getTabNames(),
               juce::StringArray ({ "Edit", "Settings", "Patch/Pattern/Sequence", "Firmware/Backup/Info" }));
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0x00DDDDDDu));
}

TEST (EditorWindow, TellsTheLinkWhileItIsOpenAndWhichTabShows)
{
    KelpoEditPluginAudioProcessor processor;
    auto& link = *processor.midiProcessor;
    EXPECT_FALSE (link.isEditorOpen());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
        EXPECT_TRUE (link.isEditorOpen());
        EXPECT_EQ (link.getEditorTabIndex(), 0);

        window->getTabs().setCurrentTabIndex (HoldingWindowComponent::librarianTabIndex);
        EXPECT_EQ (link.getEditorTabIndex(), 2);
    }

    EXPECT_FALSE (link.isEditorOpen());
    EXPECT_EQ (link.getEditorTabIndex(), -1);
}

TEST (EditorWindow, SizeFollowsTheStoredChoice)
{
    struct Case { int choice; int width, height; };
    const Case cases[] { { 1, 640, 480 }, { 3, 1024, 768 }, { 5, 1280, 720 }, { 7, 1920, 1080 }, { 0, 800, 600 }, { 9, 800, 600 } };

    for (const auto& c : cases)
    {
        KelpoEditPluginAudioProcessor processor;
        processor.pluginState.setIntSetting (pluginGUIsize, c.choice);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_EQ (editor->getWidth(), c.width) << c.choice;
        EXPECT_EQ (editor->getHeight(), c.height) << c.choice;
    }
}
} // namespace kelpo
