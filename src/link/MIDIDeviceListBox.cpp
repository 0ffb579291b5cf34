/*
 * Shows one direction's device entries as a list in which clicking toggles a row, and turns each
 * change of selection into opens and closes on the owning connection. lastSelectedRows holds the
 * selection that the devices match, so each change acts only on the difference, and
 * syncSelectedRows resets it after a rescan.
 */
#include "link/MIDIDeviceListBox.h"

#include "editor/SharedColours.h"
#include "link/MIDIConnection.h"

namespace kelpo
{
MIDIDeviceListBox::MIDIDeviceListBox (const juce::String& name, MIDIConnection& ownerToUse, bool input)
    : juce::ListBox (name),
      owner (ownerToUse),
      isInput (input)
{
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (true);
    setClickingTogglesRowSelection (true);
    setTooltip (input ? "Choose MIDI Kelpo input(s) to connect to" : "Choose MIDI Kelpo output(s) to connect to");
}

MIDIDeviceListBox::~MIDIDeviceListBox()
{
    // The ListBoxModel base is destroyed before the ListBox base, so the list must stop referring
    // to it first.
    setModel (nullptr);
}

void MIDIDeviceListBox::syncSelectedRows (const juce::SparseSet<int>& rows)
{
    // Set before the selection changes, so that any callback finds no difference to act on.
    lastSelectedRows = rows;
    updateContent();
    setSelectedRows (rows, juce::dontSendNotification);
    repaint();
}

int MIDIDeviceListBox::getNumRows()
{
    return owner.getEntries (isInput).size();
}

void MIDIDeviceListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto textColour = findColour (juce::ListBox::textColourId, true);

    if (rowIsSelected)
    {
        g.fillAll (SharedColours::highlightYellow);
        textColour = juce::Colours::black;
    }

    g.setColour (textColour);
    g.setFont ((float) height * 0.7f);

    const auto& entries = owner.getEntries (isInput);
    const juce::ScopedLock lock (entries.getLock());

    // Between a rescan and updateContent, the list may ask for more rows than there are entries.
    if (juce::isPositiveAndBelow (row, entries.size()))
        g.drawText (entries.getObjectPointerUnchecked (row)->name, 5, 0, width, height, juce::Justification::centredLeft, true);
}

void MIDIDeviceListBox::selectedRowsChanged (int)
{
    const auto rows = getSelectedRows();

    if (rows == lastSelectedRows)
        return;

    // Closes come before opens. Going from {0, 2} to {1, 2} closes row 0 and then opens row 1.
    for (int i = 0; i < lastSelectedRows.size(); ++i)
        if (! rows.contains (lastSelectedRows[i]))
            owner.closeDevice (isInput, lastSelectedRows[i]);

    for (int i = 0; i < rows.size(); ++i)
        if (! lastSelectedRows.contains (rows[i]))
            owner.openDevice (isInput, rows[i]);

    lastSelectedRows = rows;
}
} // namespace kelpo
