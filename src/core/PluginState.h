#pragma once

#include <juce_core/juce_core.h>

#include "core/LinkSettingsListener.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>

namespace kelpo
{
/** The ids of the settings; each is stored as text under its fixed key. */
enum SettingId : int
{
    hideNonKelpo = 0,
    forwardSysExtoDAW,
    pluginGUIsize,
    windowWidth,
    windowHeight,
    bgColour,
    screenShotColour,
    defaultPath,
    toolTips,
    thruEnabled,
    MIDIsendRate,
    autoConnectKelpo,
    liveScreenshot,
    autoPageChange,
    presetPatchNumber,
    numSettingIds
};

/** Everything of the plug-in that persists: the settings, the 50 presets held twice (as
    stored and as a working copy), the current preset and its edit buffer.

    The message thread, the MIDI thread and host threads all read and write the presets,
    so the preset blocks, the edit buffer and the current index are guarded by one lock
    (never taken by the audio thread). The operations below take it themselves; code that
    works on the blocks directly holds getPresetLock() while it does. The current index is
    also kept in an atomic, so reading it never waits. The settings are guarded by their
    property set's own lock.
*/
class PluginState
{
public:
    static constexpr int numPresets = 50;
    static constexpr int patchSize = 4096;

    PluginState();
    ~PluginState();

    //==============================================================================
    juce::PropertySet settings;

    static const char* getSettingKey (int id) noexcept;

    void setBoolSetting (int id, bool value);
    void setIntSetting (int id, int value);
    void setStringSetting (int id, const juce::String& value);
    juce::String getStringSetting (int id) const;

    /** A bool or int setting read with its default. */
    bool getBoolSetting (int id) const;
    int getIntSetting (int id) const;

    /** The link reloads its options through this after a setting it uses has changed. */
    void setLinkSettingsListener (LinkSettingsListener* listener) noexcept { linkSettingsListener = listener; }

    //==============================================================================
    /** "?" outside 0..49, " " for a stored preset that is not a valid patch record. */
    juce::String getPresetName (int index) const;
    void changePresetName (int index, const juce::String& name);

    /** Copies a valid patch record into both copies of the slot; false (and nothing
        changed) for a slot outside 0..49 or an invalid record. */
    bool storePreset (int slot, const juce::uint8* record);
    bool storeCurrentPreset (const juce::uint8* record);
    void renameCurrentPreset (const char* name16);

    /** Makes preset `index` (0..49) current: its working copy fills the edit buffer and
        the index is remembered in the setting presetPatchNumber. */
    void makePresetCurrent (int index);

    int getCurrentIndex() const noexcept { return currentIndex.load(); }

    /** Makes preset `index` (0..49) current without touching the edit buffer, which the
        link refreshes when the panel is not reading it (a selection, a restore). */
    void selectCurrentPreset (int index);

    /** MIDI thread: copies the current working preset into the edit buffer and notes
        whether it differs from its stored copy. */
    void refreshEditBuffer();

    /** Store: the working copy of preset `index` (0..49) becomes its stored copy; restore:
        the other way round. Both mark the presets changed and the current one modified,
        as any change of a preset does; false for an index outside 0..49. The edit buffer
        is the link's to refresh. */
    bool storeWorkingPreset (int index);
    bool restoreWorkingPreset (int index);

    /** Whether each preset's working copy differs from its stored copy, into `differs`
        (numPresets entries). Only the presets that may have been written since the last
        call are compared again, each whole under the preset lock. */
    void findModifiedPresets (bool* differs);

    //==============================================================================
    using Patch = std::array<juce::uint8, 4096>;

    /** The settings, every stored preset (PATCH_n) and the working copy of every preset
        that differs from its stored copy (WORKING_n, which older readers pass over).
        `pending` gives, for some presets, the working copy to save in place of the one
        held: the one held with changes applied that have not reached it yet.
        `currentToSave` (0..49) is saved as the current preset in place of the one held:
        the one the host has asked for and the link has yet to make current. */
    std::unique_ptr<juce::XmlElement> createStateXml (const std::map<int, Patch>& pending = {},
                                                      int currentToSave = -1) const;
    void restoreFromStateXml (const juce::XmlElement& root);

    //==============================================================================
    /** Direct access to the blocks; hold this lock while using them. A writable pointer
        may be written through, so the preset it points into is compared again by the
        next findModifiedPresets. */
    const juce::CriticalSection& getPresetLock() const noexcept { return presetLock; }

    /** Moves on with every way to write preset `index` (0..49); results derived from its
        bytes stay right while it stays. */
    juce::uint32 getWriteCount (int index) const noexcept { return writes[juce::jlimit (0, numPresets - 1, index)].load(); }

    juce::uint8* getStoredPreset (int index) noexcept;
    juce::uint8* getWorkingPreset (int index) noexcept;
    juce::uint8* getCurrentPreset() noexcept { return getWorkingPreset (currentIndex.load()); }
    juce::uint8* getEditBuffer() noexcept { return editBuffer; }
    const juce::uint8* getStoredPreset (int index) const noexcept;
    const juce::uint8* getWorkingPreset (int index) const noexcept { return workingBlock (index); }
    const juce::uint8* getEditBuffer() const noexcept { return editBuffer; }

    /** Some preset's name or content changed: the editor rebuilds its patch list. */
    std::atomic<bool> presetsChanged { true };
    /** The edit buffer may differ from the current preset's stored copy. */
    std::atomic<bool> currentModified { false };

private:
    void reloadLinkSettings();
    void tellLinkPresetsWritten();
    void storeSetting (int id, const juce::String& text);

    juce::uint8* storedBlock (int index) const noexcept;
    juce::uint8* workingBlock (int index) const noexcept;
    void markWritten (int index) noexcept;
    /** Whether stored preset `index` (0..49) is a valid patch record; the preset lock is held. */
    bool storedPresetIsValid (int index) const;

    juce::CriticalSection presetLock;
    std::unique_ptr<juce::uint8[]> presetBlocks;  // stored copies 0..49, then working copies 0..49

    // Counted up by every way to write a preset. Each result derived from a preset's bytes
    // is kept, under the preset lock, with the count it was derived at, and derived again
    // only once the count has moved on.
    std::atomic<juce::uint32> writes[numPresets];
    juce::uint32 comparedAt[numPresets] {};
    bool differsFromStored[numPresets] {};
    mutable juce::uint32 validityCheckedAt[numPresets] {};
    mutable bool storedIsValid[numPresets] {};
    juce::uint8 editBuffer[patchSize] {};
    std::atomic<int> currentIndex { 0 };
    LinkSettingsListener* linkSettingsListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};
} // namespace kelpo
