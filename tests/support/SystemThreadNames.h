#pragma once

#include <juce_core/juce_core.h>

namespace kelpo::test
{
/** The names the operating system shows for this process's threads (what debuggers,
    profilers and `top -H` list). Empty where the system does not tell. */
juce::StringArray systemThreadNames();
} // namespace kelpo::test
