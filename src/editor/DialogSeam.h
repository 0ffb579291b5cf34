#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelpo
{
/** "Choose a file to open", "choose a file to save" and "show a message box", all
    asynchronous: each call returns at once and its callback runs later, on the message
    thread, with the chosen file (an empty juce::File when the dialog was cancelled) or when
    the box was dismissed.

    Every request names the component that asked. The answer is dropped when that component
    was destroyed in the meantime, so a callback may use the requester (or a tab it belongs
    to) freely. The editor owns the real implementation; tests give the tabs a recording fake
    and answer its requests.
*/
class DialogSeam
{
public:
    struct FileRequest
    {
        juce::String title;
        juce::String instructions;
        /** Folder to open, or a file in it to preselect; empty for the current working folder. */
        juce::File start;
        /** One or more wildcards separated by ';', e.g. "*.setup". */
        juce::String filterPattern;
        juce::String filterDescription;
    };

    /** Every box carries the warning icon. */
    struct MessageBoxRequest
    {
        juce::String title;
        juce::String text;
        juce::String buttonText { "OK" };
    };

    /** Gets the chosen file, or juce::File() when the dialog was cancelled. */
    using FileCallback = std::function<void (const juce::File&)>;
    using DismissCallback = std::function<void()>;

    virtual ~DialogSeam() = default;

    void chooseFileToOpen (juce::Component& requester, const FileRequest&, FileCallback onChosen);
    /** A save dialog warns before an existing file is overwritten. */
    void chooseFileToSave (juce::Component& requester, const FileRequest&, FileCallback onChosen);
    void showMessageBox (juce::Component& requester, const MessageBoxRequest&, DismissCallback onDismissed = {});

protected:
    enum class FileMode { open, save };

    /** The callbacks handed to an implementation already check that the requester lives. */
    virtual void launchFileDialog (FileMode, const FileRequest&, FileCallback onChosen) = 0;
    virtual void launchMessageBox (const MessageBoxRequest&, DismissCallback onDismissed) = 0;
};
} // namespace kelpo
