/*
 * Turns a save dialog's answer into a file on disk: adds the extension when it is missing, writes
 * through FileWriter, shows a box for the requester on failure, and updates the window's
 * remembered path only after success.
 */
#include "editor/ChosenFileWriter.h"

#include "core/FileWriter.h"
#include "editor/DialogPaths.h"
#include "editor/DialogSeam.h"
#include "editor/HoldingWindowComponent.h"

namespace kelpo
{
bool ChosenFileWriter::write (HoldingWindowComponent& window, juce::Component& requester, const juce::File& chosen,
                              const juce::String& extension, const void* data, size_t numBytes)
{
    if (chosen == juce::File())
        return false;

    const auto target = DialogPaths::withExtension (chosen, extension);

    if (FileWriter::write (target, data, numBytes) != FileWriter::Status::ok)
    {
        window.getDialogSeam().showMessageBox (requester, { "Error", "Problem opening file", "OK" });
        return false;
    }

    window.setDefaultPath (target.getFullPathName());
    return true;
}
} // namespace kelpo
