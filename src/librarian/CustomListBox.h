#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "librarian/LibrarianTypes.h"

namespace kelpo
{
class PatchPatternSequence;

/** One of the librarian's two lists, its own model: the bank list (the tab's slots of the
    shown mode) or the presets list (the plug-in's presets). In patches mode a row dragged
    from one list onto the other copies one patch. */
class CustomListBox : public juce::ListBox,
                      private juce::ListBoxModel,
                      public juce::DragAndDropTarget
{
public:
    CustomListBox (PatchPatternSequence& owner, ListKind kind, const juce::String& name);
    ~CustomListBox() override;

    ListKind getListKind() const noexcept { return listKind; }

    /** The bank list follows the tab's mode; the presets list stays in patches mode. */
    void setContentMode (LibrarianMode mode) noexcept { contentMode = mode; }
    LibrarianMode getContentMode() const noexcept { return contentMode; }

    /** A row is pressed and dragged: the lowest selected row, or "invalid" outside patches mode. */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The row a drop at this point (in the list's coordinates) lands on, -1 for none. */
    int dropTargetRowAt (juce::Point<int> position) const noexcept;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRow) override;

    // A drag is carried by the tab; a release on the list's background deselects nothing.
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

private:
    PatchPatternSequence& owner;
    const ListKind listKind;
    LibrarianMode contentMode = patches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomListBox)
};
} // namespace kelpo
