#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The four status lines of the link. */
enum StatusPort : int { synthInput = 0, synthOutput, dawInput, dawOutput, numStatusPorts };

/** The link's status lines: a text of at most 63 bytes each, and whether the editor has
    shown it yet. The MIDI thread, the message thread and the input's delivery threads write
    them and the editor's timer reads them; one lock makes every text travel whole.

    A line that must not be missed (an input loss) is written with writeUntilShown: it stays
    until the timer has taken it, and what is written meanwhile waits behind it, the latest
    text only, to be taken after it.
*/
class StatusLines
{
public:
    static constexpr int maximumLength = 63;

    /** Stores the text and marks it unshown (behind a kept text: as the one that follows
        it); a text longer than 63 bytes is dropped and the line keeps what it had. */
    void write (int port, const juce::String& text);

    /** The same for UTF-8 characters that need no juce::String, so that a writer on the
        MIDI thread allocates nothing: a NUL-terminated text, or length bytes of one. */
    void write (int port, const char* text);
    void write (int port, const char* text, size_t length);

    /** Stores the text and keeps it on the line until takeUnshown has taken it. A later
        kept text replaces it, together with whatever waited behind it. */
    void writeUntilShown (int port, const juce::String& text);

    /** The line's text when it has not been shown yet, marking it shown; false otherwise.
        After a kept text, the text written behind it is unshown next. */
    bool takeUnshown (int port, juce::String& text);

    /** The line's current text, shown or not: a kept text until it has been taken. */
    juce::String read (int port) const;

private:
    struct Line
    {
        char text[maximumLength + 1] {};
        char waiting[maximumLength + 1] {};   // written behind a kept text
        bool shown = false;
        bool kept = false;
        bool hasWaiting = false;
    };

    juce::CriticalSection lock;
    Line lines[numStatusPorts];
};
} // namespace kelpo
