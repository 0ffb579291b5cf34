/*
 * Holds the plug-in's settings in a juce::PropertySet, typed and defaulted through a table indexed
 * by setting id. Presets live in one zeroed allocation: every stored record first, then every
 * working copy, with an edit buffer for the current preset. Each non-const preset getter bumps
 * that preset's write counter, and the checksum and stored-versus-working results are recomputed
 * only after the counter has moved. The state XML carries the settings, the stored presets and any
 * working copies that differ from them.
 */
#include "core/PluginState.h"

#include "core/FactoryBanks.h"
#include "core/Records.h"

namespace kelpo
{
namespace
{
enum class SettingType { boolean, integer, text, none };

struct SettingInfo
{
    const char* key;
    SettingType type;
    const char* defaultValue;   // as stored text; nullptr when the setting has no default
    bool linkReloads;
};

// Indexed by setting id, so the rows must stay in the ids' order. A row with linkReloads set makes
// every store of that setting call reloadLinkSettings.
const SettingInfo settingTable[numSettingIds] {
    { "hideNonKelpo",      SettingType::boolean, "1",      true  },
    { "forwardSysExtoDAW", SettingType::boolean, "0",      true  },
    { "pluginGUIsize",     SettingType::integer, "3",      false },
    { "windowWidth",       SettingType::integer, nullptr,  false },
    { "windowHeight",      SettingType::integer, nullptr,  false },
    { "bgColour",          SettingType::text,    "dddddd", false },
    { "screenShotColour",  SettingType::integer, "0",      false },
    { "defaultPath",       SettingType::text,    "",       false },
    { "toolTips",          SettingType::boolean, "1",      false },
    { "thruEnabled",       SettingType::boolean, "0",      true  },
    { "MIDIsendRate",      SettingType::integer, "3",      true  },
    { "autoConnectKelpo",  SettingType::boolean, "1",      true  },
    { "liveScreenshot",    SettingType::boolean, "0",      true  },
    { "autoPageChange",    SettingType::boolean, "0",      true  },
    { "presetPatchNumber", SettingType::integer, "0",      false },
};

const SettingInfo* findSetting (int id, SettingType type) noexcept
{
    // Refuses an id out of range, or a getter or setter of the wrong type: setIntSetting on
    // hideNonKelpo stores nothing, and getBoolSetting on pluginGUIsize returns false.
    if (! juce::isPositiveAndBelow (id, (int) numSettingIds) || settingTable[id].type != type)
        return nullptr;

    return &settingTable[id];
}

juce::String defaultText (const SettingInfo& info)
{
    return info.defaultValue != nullptr ? juce::String (info.defaultValue) : juce::String();
}

bool decodePresetText (const juce::String& encoded, juce::uint8* destination)
{
    // The text is a count, a dot, then Base64, as juce::MemoryBlock writes it. A missing dot or a
    // count other than patchSize refuses the text before anything is decoded, and any refusal
    // leaves destination untouched.
    const auto dot = encoded.indexOfChar ('.');

    if (dot < 0 || encoded.substring (0, dot).getIntValue() != PluginState::patchSize)
        return false;

    // The count has been checked, so the block this allocates is always one patch.
    juce::MemoryBlock decoded;
    decoded.fromBase64Encoding (encoded);

    // Checked again after decoding, in case the Base64 part yields a different number of bytes.
    if (decoded.getSize() != (size_t) PluginState::patchSize)
        return false;

    std::memcpy (destination, decoded.getData(), (size_t) PluginState::patchSize);
    return true;
}

const juce::String rootTag ("KelpoEditPluginSettings");
const juce::String storedTag ("PATCH_");
const juce::String workingTag ("WORKING_");

/** The first child named tag + n (in any letter case) with a value; nullptr when none. */
const juce::XmlElement* findPresetElement (const juce::XmlElement& root, const juce::String& tag, int n)
{
    const auto name = tag + juce::String (n);

    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name) && child->getStringAttribute ("binaryDataEncoded").isNotEmpty())
            return child;

    return nullptr;
}
} // namespace

