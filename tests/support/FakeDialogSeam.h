#pragma once

#include "editor/DialogSeam.h"

#include <deque>
#include <vector>

namespace kelpo::test
{
/** Records every dialog request and lets the test answer the oldest open one of a kind,
    whenever it likes (also after the requester was destroyed: the answer is then dropped). */
class FakeDialogSeam : public DialogSeam
{
public:
    enum class Kind { openFile, saveFile, messageBox };

    struct Request
    {
        Kind kind;
        juce::String title;
        juce::String instructions;
        juce::String filterPattern;
        juce::String filterDescription;
        juce::File start;
        juce::String text;
        juce::String buttonText;
    };

    /** Every request so far, oldest first, answered or not. */
    const std::vector<Request>& getRequests() const noexcept { return requests; }
    int numUnanswered() const noexcept { return (int) pending.size(); }

    /** Answer the oldest unanswered open-file (save-file) request with a file; false when none waits. */
    bool answerOpen (const juce::File& chosen);
    bool answerSave (const juce::File& chosen);
    /** Cancel the oldest unanswered file request of either kind. */
    bool cancel();
    /** Dismiss the oldest unanswered message box. */
    bool dismissBox();

protected:
    void launchFileDialog (FileMode, const FileRequest&, FileCallback onChosen) override;
    void launchMessageBox (const MessageBoxRequest&, DismissCallback onDismissed) override;

private:
    struct Pending
    {
        Kind kind = Kind::openFile;
        FileCallback onChosen;
        DismissCallback onDismissed;
    };

    /** Takes the oldest pending request that passes the test out of the queue first, so an
        answer that makes a new request does not disturb the queue. */
    template <typename Predicate>
    bool takeOldest (Predicate matches, Pending& taken);

    std::vector<Request> requests;
    std::deque<Pending> pending;
};
} // namespace kelpo::test
