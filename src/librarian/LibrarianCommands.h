#pragma once

#include "librarian/RecordSlots.h"

namespace kelpo
{
/** What Request and Send of the librarian give the link, and the name Save proposes. */
class LibrarianCommands
{
public:
    /** Single records always come from the synthesizer's current item. */
    static constexpr int singleRecordDestination = 126;

    struct Request
    {
        int job;
        juce::MemoryBlock data;   // the destination byte for a bank, nothing for a single record
    };

    static Request requestFor (LibrarianMode mode, bool bank, int destinationIndex);

    /** The SysEx packets of Send: the mode's bank (bank data command, destination, 0, 0) or
        its selected record (single data command, 126, destination, 0), as the slots hold
        them. Empty when nothing can be encoded. */
    static juce::MemoryBlock encodeSend (const RecordSlots& slots, LibrarianMode mode, bool bank, int destinationIndex,
                                         int deviceByte, int channelByte);

    /** "bank_" and the destination's index in bank mode; the trimmed name otherwise. */
    static juce::String proposedFileName (bool bank, int destinationIndex, const juce::String& nameText);
};
} // namespace kelpo
