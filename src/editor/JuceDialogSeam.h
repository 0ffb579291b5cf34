#pragma once

#include "editor/DialogSeam.h"

#include <memory>
#include <vector>

namespace kelpo
{
/** The dialogs of the product: the framework's own (not the system's) file chooser, launched
    asynchronously, and its alert window with the warning icon. The seam keeps each chooser
    alive until the chooser has answered; destroying the seam closes any chooser still open
    without calling its callback.

    What the asynchronous chooser does not let us carry over: the dialog takes its background
    from the default look's AlertWindow::backgroundColourId (setting dark grey there would recolour
    every message box too), it shows no instruction line and it describes the filter by its
    pattern. It is 600 x 500 pixels, centred, as asked.
*/
class JuceDialogSeam : public DialogSeam
{
public:
    JuceDialogSeam();
    ~JuceDialogSeam() override;

protected:
    void launchFileDialog (FileMode, const FileRequest&, FileCallback onChosen) override;
    void launchMessageBox (const MessageBoxRequest&, DismissCallback onDismissed) override;

private:
    void chooserFinished (juce::FileChooser* chooser);

    std::vector<std::unique_ptr<juce::FileChooser>> openChoosers;
    // A chooser is still running its own code while it calls us back: it is deleted only
    // when the next one finishes or the seam goes.
    std::unique_ptr<juce::FileChooser> finishedChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceDialogSeam)
};
} // namespace kelpo
