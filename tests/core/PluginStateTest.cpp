/*
 * Tests of PluginState, which keeps the plug-in's settings and fifty preset records of 4096 bytes
 * each, both alone and inside KelpoEditPluginAudioProcessor. Settings are read and written through
 * typed getters and setters that fall back to defaults while a key is absent and ignore ids of
 * another type. Each preset has a stored copy and a working copy, and making one current copies it
 * into the edit buffer. The tests follow the presetsChanged and currentModified flags through each
 * kind of write. They also check that the record check kept behind each name follows every write
 * made under the preset lock, and that a save taken while another thread renames presets holds
 * only whole records.
 */
#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/PluginState.h"
#include "core/Records.h"
#include "link/MIDIProcessor.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
// Builds a valid 4096-byte patch record filled with fill. The name goes in before the header is
// renewed because setPatchName leaves the checksum to its caller, so the result passes
// Records::isValid for Records::patch.
std::vector<juce::uint8> validPatch (const char* name16, juce::uint8 fill)
{
    std::vector<juce::uint8> record (4096, fill);
    Records::setPatchName (name16, record.data());
    Records::renewHeader (record.data(), Records::patch);
    return record;
}
} // namespace

// None of these ids has been written, so every getter must give its default. toolTips, a bool id,
// read through the string getter gives the empty string, like defaultPath.
TEST (PluginStateSettings, DefaultsApplyWhileAKeyIsAbsent)
{
    PluginState state;

    struct Case { int id; int expected; };
    const Case boolDefaults[] { { hideNonKelpo, 1 }, { forwardSysExtoDAW, 0 }, { toolTips, 1 }, { thruEnabled, 0 },
                                { autoConnectKelpo, 1 }, { liveScreenshot, 0 }, { autoPageChange, 0 } };
    // presetPatchNumber reads 0 because preset 0 is current in a new state, even though
    // construction already stores that key.
    const Case intDefaults[] { { pluginGUIsize, 3 }, { screenShotColour, 0 }, { MIDIsendRate, 3 }, { presetPatchNumber, 0 } };

    for (const auto& c : boolDefaults)
    {
        // This is checked first, so the value read below must come from the default and not from a
        // stored key.
        EXPECT_FALSE (state.settings.containsKey (PluginState::getSettingKey (c.id)));
        EXPECT_EQ (state.getBoolSetting (c.id), c.expected != 0) << PluginState::getSettingKey (c.id);
    }

    for (const auto& c : intDefaults)
        EXPECT_EQ (state.getIntSetting (c.id), c.expected) << PluginState::getSettingKey (c.id);

    EXPECT_EQ (state.getStringSetting (bgColour), "dddddd");
    EXPECT_EQ (state.getStringSetting (defaultPath), "");
    EXPECT_EQ (state.getStringSetting (toolTips), "");
}

// A typed setter given an id of another type, or the id 99 that no setting has, must store
// nothing.
TEST (PluginStateSettings, EachSetterTakesOnlyItsOwnIds)
{
    PluginState state;

    state.setIntSetting (defaultPath, 5);
    state.setStringSetting (pluginGUIsize, "big");
    state.setBoolSetting (MIDIsendRate, true);
    state.setIntSetting (99, 1);
    EXPECT_EQ (state.settings.getAllProperties().size(), 1);   // only presetPatchNumber, from construction

    state.setBoolSetting (toolTips, false);
    state.setIntSetting (windowWidth, 1234);
    state.setStringSetting (bgColour, "ff102030");

    // Bools are stored as the text "0" or "1" and ints as decimal text, under the key named after
    // the id.
    EXPECT_EQ (state.settings.getValue ("toolTips"), "0");
    EXPECT_EQ (state.settings.getValue ("windowWidth"), "1234");
    EXPECT_EQ (state.getStringSetting (bgColour), "ff102030");
}

