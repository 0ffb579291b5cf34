/*
 * Returns the installed clock when one is set, and otherwise a SystemLinkClock built on first use.
 */
#include "link/LinkClock.h"

#include "link/SystemLinkClock.h"

#include <atomic>

namespace kelpo
{
namespace
{
std::atomic<LinkClock*> installedClock { nullptr };
} // namespace

LinkClock& LinkClock::getDefault()
{
    if (auto* clock = installedClock.load())
        return *clock;

    static SystemLinkClock systemClock;
    return systemClock;
}

void LinkClock::setDefault (LinkClock* clock) noexcept
{
    // Passing nullptr goes back to the system clock.
    installedClock.store (clock);
}
} // namespace kelpo
