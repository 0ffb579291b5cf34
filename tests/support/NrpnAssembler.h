#pragma once

#include <array>
#include <vector>

namespace kelpo::test
{
/** Rebuilds NRPN entries from controller messages as a receiving synthesizer does: 99, 98
    and 6 set their byte, and every 38 completes an entry from the bytes last set. */
class NrpnAssembler
{
public:
    using Entry = std::array<int, 4>;

    /** Feeds one MIDI message; other messages than channel-1 controllers are counted. */
    void feed (const std::vector<unsigned char>& message);

    std::vector<Entry> completed;
    int otherMessages = 0;

private:
    Entry current {};
};
} // namespace kelpo::test
