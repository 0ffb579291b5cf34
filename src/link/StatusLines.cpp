#include "link/StatusLines.h"

namespace kelpo
{
void StatusLines::write (int port, const juce::String& text)
{
    write (port, text.toRawUTF8());
}

void StatusLines::write (int port, const char* text)
{
    if (text != nullptr)
        write (port, text, std::strlen (text));
}

void StatusLines::write (int port, const char* text, size_t length)
{
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts) || text == nullptr)
        return;

    if (length > (size_t) maximumLength)
        return;

    const juce::ScopedLock scope (lock);
    std::memcpy (lines[port].text, text, length);
    lines[port].text[length] = 0;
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
