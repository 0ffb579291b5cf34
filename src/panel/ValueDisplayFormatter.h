#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The texts of the Edit tab's value display for one parameter record: its value in the
    synthesizer's units (percent, cents or semi-tones, octaves, hertz, times, or the chosen
    item's text), its raw value and its name. Pure: the caller gives the record's value,
    its module and parameter number as last sent, its combo box's shown text and its name.
*/
class ValueDisplayFormatter
{
public:
    struct Texts
    {
        juce::String value, rawValue, name;
    };

    static Texts format (int value, int moduleNumber, int parameterNumber,
                         const juce::String& itemText, const juce::String& name);

    /** The value in the synthesizer's units; "?" for a value it cannot show. */
    static juce::String formatValue (int value, int moduleNumber, int parameterNumber, const juce::String& itemText);

    /** A time in units of 10 microseconds, in milliseconds or seconds. */
    static juce::String formatTimeText (int time);
};
} // namespace kelpo
