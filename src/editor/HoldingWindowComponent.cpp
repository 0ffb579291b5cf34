#include "editor/HoldingWindowComponent.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "link/MIDIProcessor.h"

namespace kelpo
{
namespace
{
const char* const tabNames[HoldingWindowComponent::numTabs] {
    "Edit", "Settings", "Patch/Pattern/Sequence", "Firmware/Backup/Info"
};
} // namespace

HoldingWindowComponent::Tabs::Tabs (MIDIProcessor& linkToTell)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      link (linkToTell)
{
}

void HoldingWindowComponent::Tabs::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    if (publishing)
        link.setEditorState (true, newCurrentTabIndex);
}

HoldingWindowComponent::HoldingWindowComponent (KelpoEditPluginAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      pluginState (owner.pluginState),
      midiProcessor (*owner.midiProcessor),
      tabs (*owner.midiProcessor)
{
    for (auto& content : tabContents)
        content = std::make_unique<juce::Component>();

    applySettings();

    for (int i = 0; i < numTabs; ++i)
        tabs.addTab (tabNames[i], backgroundColour, tabContents[(size_t) i].get(), false);

    addAndMakeVisible (tabs);

    const auto size = sizeForGuiChoice (pluginState.getIntSetting (SettingId::pluginGUIsize));
    setSize (size.getWidth(), size.getHeight());

    midiProcessor.setEditorState (true, tabs.getCurrentTabIndex());
}

HoldingWindowComponent::~HoldingWindowComponent()
{
    // The link stops looking at this window before any of it goes.
    tabs.stopPublishing();
    midiProcessor.setEditorState (false, -1);
    tabs.clearTabs();
}

juce::Rectangle<int> HoldingWindowComponent::sizeForGuiChoice (int choice) noexcept
{
    switch (choice)
    {
        case 1: return { 640, 480 };
        case 2: return { 800, 600 };
        case 3: return { 1024, 768 };
        case 4: return { 1200, 900 };
        case 5: return { 1280, 720 };
        case 6: return { 1600, 900 };
        case 7: return { 1920, 1080 };
        default: return { 800, 600 };
    }
}

void HoldingWindowComponent::applySettings()
{
    rememberedPath = pluginState.getStringSetting (SettingId::defaultPath);

    // Six hex digits read as ARGB with alpha 0: the default leaves the tabs transparent.
    backgroundColour = juce::Colour::fromString (pluginState.getStringSetting (SettingId::bgColour));

    for (int i = 0; i < tabs.getNumTabs(); ++i)
        tabs.setTabBackgroundColour (i, backgroundColour);
}

void HoldingWindowComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void HoldingWindowComponent::resized()
{
    tabs.setBounds (getLocalBounds());
}
} // namespace kelpo