// The {} value-initializes the whole allocation, so a preset that the factory bank lacks stays all
// zeros in both copies.
PluginState::PluginState()
    : presetBlocks (new juce::uint8[(size_t) (2 * numPresets * patchSize)] {})
{
    // At 1, against results derived at 0: each is derived at its first use.
    for (auto& w : writes)
        w = 1;

    for (int i = 0; i < numPresets; ++i)
    {
        // The working copy then starts equal to the stored one, so no preset begins modified.
        if (const auto* factoryPatch = FactoryBanks::getPatch (0, i))
            std::memcpy (getStoredPreset (i), factoryPatch, (size_t) patchSize);

        std::memcpy (getWorkingPreset (i), getStoredPreset (i), (size_t) patchSize);
    }

    // Make preset 0 current as a restore would, so that the first saved block already
    // carries presetPatchNumber and restoring it gives the same block back.
    makePresetCurrent (0);
    presetsChanged = true;
}

PluginState::~PluginState() = default;

//==============================================================================
const char* PluginState::getSettingKey (int id) noexcept
{
    // Gives empty text for an id out of range, so callers need no check of their own.
    return juce::isPositiveAndBelow (id, (int) numSettingIds) ? settingTable[id].key : "";
}

void PluginState::storeSetting (int id, const juce::String& text)
{
    // Indexes the table unchecked; it is reached only from the typed setters, after findSetting
    // has accepted the id.
    settings.setValue (settingTable[id].key, text);

    if (settingTable[id].linkReloads)
        reloadLinkSettings();
}

void PluginState::setBoolSetting (int id, bool value)
{
    if (findSetting (id, SettingType::boolean) != nullptr)
        storeSetting (id, value ? "1" : "0");
}

void PluginState::setIntSetting (int id, int value)
{
    if (findSetting (id, SettingType::integer) != nullptr)
        storeSetting (id, juce::String (value));
}

void PluginState::setStringSetting (int id, const juce::String& value)
{
    if (findSetting (id, SettingType::text) != nullptr)
        storeSetting (id, value);
}

juce::String PluginState::getStringSetting (int id) const
{
    if (const auto* info = findSetting (id, SettingType::text))
        return settings.getValue (info->key, defaultText (*info));

    return {};
}

bool PluginState::getBoolSetting (int id) const
{
    // The default text decides when the key is missing: hideNonKelpo with no stored value reads
    // true.
    if (const auto* info = findSetting (id, SettingType::boolean))
        return settings.getBoolValue (info->key, defaultText (*info).getIntValue() != 0);

    return false;
}

int PluginState::getIntSetting (int id) const
{
    if (const auto* info = findSetting (id, SettingType::integer))
        return settings.getIntValue (info->key, defaultText (*info).getIntValue());

    return 0;
}

void PluginState::reloadLinkSettings()
{
    if (linkSettingsListener != nullptr)
        linkSettingsListener->loadSettings();
}

void PluginState::tellLinkPresetsWritten()
{
    if (linkSettingsListener != nullptr)
        linkSettingsListener->presetsWritten();
}

//==============================================================================
juce::uint8* PluginState::storedBlock (int index) const noexcept
{
    // Stored block i starts at i × patchSize, and working block i at (numPresets + i) × patchSize;
    // an index out of range gives nullptr. The pointer is writable even though the method is
    // const, and reaching a block this way counts no write.
    return juce::isPositiveAndBelow (index, numPresets) ? presetBlocks.get() + (size_t) index * patchSize : nullptr;
}

juce::uint8* PluginState::workingBlock (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numPresets) ? presetBlocks.get() + (size_t) (numPresets + index) * patchSize : nullptr;
}

void PluginState::markWritten (int index) noexcept
{
    // The write is counted before the caller changes the block, so a validity or comparison result
    // taken at the old count is recomputed at the next look.
    if (juce::isPositiveAndBelow (index, numPresets))
        ++writes[index];
}

bool PluginState::storedPresetIsValid (int index) const
{
    // The checksum runs over the whole record: only again once the preset may have changed.
    const auto count = writes[index].load();

    if (validityCheckedAt[index] != count)
    {
        // The count also covers working writes, so an edit to the working copy alone brings a
        // recheck too. The index is used unchecked, so callers keep it in range, as getPresetName
        // does.
        storedIsValid[index] = Records::isValid (storedBlock (index), Records::patch);
        validityCheckedAt[index] = count;
    }

    return storedIsValid[index];
}

juce::uint8* PluginState::getStoredPreset (int index) noexcept
{
    markWritten (index);
    return storedBlock (index);
}

const juce::uint8* PluginState::getStoredPreset (int index) const noexcept
{
    return storedBlock (index);
}

juce::uint8* PluginState::getWorkingPreset (int index) noexcept
{
    markWritten (index);
    return workingBlock (index);
}

