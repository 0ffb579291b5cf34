#pragma once

#include <atomic>

namespace kelpo
{
class PluginState;

/** The hand-over of the edit buffer from the MIDI thread to the panel.

    Writers of the current working preset mark it changed (and, where the panel must show
    it, ask for a refresh); at the end of each pass the MIDI thread copies the preset into
    the edit buffer and publishes it with panelRefreshPending, which the timer clears once
    the panel has read it. The MIDI thread leaves the edit buffer alone while it is set.

    A new preset (another program, a restored state, a patch received into the current
    one) also outdates the host parameters: the timer sets them from the preset. So does
    any other rewrite of the current preset's values that no NRPN entry carried (a module
    reset, a restore of its working copy, a librarian drop into it): the host parameters
    learn of an NRPN entry through the entry itself, and of nothing else.
*/
class EditBufferHandOver
{
public:
    /** Any thread: the current working preset changed; the panel shows it when asked to. */
    void markChanged (bool refreshPanel) noexcept;

    /** Any thread: the current working preset is a new one, or its values were rewritten
        other than by an NRPN entry: as markChanged (true), and the host parameters are to
        follow it. */
    void markNewPreset() noexcept;

    /** Message thread: true once after each new preset. */
    bool takeHostParametersOutdated() noexcept { return hostParametersOutdated.exchange (false); }

    /** MIDI thread, end of a pass: refreshes the edit buffer unless the panel is reading
        it, and publishes it to an open editor. */
    void handOver (PluginState& state, bool editorOpen);

    std::atomic<bool> patchChanged { false };
    std::atomic<bool> panelRefreshRequest { false };
    std::atomic<bool> panelRefreshPending { false };

private:
    std::atomic<bool> hostParametersOutdated { false };
};
} // namespace kelpo
