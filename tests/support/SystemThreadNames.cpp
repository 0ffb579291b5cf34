/*
 * Lists each entry under /proc/self/task and reads its comm file with the trailing newline
 * trimmed; without that directory the list is empty.
 */
#include "support/SystemThreadNames.h"

namespace kelpo::test
{
juce::StringArray systemThreadNames()
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                             juce::File::findDirectories))
        names.add (entry.getFile().getChildFile ("comm").loadFileAsString().trimEnd());

    return names;
}
} // namespace kelpo::test