// Runs inside the processor so the link, its midiProcessor, can be watched. The link's values
// change only when a setting it uses is written.
TEST (PluginStateSettings, SettingsTheLinkUsesMakeItReload)
{
    KelpoEditPluginAudioProcessor processor;
    auto& state = processor.pluginState;
    auto& link = *processor.midiProcessor;

    // Stored behind the link's back: only a reload makes the link see it.
    state.settings.setValue ("liveScreenshot", "1");
    // toolTips is not one of the link's settings, so writing it leaves liveScreenshot at its old
    // value.
    state.setBoolSetting (toolTips, false);
    EXPECT_FALSE (link.liveScreenshot.load());

    // autoPageChange is one of the link's settings, so this write reloads them, and the
    // liveScreenshot stored earlier comes through as well.
    state.setBoolSetting (autoPageChange, true);
    EXPECT_TRUE (link.liveScreenshot.load());
    EXPECT_TRUE (link.autoPageChange.load());

    // The link holds a rate derived from the stored MIDIsendRate, not the setting's number itself.
    state.setIntSetting (MIDIsendRate, 4);
    EXPECT_EQ (link.sendRate.load(), 18301);
}

// Construction fills both copies of every preset from factory bank 0 and makes preset 0 current
// with its working copy in the edit buffer. It raises presetsChanged and leaves currentModified
// clear.
TEST (PluginStatePresets, ANewStateHoldsFactoryBankZero)
{
    PluginState state;

    for (int i = 0; i < PluginState::numPresets; ++i)
    {
        ASSERT_EQ (std::memcmp (state.getStoredPreset (i), FactoryBanks::getPatch (0, i), 4096), 0) << i;
        ASSERT_EQ (std::memcmp (state.getWorkingPreset (i), FactoryBanks::getPatch (0, i), 4096), 0) << i;
    }

    EXPECT_EQ (state.getCurrentIndex(), 0);
    EXPECT_EQ (std::memcmp (state.getEditBuffer(), state.getWorkingPreset (0), 4096), 0);
    EXPECT_FALSE (state.currentModified.load());
    EXPECT_TRUE (state.presetsChanged.load());
    EXPECT_EQ (state.getPresetName (49), Records::getPatchName (FactoryBanks::getPatch (0, 49)));
}

TEST (PluginStatePresets, NamesOfMissingAndDamagedPresets)
{
    PluginState state;
    // An index outside 0 to 49, on either side, gives "?".
    EXPECT_EQ (state.getPresetName (50), "?");
    EXPECT_EQ (state.getPresetName (-1), "?");

    // Flipping one body byte of the stored copy breaks its check, and a preset that fails the
    // check shows as a single space.
    state.getStoredPreset (5)[300] ^= 0x40;
    EXPECT_EQ (state.getPresetName (5), " ");
}

TEST (PluginStatePresets, ANameFollowsEveryWriteToItsStoredCopy)
{
    // The record check behind a name is kept between writes: each write must renew it.
    PluginState state;
    // The name is read once before the damage, so a check for this preset is already kept when the
    // byte changes.
    const auto name = state.getPresetName (7);
    ASSERT_NE (name, " ");

    {
        const juce::ScopedLock lock (state.getPresetLock());
        state.getStoredPreset (7)[300] ^= 0x40;
    }

    // Asked twice, so a repeated lookup must give the damaged answer too.
    EXPECT_EQ (state.getPresetName (7), " ");
    EXPECT_EQ (state.getPresetName (7), " ");

    {
        const juce::ScopedLock lock (state.getPresetLock());
        // Renewing the header in place also counts as a write, so the original name returns.
        Records::renewHeader (state.getStoredPreset (7), Records::patch);
    }

    EXPECT_EQ (state.getPresetName (7), name);
    // A neighbouring preset is untouched by all of this.
    EXPECT_EQ (state.getPresetName (6), Records::getPatchName (FactoryBanks::getPatch (0, 6)));
}

// changePresetName cuts a name to 16 bytes and pads it with spaces. It writes both the working and
// stored copies with a valid header and raises presetsChanged, but leaves the edit buffer alone,
// even for preset 0, the current one.
TEST (PluginStatePresets, RenamingWritesBothCopiesWithAFreshChecksum)
{
    PluginState state;
    state.presetsChanged = false;
    const auto editBefore = std::vector<juce::uint8> (state.getEditBuffer(), state.getEditBuffer() + 4096);

    state.changePresetName (3, "Twenty Characters!!!");
    EXPECT_EQ (state.getPresetName (3), "Twenty Character");
    EXPECT_TRUE (Records::isValid (state.getWorkingPreset (3), Records::patch));
    EXPECT_EQ (Records::getPatchName (state.getWorkingPreset (3)), "Twenty Character");
    EXPECT_TRUE (state.presetsChanged.load());

    state.changePresetName (0, juce::String::fromUTF8 ("Pi\xc3\xb1" "a"));   // the two-byte letter shows as two spaces
    EXPECT_EQ (state.getPresetName (0), "Pi  a           ");
    EXPECT_EQ (std::vector<juce::uint8> (state.getEditBuffer(), state.getEditBuffer() + 4096), editBefore);

    // Index 50 is out of range and is ignored; the short name after it is padded to sixteen
    // characters with spaces.
    state.changePresetName (50, "ignored");
    state.changePresetName (4, "Abc");
    EXPECT_EQ (state.getPresetName (4), "Abc             ");
}

