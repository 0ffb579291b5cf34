#pragma once

namespace kelpo
{
/** Told when a setting that the synth link uses has changed, so that it takes the
    settings up again, and when whole presets were written. The plug-in state knows the
    link only through this. */
class LinkSettingsListener
{
public:
    virtual ~LinkSettingsListener() = default;

    /** The caller's thread (the message thread or a host thread restoring the state). */
    virtual void loadSettings() = 0;

    /** The caller's thread, never the audio thread: presets were stored, restored or
        replaced as a whole, so what the link derived from them is out of date. */
    virtual void presetsWritten() {}
};
} // namespace kelpo
