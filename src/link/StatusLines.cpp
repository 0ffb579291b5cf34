#include "link/StatusLines.h"

namespace kelpo
{
void StatusLines::write (int port, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts))
        return;

    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    if (length > (size_t) maximumLength)
        return;

    const juce::ScopedLock scope (lock);
    std::memcpy (lines[port].text, utf8, length + 1);
    lines[port].shown = false;
}

bool StatusLines::takeUnshown (int port, juce::String& text)
{
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts))
        return false;

    const juce::ScopedLock scope (lock);

    if (lines[port].shown)
        return false;

    text = juce::String::fromUTF8 (lines[port].text);
    lines[port].shown = true;
    return true;
}

juce::String StatusLines::read (int port) const
{
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts))
        return {};

    const juce::ScopedLock scope (lock);
    return juce::String::fromUTF8 (lines[port].text);
}
} // namespace kelpo