// storePreset accepts a record only if it passes the patch check and the index exists, and a
// refused record changes neither flag.
TEST (PluginStatePresets, StoringTakesOnlyValidRecordsIntoExistingSlots)
{
    PluginState state;
    state.presetsChanged = false;
    auto record = validPatch ("Stored Patch    ", 0x21);

    auto broken = record;
    // One body byte is flipped after the header was made, so this copy fails the check.
    broken[100] ^= 1;
    EXPECT_FALSE (state.storePreset (7, broken.data()));
    EXPECT_FALSE (state.storePreset (50, record.data()));
    EXPECT_FALSE (state.presetsChanged.load());
    EXPECT_FALSE (state.currentModified.load());

    EXPECT_TRUE (state.storePreset (7, record.data()));   // not the current preset, still flags it
    EXPECT_TRUE (state.presetsChanged.load());
    EXPECT_TRUE (state.currentModified.load());
    // An accepted record lands in both the stored and the working copy.
    EXPECT_EQ (std::memcmp (state.getStoredPreset (7), record.data(), 4096), 0);
    EXPECT_EQ (std::memcmp (state.getWorkingPreset (7), record.data(), 4096), 0);
}

// makePresetCurrent copies the working copy, unsaved edits included, into the edit buffer and
// writes the index to presetPatchNumber. It sets currentModified only when that preset's working
// copy differs from its stored one, so preset 12 raises it and preset 13 clears it.
TEST (PluginStatePresets, MakingAPresetCurrentFillsTheEditBuffer)
{
    PluginState state;
    state.getWorkingPreset (12)[500] ^= 0xFF;     // an unsaved edit

    state.makePresetCurrent (12);
    EXPECT_EQ (state.getCurrentIndex(), 12);
    // getCurrentPreset gives the working copy's own pointer, not the edit buffer.
    EXPECT_EQ (state.getCurrentPreset(), state.getWorkingPreset (12));
    EXPECT_EQ (std::memcmp (state.getEditBuffer(), state.getWorkingPreset (12), 4096), 0);
    EXPECT_TRUE (state.currentModified.load());
    EXPECT_EQ (state.settings.getValue ("presetPatchNumber"), "12");

    state.makePresetCurrent (13);
    EXPECT_FALSE (state.currentModified.load());
    EXPECT_EQ (state.getIntSetting (presetPatchNumber), 13);

    // An out-of-range index changes nothing, and preset 13 stays current.
    state.makePresetCurrent (50);
    EXPECT_EQ (state.getCurrentIndex(), 13);
}

// renameCurrentPreset takes 16 raw bytes whose NULs come out as spaces. It rewrites the current
// preset's copies with a valid header and leaves the old name in the edit buffer.
TEST (PluginStatePresets, RenamingTheCurrentPresetLeavesTheEditBuffer)
{
    PluginState state;
    state.makePresetCurrent (2);
    const char name16[16] { 'N', 'e', 'w', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    state.renameCurrentPreset (name16);
    EXPECT_EQ (state.getPresetName (2), "New             ");
    EXPECT_TRUE (Records::isValid (state.getWorkingPreset (2), Records::patch));
    EXPECT_NE (Records::getPatchName (state.getEditBuffer()), "New             ");
}
} // namespace kelpo

namespace kelpo
{
// One thread renames presets in a loop while this one saves the processor's state forty times and
// loads each save into a fresh processor. Every restored stored record must pass the patch check,
// so a save may never catch a record that a rename has only partly written.
TEST (PluginStatePresets, ASaveDuringRenamesNeverCatchesAHalfWrittenRecord)
{
    KelpoEditPluginAudioProcessor processor;
    std::atomic<bool> stop { false };

    std::thread renamer ([&]
    {
        // i % 50 cycles over every preset index.
        for (int i = 0; ! stop.load(); ++i)
            processor.changeProgramName (i % 50, "Renamed " + juce::String (i));
    });

    int invalid = 0;

    for (int round = 0; round < 40; ++round)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // A fresh processor in each round, so each check sees only the records of that one save.
        KelpoEditPluginAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());

