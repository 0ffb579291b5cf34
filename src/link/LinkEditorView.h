#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** What the link's timer hands to an open editor, on the message thread. The editor
    registers itself with the link while it is open and withdraws before its tabs go. */
class LinkEditorView
{
public:
    enum Lamp { midiInLamp = 0, midiOutLamp, sysExOutLamp, sysExInLamp, numLamps };

    virtual ~LinkEditorView() = default;

    /** The edit buffer is ready: the panel reads it now (it is the panel's until this returns). */
    virtual void updateControlsFromPatch() = 0;
    /** A preset's name or content, or whether the current one differs from its stored copy, changed. */
    virtual void updatePatchList() = 0;
    virtual void showPortMessage (const juce::String& text, int port) = 0;
    virtual void showJobPending (bool isPending) = 0;
    virtual void lightActivityLamp (Lamp lamp) = 0;
    virtual void tickIndicators() = 0;
    /** A decoded reply; `data` holds it, checksum included. A screenshot comes as the 4096
        bytes of the picture. */
    virtual void deliverReply (int kind, const juce::uint8* data, int numBytes) = 0;
    virtual void updateValueDisplay() = 0;

    /** The host asked for a program while this view is open: the view selects it as its
        user would, and the preset is made current. False when the view does not, and the
        link then makes it current itself. */
    virtual bool selectProgram (int index) { juce::ignoreUnused (index); return false; }
};
} // namespace kelpo
