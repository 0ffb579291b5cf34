/*
 * Assembles NRPN entries from raw bytes: only three-byte controller messages on channel 1 feed the
 * entry, and every other message or controller number increments otherMessages.
 */
#include "support/NrpnAssembler.h"

namespace kelpo::test
{
void NrpnAssembler::feed (const std::vector<unsigned char>& message)
{
    if (message.size() != 3 || message[0] != 0xB0)
    {
        ++otherMessages;
        return;
    }

    switch (message[1])
    {
        case 99: current[0] = message[2]; break;
        case 98: current[1] = message[2]; break;
        case 6:  current[2] = message[2]; break;
        case 38: current[3] = message[2]; completed.push_back (current); break;
        default: ++otherMessages; break;
    }
}
} // namespace kelpo::test
