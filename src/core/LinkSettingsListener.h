#pragma once

namespace kelpo
{
/** Told when a setting that the synth link uses has changed, so that it takes the
    settings up again. The plug-in state knows the link only through this. */
class LinkSettingsListener
{
public:
    virtual ~LinkSettingsListener() = default;

    /** The caller's thread (the message thread or a host thread restoring the state). */
    virtual void loadSettings() = 0;
};
} // namespace kelpo
