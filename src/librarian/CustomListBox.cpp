/*
 * Implements a list box that is its own model and forwards row count, row text and selection to
 * the owning tab, keyed by this list's kind. In patches mode it drags a row's index and accepts
 * drops only from the tab's other list. It turns the drop point into a target row with
 * LibrarianLayout::rowUnder, then hands both rows to the owner's rowDropped.
 */
#include "librarian/CustomListBox.h"

#include "editor/SharedColours.h"
#include "librarian/LibrarianLayout.h"
#include "librarian/PatchPatternSequence.h"

namespace kelpo
{
CustomListBox::CustomListBox (PatchPatternSequence& ownerTab, ListKind kind, const juce::String& name)
    : juce::ListBox (name, nullptr),
      owner (ownerTab),
      listKind (kind)
{
    // Set here rather than in the base initialiser because the ListBox base is built before this
    // object's ListBoxModel part exists.
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (false);
    setRowSelectedOnMouseDown (true);
}

CustomListBox::~CustomListBox()
{
    // The model part is destroyed before the ListBox base, so it is cleared first to keep the
    // base's destructor from reaching it.
    setModel (nullptr);
}

int CustomListBox::getNumRows()
{
    return owner.getNumListRows (listKind);
}

void CustomListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Uses the text colour set on the list or its look, and black when neither sets one.
    const auto textColour = isColourSpecified (juce::ListBox::textColourId) || getLookAndFeel().isColourSpecified (juce::ListBox::textColourId)
                                ? findColour (juce::ListBox::textColourId)
                                : juce::Colours::black;

    if (rowIsSelected)
    {
        g.fillAll (SharedColours::highlightYellow);
        g.setColour (juce::Colours::black);
    }
    else
    {
        g.setColour (textColour);
    }

    // Text is 70 % of the row height, for example 14 for a 20-pixel row.
    g.setFont ((float) height * 0.7f);

    const auto entry = owner.getListEntry (listKind, row);

    // A row the owner has no entry for still gets its selection fill, but no text.
    if (entry == nullptr)
        return;

    g.drawText (entry->text, 5, 0, width, height, juce::Justification::centredLeft, true);
}

void CustomListBox::selectedRowsChanged (int lastRow)
{
    owner.listRowSelected (listKind, lastRow);
}

juce::var CustomListBox::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // The "invalid" string is not an int, so isInterestedInDragSource rejects drags that carry it.
    if (contentMode != patches || rows.isEmpty())
        return "invalid";

    // A SparseSet's index 0 is its lowest value, so with one selected row this is that row.
    return rows[0];
}

bool CustomListBox::isInterestedInDragSource (const SourceDetails& details)
{
    // Only a row of the other list of this tab: a row dragged within one list would be
    // taken as a row of the other.
    return contentMode == patches && details.description.isInt()
           && details.sourceComponent.get() == owner.getOtherList (*this);
}

// Returns -1 when there is no viewport. The const_cast is needed only because getNumRows is not
// const.
int CustomListBox::dropTargetRowAt (juce::Point<int> position) const noexcept
{
    auto* view = getViewport();

    if (view == nullptr)
        return -1;

    return LibrarianLayout::rowUnder (position.x, position.y, getWidth(), view->getY(), view->getViewPositionY(),
                                      getRowHeight(), const_cast<CustomListBox*> (this)->getNumRows());
}

void CustomListBox::itemDropped (const SourceDetails& details)
{
    // The description holds the source row, and the target may be -1; the owner receives both. The
    // list repaints on every drop, accepted or not.
    if (isInterestedInDragSource (details))
        owner.rowDropped (listKind, dropTargetRowAt (details.localPosition), (int) details.description);

    repaint();
}
} // namespace kelpo
