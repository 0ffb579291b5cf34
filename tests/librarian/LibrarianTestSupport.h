#pragma once

#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/Records.h"
#include "editor/HoldingWindowComponent.h"
#include "librarian/PatchPatternSequence.h"
#include "support/FakeDialogSeam.h"
#include "support/Kelpo6Codec.h"

#include <memory>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kelpo::test
{
using LibBytes = std::vector<juce::uint8>;

/** The window, counting what the librarian asks it to pass on to the Edit tab. */
class CountingWindow : public HoldingWindowComponent
{
public:
    using HoldingWindowComponent::HoldingWindowComponent;

    void updatePatchList() override
    {
        ++patchListUpdates;
        HoldingWindowComponent::updatePatchList();
    }

    int patchListUpdates = 0;
};

/** Runs every message waiting now (clicks and text changes arrive this way). */
inline void runPendingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

/** Clicks as a user does: the click comes through the message queue. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    runPendingMessages();
}

inline juce::uint32 magicOf (LibrarianMode mode)
{
    return LibrarianTables::infoFor (mode).layout.magic;
}

/** A valid record of the mode's kind. */
inline LibBytes recordOf (LibrarianMode mode, juce::uint32 seed, const juce::String& name)
{
    return kelpo6::makeRecord (magicOf (mode), RecordSlots::recordSize (mode), seed, name);
}

inline LibBytes bankOf (LibrarianMode mode, juce::uint32 seed)
{
    LibBytes bank;

    for (int i = 0; i < RecordSlots::numSlots (mode); ++i)
    {
        const auto r = recordOf (mode, seed + (juce::uint32) i, "Rec " + juce::String (seed) + "-" + juce::String (i));
        bank.insert (bank.end(), r.begin(), r.end());
    }

    return bank;
}

inline LibBytes withChecksum (LibBytes data)
{
    const auto crc = kelpo6::crc32OfWords (data.data(), data.size());

    for (int i = 0; i < 4; ++i)
        data.push_back ((juce::uint8) (crc >> (8 * i)));

    return data;
}

inline LibBytes slotBytes (PatchPatternSequence& tab, LibrarianMode mode, int slot)
{
    const auto* r = tab.getSlots().record (mode, slot);
    return LibBytes (r, r + RecordSlots::recordSize (mode));
}

inline LibBytes bankBytes (PatchPatternSequence& tab, LibrarianMode mode)
{
    const auto* b = tab.getSlots().bank (mode);
    return LibBytes (b, b + RecordSlots::bankSize (mode));
}

/** The librarian tab in a window on a plain plug-in instance, with the recording dialogs,
    laid out at 820 x 620. */
struct LibrarianTab : ::testing::Test
{
    LibrarianTab()
    {
        window = std::make_unique<CountingWindow> (processor, dialogs);
        tab().setBounds (0, 0, 820, 620);
    }

    ~LibrarianTab() override { window.reset(); }

    PatchPatternSequence& tab() { return *window->getLibrarianTab(); }
    PluginState& state() { return processor.pluginState; }

    /** Switches mode and bank state with the buttons, as a user does. */
    void show (LibrarianMode mode, bool bank)
    {
        click (mode == patches ? tab().patchesButton : mode == patterns ? tab().patternButton : tab().sequencesButton);
        click (bank ? tab().bankButton : tab().singleButton);
        ASSERT_EQ (tab().getMode(), mode);
        ASSERT_EQ (tab().isBankMode(), bank);
    }

    void putRecord (LibrarianMode mode, int slot, const LibBytes& record)
    {
        std::copy (record.begin(), record.end(), tab().getSlots().record (mode, slot));
    }

    KelpoEditPluginAudioProcessor processor;
    FakeDialogSeam dialogs;
    std::unique_ptr<CountingWindow> window;
};
} // namespace kelpo::test
