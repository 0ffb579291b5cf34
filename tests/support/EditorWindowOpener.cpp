/*
 * Asks the processor for its editor and hands it back as a caller-owned holding window, or returns
 * an empty pointer and fails an expectation when the editor is of another type.
 */
#include "support/EditorWindowOpener.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "editor/HoldingWindowComponent.h"

#include <gtest/gtest.h>

namespace kelpo::test
{
std::unique_ptr<HoldingWindowComponent> openEditorWindow (KelpoEditPluginAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<HoldingWindowComponent*> (editor.get());
    EXPECT_NE (window, nullptr);

    if (window == nullptr)
        return {};

    // Ownership moves from the editor pointer to the returned one, and releasing first keeps the
    // window from being deleted twice.
    editor.release();
    return std::unique_ptr<HoldingWindowComponent> (window);
}
} // namespace kelpo::test