juce::String PluginState::getPresetName (int index) const
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return "?";

    const juce::ScopedLock lock (presetLock);
    // An invalid stored record reads as a single space.
    return storedPresetIsValid (index) ? Records::getPatchName (storedBlock (index)) : juce::String (" ");
}

void PluginState::changePresetName (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    char name16[Records::nameLength];
    // The name is converted before the lock is taken; both copies then get the same sixteen bytes
    // and a renewed header.
    Records::nameToSixteenBytes (name, name16);

    const juce::ScopedLock lock (presetLock);

    for (auto* record : { getStoredPreset (index), getWorkingPreset (index) })
    {
        Records::setPatchName (name16, record);
        Records::renewHeader (record, Records::patch);
    }

    presetsChanged = true;
}

bool PluginState::storePreset (int slot, const juce::uint8* record)
{
    // Both copies take the record, so the slot reads as unmodified afterwards; currentModified is
    // raised whichever slot this is.
    if (! juce::isPositiveAndBelow (slot, numPresets) || record == nullptr || ! Records::isValid (record, Records::patch))
        return false;

    {
        const juce::ScopedLock lock (presetLock);
        std::memcpy (getWorkingPreset (slot), record, (size_t) patchSize);
        std::memcpy (getStoredPreset (slot), record, (size_t) patchSize);
        presetsChanged = true;
        currentModified = true;
    }

    tellLinkPresetsWritten();
    return true;
}

bool PluginState::storeCurrentPreset (const juce::uint8* record)
{
    // juce::ScopedLock locks a juce::CriticalSection, which the same thread may re-enter, so
    // storePreset taking presetLock again inside this one does not deadlock.
    const juce::ScopedLock lock (presetLock);
    return storePreset (currentIndex.load(), record);
}

void PluginState::renameCurrentPreset (const char* name16)
{
    const juce::ScopedLock lock (presetLock);
    const auto index = currentIndex.load();

    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    for (auto* record : { getStoredPreset (index), getWorkingPreset (index) })
    {
        Records::setPatchName (name16, record);
        Records::renewHeader (record, Records::patch);
    }

    presetsChanged = true;
}

void PluginState::makePresetCurrent (int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    {
        const juce::ScopedLock lock (presetLock);
        currentIndex = index;
        // The edit buffer takes the working copy, unsaved edits included, and currentModified then
        // says whether it differs from the stored record.
        std::memcpy (editBuffer, workingBlock (index), (size_t) patchSize);
        currentModified = std::memcmp (storedBlock (index), editBuffer, (size_t) patchSize) != 0;
    }

    // presetPatchNumber's row has linkReloads clear, so this does not reload the link.
    setIntSetting (presetPatchNumber, index);
}

void PluginState::selectCurrentPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    // Unlike makePresetCurrent, the edit buffer is not copied here; refreshEditBuffer does that.
    currentIndex = index;
    setIntSetting (presetPatchNumber, index);
}

bool PluginState::storeWorkingPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return false;

    const juce::ScopedLock lock (presetLock);
    // The working copy replaces the stored one, and unlike restoreWorkingPreset, the link is not
    // told.
    std::memcpy (getStoredPreset (index), workingBlock (index), (size_t) patchSize);
    presetsChanged = true;
    currentModified = true;
    return true;
}

bool PluginState::restoreWorkingPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return false;

    {
        const juce::ScopedLock lock (presetLock);
        std::memcpy (getWorkingPreset (index), storedBlock (index), (size_t) patchSize);
        presetsChanged = true;
        currentModified = true;
    }

    tellLinkPresetsWritten();
    return true;
}

void PluginState::findModifiedPresets (bool* differs)
{
    const juce::ScopedLock lock (presetLock);

    for (int i = 0; i < numPresets; ++i)
    {
        const auto count = writes[i].load();

        // Compared only when the slot's write count has moved since the last comparison.
        if (comparedAt[i] != count)
        {
            differsFromStored[i] = std::memcmp (storedBlock (i), workingBlock (i), (size_t) patchSize) != 0;
            comparedAt[i] = count;
        }

        // differs may be null to refresh the cache only; otherwise it needs numPresets entries.
        if (differs != nullptr)
            differs[i] = differsFromStored[i];
    }
}

