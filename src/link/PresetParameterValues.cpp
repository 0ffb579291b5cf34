/*
 * Caches each preset's host parameter values as wire values, re-deriving only the presets whose
 * write count has moved since the last refresh.
 */
#include "link/PresetParameterValues.h"

#include "link/PatchParameterMap.h"

namespace kelpo
{
PresetParameterValues::PresetParameterValues()
{
    // Every value reads -1 until the first refresh derives it.
    for (auto& preset : values)
        for (auto& value : preset)
            value = -1;
}

void PresetParameterValues::refresh (PluginState& state)
{
    // Counts start at 1, so every preset is derived at the first refresh.
    bool anyMoved = false;

    // A lock-free first pass stops at the first preset that moved, so a refresh with nothing new
    // never takes the preset lock.
    for (int i = 0; i < numPresets && ! anyMoved; ++i)
        anyMoved = state.getWriteCount (i) != refreshedAt[i];

    if (! anyMoved)
        return;

    const juce::ScopedLock lock (state.getPresetLock());
    const auto& readOnly = state;

    for (int i = 0; i < numPresets; ++i)
    {
        const auto count = state.getWriteCount (i);

        // Under the lock each count is compared again, and only presets written since their last
        // derivation are redone.
        if (count == refreshedAt[i])
            continue;

        refreshedAt[i] = count;
        const auto* patch = readOnly.getWorkingPreset (i);

        for (int p = 0; p < numParameters; ++p)
        {
            const auto address = HostParameterTable::addressOf (p);
            values[i][p] = (juce::int16) PatchParameterMap::wireValueOf (patch, address.module, address.parameterNumber);
        }
    }
}

int PresetParameterValues::getWireValue (int preset, int parameterIndex) const noexcept
{
    // An out-of-range preset or parameter gives -1, the same as a parameter that names no field.
    if (! juce::isPositiveAndBelow (preset, numPresets) || ! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return -1;

    return values[preset][parameterIndex].load();
}
} // namespace kelpo
