#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelpo
{
class MIDIConnection;

/** The selector list of the synthesizer's inputs or outputs: selecting a row opens that
    device, deselecting it closes it. The link owns it; the Settings tab shows it. */
class MIDIDeviceListBox : public juce::ListBox,
                          private juce::ListBoxModel
{
public:
    MIDIDeviceListBox (const juce::String& name, MIDIConnection& owner, bool isInput);
    ~MIDIDeviceListBox() override;

    /** Takes the open devices' rows as the selection, without opening or closing anything. */
    void syncSelectedRows (const juce::SparseSet<int>& rows);

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    MIDIConnection& owner;
    const bool isInput;
    juce::SparseSet<int> lastSelectedRows;

    JUCE_DECLARE_NON_COPYABLE (MIDIDeviceListBox)
};
} // namespace kelpo
