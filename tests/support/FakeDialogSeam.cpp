/*
 * Stands in for the dialog seam. Each launch is logged in full to the request list, and its
 * callback is queued as pending. The test later answers the oldest pending entry of the kind it
 * wants. The log keeps answered requests, while the queue drops each entry as it is answered.
 */
#include "support/FakeDialogSeam.h"

namespace kelpo::test
{
void FakeDialogSeam::launchFileDialog (FileMode mode, const FileRequest& request, FileCallback onChosen)
{
    const auto kind = mode == FileMode::open ? Kind::openFile : Kind::saveFile;
    // File requests leave the text and button fields empty, just as message boxes leave the file
    // fields empty.
    requests.push_back ({ kind, request.title, request.instructions, request.filterPattern,
                          request.filterDescription, request.start, {}, {} });
    pending.push_back ({ kind, std::move (onChosen), {} });
}

void FakeDialogSeam::launchMessageBox (const MessageBoxRequest& request, DismissCallback onDismissed)
{
    requests.push_back ({ Kind::messageBox, request.title, {}, {}, {}, {}, request.text, request.buttonText });
    pending.push_back ({ Kind::messageBox, {}, std::move (onDismissed) });
}

template <typename Predicate>
bool FakeDialogSeam::takeOldest (Predicate matches, Pending& taken)
{
    // Searches front to back, so among matching entries the one launched first is taken, and
    // erasing from the deque keeps the others in order.
    for (auto it = pending.begin(); it != pending.end(); ++it)
    {
        if (matches (it->kind))
        {
            taken = std::move (*it);
            pending.erase (it);
            return true;
        }
    }

    return false;
}

bool FakeDialogSeam::answerOpen (const juce::File& chosen)
{
    Pending taken;
    if (! takeOldest ([] (Kind k) { return k == Kind::openFile; }, taken))
        return false;

    taken.onChosen (chosen);
    return true;
}

bool FakeDialogSeam::answerSave (const juce::File& chosen)
{
    Pending taken;
    if (! takeOldest ([] (Kind k) { return k == Kind::saveFile; }, taken))
        return false;

    taken.onChosen (chosen);
    return true;
}

bool FakeDialogSeam::cancel()
{
    Pending taken;
    // Both open and save entries match, so the oldest file request of either kind gets a default
    // juce::File as its answer.
    if (! takeOldest ([] (Kind k) { return k != Kind::messageBox; }, taken))
        return false;

    taken.onChosen (juce::File());
    return true;
}

bool FakeDialogSeam::dismissBox()
{
    Pending taken;
    if (! takeOldest ([] (Kind k) { return k == Kind::messageBox; }, taken))
        return false;

    taken.onDismissed();
    return true;
}
} // namespace kelpo::test