        for (int n = 0; n < 50; ++n)
            if (! Records::isValid (restored.pluginState.getStoredPreset (n), Records::patch))
                ++invalid;
    }

    stop = true;
    renamer.join();
    EXPECT_EQ (invalid, 0);
}
// storeWorkingPreset copies the working copy over the stored one, and restoreWorkingPreset does
// the reverse. Both raise presetsChanged, and storing also raises currentModified even though
// preset 4 is not current. Indices outside 0 to 49 return false.
TEST (PluginStatePresets, StoreAndRestoreCopyOnePresetsWorkingCopyToItsStoredOneAndBack)
{
    PluginState state;
    state.presetsChanged = false;
    state.currentModified = false;
    state.getWorkingPreset (4)[700] ^= 0x0F;
    const std::vector<juce::uint8> edited (state.getWorkingPreset (4), state.getWorkingPreset (4) + 4096);

    ASSERT_TRUE (state.storeWorkingPreset (4));
    EXPECT_EQ (std::memcmp (state.getStoredPreset (4), edited.data(), 4096), 0);
    EXPECT_TRUE (state.presetsChanged.load());
    EXPECT_TRUE (state.currentModified.load());

    state.getWorkingPreset (4)[800] ^= 0x0F;
    state.presetsChanged = false;
    ASSERT_TRUE (state.restoreWorkingPreset (4));
    EXPECT_EQ (std::memcmp (state.getWorkingPreset (4), edited.data(), 4096), 0);
    EXPECT_TRUE (state.presetsChanged.load());

    for (const auto index : { -1, 50 })
    {
        EXPECT_FALSE (state.storeWorkingPreset (index));
        EXPECT_FALSE (state.restoreWorkingPreset (index));
    }
}

// findModifiedPresets fills one flag per preset, true where the working copy differs from the
// stored copy. It must notice every kind of write, including raw writes on either side and a write
// through getCurrentPreset.
TEST (PluginStatePresets, ModifiedPresetsAreTheOnesWhoseWorkingCopyDiffers)
{
    PluginState state;
    bool differs[PluginState::numPresets];
    state.findModifiedPresets (differs);

    for (int i = 0; i < PluginState::numPresets; ++i)
        EXPECT_FALSE (differs[i]) << i;

    // Every way of writing a preset is seen: through its block, a store, a restore, a
    // rename, a restored state.
    state.getWorkingPreset (7)[1000] ^= 1;
    // Changing only the stored side counts as a difference too.
    state.getStoredPreset (8)[1000] ^= 1;
    state.findModifiedPresets (differs);
    EXPECT_TRUE (differs[7]);
    EXPECT_TRUE (differs[8]);
    EXPECT_FALSE (differs[9]);

    // A store and a restore each make the two copies equal again, from opposite sides.
    state.storeWorkingPreset (7);
    state.restoreWorkingPreset (8);
    state.findModifiedPresets (differs);
    EXPECT_FALSE (differs[7]);
    EXPECT_FALSE (differs[8]);

    state.makePresetCurrent (12);
    {
        const juce::ScopedLock lock (state.getPresetLock());
        // getCurrentPreset points into preset 12's working copy, so this raw write, made under the
        // preset lock, makes that preset differ.
        state.getCurrentPreset()[2000] ^= 1;
    }
    state.findModifiedPresets (differs);
    EXPECT_TRUE (differs[12]);

    // Storing puts one record into both copies, which clears the difference.
    state.storePreset (12, validPatch ("Stored          ", 3).data());
    state.findModifiedPresets (differs);
    EXPECT_FALSE (differs[12]);

    // A rename writes both copies alike.
    state.getWorkingPreset (20)[3000] ^= 1;
    // The change at byte 3000 of the working copy survives the rename, so preset 20 still differs.
    state.changePresetName (20, "Both");
    state.findModifiedPresets (differs);
    EXPECT_TRUE (differs[20]);
}

} // namespace kelpo
