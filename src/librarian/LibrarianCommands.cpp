/*
 * Turns the librarian's Request, Send and Save into what the link and the file dialog need.
 * Request becomes a job id, plus a destination byte for banks. Send becomes SysEx bytes encoded by
 * SysExCodec from the slots' data. Save becomes a proposed file name. All per-mode numbers come
 * from LibrarianTables::infoFor.
 */
#include "librarian/LibrarianCommands.h"

#include "link/SysExCodec.h"

namespace kelpo
{
LibrarianCommands::Request LibrarianCommands::requestFor (LibrarianMode mode, bool bank, int destinationIndex)
{
    const auto& info = LibrarianTables::infoFor (mode);

    if (! bank)
        return { info.singleRequestJob, {} };

    // Kept within one MIDI data byte, for example 200 becomes 127 and -3 becomes 0.
    const auto destination = (juce::uint8) juce::jlimit (0, 127, destinationIndex);
    return { info.bankRequestJob, juce::MemoryBlock (&destination, 1) };
}

juce::MemoryBlock LibrarianCommands::encodeSend (const RecordSlots& slots, LibrarianMode mode, bool bank, int destinationIndex,
                                                 int deviceByte, int channelByte)
{
    const auto& info = LibrarianTables::infoFor (mode);
    const auto destination = juce::jlimit (0, 127, destinationIndex);

    // Either the mode's whole bank (numSlots × record size bytes) or the record of the mode's
    // selected slot; a null pointer from the slots gives an empty block.
    const juce::uint8* data = bank ? slots.bank (mode) : slots.record (mode, slots.getSelectedSlot (mode));
    const auto length = (juce::uint32) (bank ? info.bankSize() : info.layout.size);

    if (data == nullptr)
        return {};

    // Sized for the worst case, then cut to the bytes actually written; a negative count from the
    // encoder leaves the block empty.
    juce::MemoryBlock encoded ((size_t) SysExCodec::encodedSize (length));
    const auto written = bank ? SysExCodec::encodeSysEx ((juce::uint8*) encoded.getData(), data, length, info.bankDataCommand,
                                                         destination, 0, 0, deviceByte, channelByte)
                              : SysExCodec::encodeSysEx ((juce::uint8*) encoded.getData(), data, length, info.singleDataCommand,
                                                         singleRecordDestination, destination, 0, deviceByte, channelByte);
    encoded.setSize ((size_t) juce::jmax (0, written));
    return encoded;
}

juce::String LibrarianCommands::proposedFileName (bool bank, int destinationIndex, const juce::String& nameText)
{
    // For example "bank_3", or "  Lead 1 " becomes "Lead 1".
    return bank ? "bank_" + juce::String (destinationIndex) : nameText.trim();
}
} // namespace kelpo
