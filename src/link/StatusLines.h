#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The four status lines of the link. */
enum StatusPort : int { synthInput = 0, synthOutput, dawInput, dawOutput, numStatusPorts };

/** The link's status lines: a text of at most 63 bytes each, and whether the editor has
    shown it yet. The MIDI thread and the message thread write them and the editor's timer
    reads them; one lock makes every text travel whole.
*/
class StatusLines
{
public:
    static constexpr int maximumLength = 63;

    /** Stores the text and marks it unshown; a text longer than 63 bytes is dropped and the
        line keeps what it had. */
    void write (int port, const juce::String& text);

    /** The same for UTF-8 characters that need no juce::String, so that a writer on the
        MIDI thread allocates nothing: a NUL-terminated text, or length bytes of one. */
    void write (int port, const char* text);
    void write (int port, const char* text, size_t length);

    /** The line's text when it has not been shown yet, marking it shown; false otherwise. */
    bool takeUnshown (int port, juce::String& text);

    /** The line's current text, shown or not. */
    juce::String read (int port) const;

private:
    struct Line
    {
        char text[maximumLength + 1] {};
        bool shown = false;
    };

    juce::CriticalSection lock;
    Line lines[numStatusPorts];
};
} // namespace kelpo
