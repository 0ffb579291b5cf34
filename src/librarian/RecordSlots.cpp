/*
 * Keeps one zero-filled heap block per librarian mode, with its slots laid end to end, and the
 * selected slot of each mode. Every per-slot access goes through record, which checks the mode and
 * the slot and returns the slot's first byte or nullptr, so validate, rename and setRecord all
 * turn away the same out-of-range input. rename writes the name and then calls validate with
 * storeChecksum, so the stored checksum takes in the new name.
 */
#include "librarian/RecordSlots.h"

#include "core/Crc32.h"

namespace kelpo
{
namespace
{
// Only a mode whose int value lies in 0 to numLibrarianModes - 1 passes, so a cast-in value
// outside that range never indexes blocks or selected.
bool isMode (LibrarianMode mode) noexcept { return juce::isPositiveAndBelow ((int) mode, (int) numLibrarianModes); }
} // namespace

RecordSlots::RecordSlots()
{
    // calloc zeroes each bank, so every slot starts without its magic and validates as empty.
    for (int m = 0; m < numLibrarianModes; ++m)
        blocks[m].calloc ((size_t) bankSize ((LibrarianMode) m));
}

juce::uint8* RecordSlots::record (LibrarianMode mode, int slot) noexcept
{
    if (! isMode (mode) || ! juce::isPositiveAndBelow (slot, numSlots (mode)))
        return nullptr;

    // A slot starts at slot * recordSize: with a 100-byte record, slot 3 starts at byte 300 of the
    // mode's block.
    return blocks[mode].get() + (size_t) slot * (size_t) recordSize (mode);
}

const juce::uint8* RecordSlots::record (LibrarianMode mode, int slot) const noexcept
{
    // The const overload calls the non-const one only to share its bounds check; that call writes
    // nothing.
    return const_cast<RecordSlots*> (this)->record (mode, slot);
}

juce::uint8* RecordSlots::bank (LibrarianMode mode) noexcept
{
    return isMode (mode) ? blocks[mode].get() : nullptr;
}

const juce::uint8* RecordSlots::bank (LibrarianMode mode) const noexcept
{
    return isMode (mode) ? blocks[mode].get() : nullptr;
}

int RecordSlots::getSelectedSlot (LibrarianMode mode) const noexcept
{
    // An invalid mode reads as slot 0.
    return isMode (mode) ? selected[mode] : 0;
}

void RecordSlots::setSelectedSlot (LibrarianMode mode, int slot) noexcept
{
    if (isMode (mode) && juce::isPositiveAndBelow (slot, numSlots (mode)))
        selected[mode] = slot;
}

juce::String RecordSlots::validate (LibrarianMode mode, int slot, bool storeChecksum)
{
    auto* r = record (mode, slot);

    if (r == nullptr)
        return " ";

    const auto& layout = LibrarianTables::infoFor (mode).layout;

    if (Records::readLittleEndian32 (r) != layout.magic)
    {
        // layout.size bytes are zeroed, so a record without its magic keeps no name or data.
        std::fill (r, r + layout.size, (juce::uint8) 0);
        return " ";
    }

    if (storeChecksum)
        Records::writeLittleEndian32 (r + Records::checksumOffset, crc32OfWords (r + Records::nameOffset, layout.size - Records::nameOffset));

    return Records::getPatchName (r);
}

void RecordSlots::rename (LibrarianMode mode, int slot, const juce::String& text)
{
    auto* r = record (mode, slot);

    if (r == nullptr)
        return;

    char name16[Records::nameLength];
    Records::nameToSixteenBytes (text.substring (0, Records::nameLength), name16);
    Records::setPatchName (name16, r);
    // validate runs after the name is written: a slot without its magic is zeroed again, so an
    // empty slot stays empty; otherwise its checksum is renewed.
    validate (mode, slot, true);
}

void RecordSlots::clear (LibrarianMode mode) noexcept
{
    if (isMode (mode))
        std::fill (blocks[mode].get(), blocks[mode].get() + bankSize (mode), (juce::uint8) 0);
}

void RecordSlots::setBank (LibrarianMode mode, const juce::uint8* data) noexcept
{
    if (isMode (mode) && data != nullptr)
        std::memcpy (blocks[mode].get(), data, (size_t) bankSize (mode));
}

bool RecordSlots::setRecord (LibrarianMode mode, int slot, const juce::uint8* data) noexcept
{
    auto* r = record (mode, slot);

    if (r == nullptr || data == nullptr)
        return false;

    // Exactly recordSize bytes are copied, so data must hold at least that many.
    std::memcpy (r, data, (size_t) recordSize (mode));
    return true;
}
} // namespace kelpo
