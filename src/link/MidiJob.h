/*
 * Numbers the kinds of work that other threads post to the MIDI thread. Values start at 1 and
 * follow declaration order, so sendFirmware is 1 and renamePreset is 21.
 */
#pragma once

namespace kelpo
{
/** The jobs posted to the MIDI thread. */
enum MidiJob : int
{
    sendFirmware = 1,
    requestBulk,
    sendBulk,
    requestInfo,
    requestStatus,
    sendSetup,
    requestSetup,
    requestPatch,
    requestPatchBank,
    requestPattern,
    requestPatternBank,
    requestSequence,
    requestSequenceBank,
    sendEditBuffer,
    queueEditorMessage,
    sendProgramChange,
    resetModule,
    queueEditorNrpn,
    refreshPanel,
    selectPreset,
    renamePreset
};
} // namespace kelpo
