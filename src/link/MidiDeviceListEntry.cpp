/*
 * Takes down an entry's ports so that no port is deleted while something still uses it.
 */
#include "link/MidiDeviceListEntry.h"

namespace kelpo
{
MidiDeviceListEntry::~MidiDeviceListEntry()
{
    // The paced sender's thread sends through outDevice, so it must stop before the output closes.
    sender.reset();
    outDevice.reset();

    // Stopping first ends delivery to the listener before the port is deleted.
    if (inDevice != nullptr)
        inDevice->stop();

    inDevice.reset();
}
} // namespace kelpo
