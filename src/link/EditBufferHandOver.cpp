/*
 * Sets the hand-over flags and, at the end of each MIDI pass, copies the preset into the edit
 * buffer only while the panel is not reading it.
 */
#include "link/EditBufferHandOver.h"

#include "core/PluginState.h"

namespace kelpo
{
void EditBufferHandOver::markChanged (bool refreshPanel) noexcept
{
    if (refreshPanel)
        panelRefreshRequest = true;

    patchChanged = true;
}

void EditBufferHandOver::markNewPreset() noexcept
{
    markChanged (true);
    hostParametersOutdated = true;
}

void EditBufferHandOver::handOver (PluginState& state, bool editorOpen)
{
    // Nobody takes the edit buffer while no editor is open.
    if (! editorOpen)
        panelRefreshPending = false;

    // patchChanged stays set while the panel reads, so the copy happens on a later pass.
    if (panelRefreshPending.load())
        return;

    if (patchChanged.exchange (false))
        state.refreshEditBuffer();

    // exchange clears the request even with no editor open, so a closed editor never leaves a
    // refresh waiting.
    if (panelRefreshRequest.exchange (false) && editorOpen)
        panelRefreshPending = true;
}
} // namespace kelpo
