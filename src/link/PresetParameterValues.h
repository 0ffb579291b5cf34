#pragma once

#include <juce_core/juce_core.h>

#include "core/HostParameterTable.h"
#include "core/PluginState.h"

#include <atomic>

namespace kelpo
{
/** What each host parameter shows for each of the 50 presets, as 14-bit NRPN values, kept
    so that a program change shows the new preset's values at once on any thread (some
    hosts change programs on the audio thread) without a lock.

    refresh() derives the values again for every preset written since, under the preset
    lock; the MIDI thread calls it at the end of each pass, and whoever shows a preset
    calls it first where a lock is allowed.
*/
class PresetParameterValues
{
public:
    PresetParameterValues();

    /** Any thread but the audio thread. */
    void refresh (PluginState& state);

    /** Any thread, without a lock: the wire value of a parameter (host index) for a
        preset as last refreshed; -1 when the parameter names no field. */
    int getWireValue (int preset, int parameterIndex) const noexcept;

private:
    static constexpr int numPresets = PluginState::numPresets;
    static constexpr int numParameters = HostParameterTable::numParameters;

    std::atomic<juce::uint32> refreshedAt[numPresets] {};
    std::atomic<juce::int16> values[numPresets][numParameters];

    JUCE_DECLARE_NON_COPYABLE (PresetParameterValues)
};
} // namespace kelpo
