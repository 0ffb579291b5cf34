/*
 * Picks the process-wide port system: an installed one when set, otherwise a single JUCE one built
 * on first use and shared by every later caller.
 */
#include "link/MidiPortSystem.h"

#include "link/JuceMidiPortSystem.h"

#include <atomic>

namespace kelpo
{
namespace
{
// Atomic, so a test can install a system while other threads read it without a lock.
std::atomic<MidiPortSystem*> installedSystem { nullptr };
} // namespace

MidiPortSystem& MidiPortSystem::getDefault()
{
    if (auto* system = installedSystem.load())
        return *system;

    static JuceMidiPortSystem juceSystem;
    return juceSystem;
}

void MidiPortSystem::setDefault (MidiPortSystem* system) noexcept
{
    installedSystem.store (system);
}
} // namespace kelpo
