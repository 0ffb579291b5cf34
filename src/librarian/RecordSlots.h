#pragma once

#include "librarian/LibrarianTables.h"

namespace kelpo
{
/** The librarian's own records: 50 patch, 8 pattern and 8 sequence slots, zero at first,
    and the selected slot of each mode. They live as long as the editor window.

    The current record of a mode is always its selected slot: nothing else points at a
    record, so no operation can act on a slot other than the one shown as selected.
*/
class RecordSlots
{
public:
    RecordSlots();

    static int numSlots (LibrarianMode mode) noexcept { return LibrarianTables::infoFor (mode).numSlots; }
    static int recordSize (LibrarianMode mode) noexcept { return LibrarianTables::infoFor (mode).layout.size; }
    static int bankSize (LibrarianMode mode) noexcept { return LibrarianTables::infoFor (mode).bankSize(); }

    /** The slot's record, or nullptr for a slot outside the mode's range. */
    juce::uint8* record (LibrarianMode mode, int slot) noexcept;
    const juce::uint8* record (LibrarianMode mode, int slot) const noexcept;

    /** The whole bank of a mode, slot 0 first, end to end. */
    juce::uint8* bank (LibrarianMode mode) noexcept;
    const juce::uint8* bank (LibrarianMode mode) const noexcept;

    int getSelectedSlot (LibrarianMode mode) const noexcept;
    /** A slot outside the mode's range is ignored. */
    void setSelectedSlot (LibrarianMode mode, int slot) noexcept;

    juce::uint8* currentRecord (LibrarianMode mode) noexcept { return record (mode, getSelectedSlot (mode)); }

    /** Checks a slot: a record without its kind's magic is zeroed and named " "; a record
        with it keeps its bytes (and gets a fresh checksum when asked) and its name. The
        stored checksum is not compared here. */
    juce::String validate (LibrarianMode mode, int slot, bool storeChecksum);

    /** Writes the first 16 characters of the text as the slot's name and renews its
        checksum; an empty (zeroed) slot stays empty. */
    void rename (LibrarianMode mode, int slot, const juce::String& text);

    void clear (LibrarianMode mode) noexcept;

    /** Copies a whole bank (bankSize bytes) into the mode's slots. */
    void setBank (LibrarianMode mode, const juce::uint8* data) noexcept;

    /** Copies one record (recordSize bytes) into a slot; false for a slot out of range. */
    bool setRecord (LibrarianMode mode, int slot, const juce::uint8* data) noexcept;

private:
    // One block per mode, the slots end to end: a bank is sent and saved as it lies.
    juce::HeapBlock<juce::uint8> blocks[numLibrarianModes];
    int selected[numLibrarianModes] { 0, 0, 0 };

    JUCE_DECLARE_NON_COPYABLE (RecordSlots)
};
} // namespace kelpo