void PluginState::refreshEditBuffer()
{
    const juce::ScopedLock lock (presetLock);
    // currentIndex is written here only by the range-checked makePresetCurrent and
    // selectCurrentPreset, so it always indexes a block.
    const auto index = currentIndex.load();
    std::memcpy (editBuffer, workingBlock (index), (size_t) patchSize);
    currentModified = std::memcmp (storedBlock (index), editBuffer, (size_t) patchSize) != 0;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::createStateXml (const std::map<int, Patch>& pending, int currentToSave) const
{
    std::unique_ptr<juce::XmlElement> root;

    // A valid currentToSave overrides presetPatchNumber in a copy of the settings only; otherwise
    // the live value is saved.
    if (juce::isPositiveAndBelow (currentToSave, numPresets))
    {
        juce::PropertySet toSave (settings);
        toSave.setValue (getSettingKey (presetPatchNumber), juce::String (currentToSave));
        root = toSave.createXml (rootTag);
    }
    else
    {
        root = settings.createXml (rootTag);
    }

    const juce::ScopedLock lock (presetLock);

    for (int n = 0; n < numPresets; ++n)
    {
        // One PATCH_n element for every preset, in the count.Base64 form decodePresetText expects;
        // the const getter counts no write.
        auto* patch = root->createNewChildElement (storedTag + juce::String (n));
        patch->setAttribute ("name", "patch_" + juce::String (n));
        patch->setAttribute ("binaryDataEncoded",
                             juce::MemoryBlock (getStoredPreset (n), (size_t) patchSize).toBase64Encoding());
    }

    // After every stored preset, so that a reader that knows only those finds them as
    // before and keeps its presets as stored.
    for (int n = 0; n < numPresets; ++n)
    {
        const auto found = pending.find (n);
        // A pending entry for the slot is saved in place of its working block, and a working copy
        // equal to the stored one writes no WORKING_n element.
        const auto* working = found != pending.end() ? found->second.data() : workingBlock (n);

        if (std::memcmp (working, storedBlock (n), (size_t) patchSize) == 0)
            continue;

        auto* patch = root->createNewChildElement (workingTag + juce::String (n));
        patch->setAttribute ("binaryDataEncoded", juce::MemoryBlock (working, (size_t) patchSize).toBase64Encoding());
    }

    return root;
}

void PluginState::restoreFromStateXml (const juce::XmlElement& root)
{
    {
        // Settings are replaced wholesale from the VALUE name/val elements that
        // PropertySet::createXml writes. setValue is called directly, so no link reload happens
        // for each setting.
        const juce::ScopedLock settingsLock (settings.getLock());
        settings.clear();

        for (auto* child : root.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("VALUE") && child->hasAttribute ("name") && child->hasAttribute ("val"))
                settings.setValue (child->getStringAttribute ("name"), child->getStringAttribute ("val"));
    }

    // Presets are read only under the root tag that createStateXml writes, matched in any case; a
    // preset with no usable element keeps what it held.
    if (root.getTagName().equalsIgnoreCase (rootTag))
    {
        const juce::ScopedLock lock (presetLock);
        juce::uint8 decoded[patchSize];

        for (int n = 0; n < numPresets; ++n)
        {
            // The first element with a value decides, whatever it holds.
            if (const auto* stored = findPresetElement (root, storedTag, n))
            {
                if (decodePresetText (stored->getStringAttribute ("binaryDataEncoded"), decoded))
                {
                    // A stored element sets both copies, and a working element for the same slot
                    // then overrides the working one.
                    std::memcpy (getStoredPreset (n), decoded, (size_t) patchSize);
                    std::memcpy (getWorkingPreset (n), decoded, (size_t) patchSize);
                    presetsChanged = true;
                    currentModified = true;
                }
            }

            // The edits that were not stored: the working copy as it was heard.
            if (const auto* working = findPresetElement (root, workingTag, n))
            {
                if (decodePresetText (working->getStringAttribute ("binaryDataEncoded"), decoded))
                {
                    std::memcpy (getWorkingPreset (n), decoded, (size_t) patchSize);
                    presetsChanged = true;
                    currentModified = true;
                }
            }
        }
    }

    tellLinkPresetsWritten();

    // The edit buffer may be the panel's just now: the link's hand-over refreshes it.
    const auto index = getIntSetting (presetPatchNumber);

    // A missing presetPatchNumber reads as its default 0 and selects preset 0; only an
    // out-of-range number leaves the index as it was.
    if (juce::isPositiveAndBelow (index, numPresets))
        selectCurrentPreset (index);
}
} // namespace kelpo
