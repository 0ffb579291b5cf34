/*
 * Each port's line holds a text, a waiting text behind a kept one, and three flags, all changed
 * only under the one lock. write overwrites the text, or only the waiting slot while a kept text
 * holds the line. takeUnshown hands an unshown text out once. After a kept text it promotes the
 * waiting one, so both are shown in order.
 */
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

namespace
{
bool isStorable (int port, const char* text, size_t length) noexcept
{
    // 63 bytes plus the NUL fill the 64-byte arrays exactly; a 64-byte text is refused and the
    // line keeps its old text.
    return juce::isPositiveAndBelow (port, (int) numStatusPorts) && text != nullptr
        && length <= (size_t) StatusLines::maximumLength;
}

void copyText (char* destination, const char* text, size_t length) noexcept
{
    std::memcpy (destination, text, length);
    // The terminator lets read and takeUnshown build the string from the array alone.
    destination[length] = 0;
}
} // namespace

void StatusLines::write (int port, const char* text, size_t length)
{
    if (! isStorable (port, text, length))
        return;

    const juce::ScopedLock scope (lock);
    auto& line = lines[port];

    if (line.kept)
    {
        // Only the latest text waits: a second write behind a kept text overwrites the first.
        copyText (line.waiting, text, length);
        line.hasWaiting = true;
        return;
    }

    copyText (line.text, text, length);
    line.shown = false;
}

void StatusLines::writeUntilShown (int port, const juce::String& text)
{
    const auto* characters = text.toRawUTF8();
    const auto length = std::strlen (characters);

    if (! isStorable (port, characters, length))
        return;

    const juce::ScopedLock scope (lock);
    auto& line = lines[port];
    // A new kept text replaces the old one even if it was never taken, and drops whatever waited
    // behind it.
    copyText (line.text, characters, length);
    line.shown = false;
    line.kept = true;
    line.hasWaiting = false;
}

bool StatusLines::takeUnshown (int port, juce::String& text)
{
    if (! juce::isPositiveAndBelow (port, (int) numStatusPorts))
        return false;

    const juce::ScopedLock scope (lock);

    if (lines[port].shown)
        return false;

    auto& line = lines[port];
    text = juce::String::fromUTF8 (line.text);
    line.shown = true;

    if (line.kept)
    {
        // The kept text has now been handed out, so the line is free again. A waiting text becomes
        // the unshown text for the next call.
        line.kept = false;

        if (line.hasWaiting)
        {
            // The whole array is copied, terminator included, since waiting starts zeroed and
            // copyText always ends it with a NUL.
            std::memcpy (line.text, line.waiting, sizeof (line.text));
            line.shown = false;
            line.hasWaiting = false;
        }
    }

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
