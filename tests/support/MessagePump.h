#pragma once

#include <functional>

namespace kelpo::test
{
/** Runs the message thread's queue (this thread must be the message thread) until the
    condition holds or the deadline passes; returns the condition's last value. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 10000);
} // namespace kelpo::test
