/*
 * Opens the framework's file choosers and warning boxes asynchronously for the window's tabs. Each
 * chooser is kept in openChoosers until its result arrives, then it is handed to the caller's
 * callback. Message boxes report only that they were dismissed.
 */
#include "editor/JuceDialogSeam.h"

namespace kelpo
{
JuceDialogSeam::JuceDialogSeam() = default;

JuceDialogSeam::~JuceDialogSeam() = default;

void JuceDialogSeam::launchFileDialog (FileMode mode, const FileRequest& request, FileCallback onChosen)
{
    // The chooser must live until its async callback runs, so it is stored in openChoosers rather
    // than kept as a local.
    auto chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.filterPattern,
                                                        false /* the framework's own dialog */);
    auto* launched = chooser.get();
    openChoosers.push_back (std::move (chooser));

    int flags = juce::FileBrowserComponent::canSelectFiles;
    flags |= mode == FileMode::open ? juce::FileBrowserComponent::openMode
                                    : (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);

    // The chooser belongs to this seam, so it cannot call back after the seam is gone.
    launched->launchAsync (flags, [this, launched, onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
    {
        // The result is read before chooserFinished moves the chooser out of the list.
        const auto chosen = finished.getResult();
        chooserFinished (launched);
        onChosen (chosen);
    });
}

void JuceDialogSeam::chooserFinished (juce::FileChooser* chooser)
{
    for (auto it = openChoosers.begin(); it != openChoosers.end(); ++it)
    {
        if (it->get() == chooser)
        {
            // The finished chooser is moved here rather than destroyed because its own callback is
            // still running; the next chooser to finish replaces it and releases it.
            finishedChooser = std::move (*it);
            openChoosers.erase (it);
            return;
        }
    }
}

void JuceDialogSeam::launchMessageBox (const MessageBoxRequest& request, DismissCallback onDismissed)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, request.title, request.text,
                                            request.buttonText, nullptr,
                                            juce::ModalCallbackFunction::create ([onDismissed = std::move (onDismissed)] (int)
                                            {
                                                // The button index is ignored, so any way of closing
                                                // the box reports only a dismissal.
                                                onDismissed();
                                            }));
}
} // namespace kelpo
