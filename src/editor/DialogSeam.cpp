/*
 * Wraps each callback so it runs only while the requesting component still exists, then hands it
 * to the virtual launch methods that an implementation provides.
 */
#include "editor/DialogSeam.h"

namespace kelpo
{
namespace
{
DialogSeam::FileCallback whileAlive (juce::Component& requester, DialogSeam::FileCallback callback)
{
    // SafePointer becomes null when the requester is deleted, so a late answer is dropped; an
    // empty callback is skipped too.
    return [safeRequester = juce::Component::SafePointer<juce::Component> (&requester),
            callback = std::move (callback)] (const juce::File& chosen)
    {
        if (safeRequester != nullptr && callback)
            callback (chosen);
    };
}
} // namespace

void DialogSeam::chooseFileToOpen (juce::Component& requester, const FileRequest& request, FileCallback onChosen)
{
    launchFileDialog (FileMode::open, request, whileAlive (requester, std::move (onChosen)));
}

void DialogSeam::chooseFileToSave (juce::Component& requester, const FileRequest& request, FileCallback onChosen)
{
    launchFileDialog (FileMode::save, request, whileAlive (requester, std::move (onChosen)));
}

void DialogSeam::showMessageBox (juce::Component& requester, const MessageBoxRequest& request, DismissCallback onDismissed)
{
    // The same guard applies to message boxes, where the dismiss callback is optional.
    launchMessageBox (request, [safeRequester = juce::Component::SafePointer<juce::Component> (&requester),
                                onDismissed = std::move (onDismissed)]
    {
        if (safeRequester != nullptr && onDismissed)
            onDismissed();
    });
}
} // namespace kelpo
