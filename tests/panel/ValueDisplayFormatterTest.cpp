/*
 * Checks the value display's formatter against tables of expected texts, each row labelled so a
 * failure names it. formatValue picks a text from a knob value, the module and parameter numbers
 * and a combo box's item text. formatTimeText renders a time in ms or seconds, and format bundles
 * the shown text with the raw value and the parameter name.
 */
#include <gtest/gtest.h>

#include "panel/ValueDisplayFormatter.h"

#include <climits>

// The value display's texts, digit for digit as the synthesizer shows the same values.

namespace kelpo
{
namespace
{
struct Case
{
    const char* what;
    // Module 0 holds the global parameters. Module -1 is a record not yet sent, which falls back
    // to the plain integer.
    int value, module, parameter;
    // Shown as it stands for the item parameters, and for an LFO frequency only when the value is
    // negative (a clock division). For other classes it is ignored, so LFO 0 with "OFF" still
    // shows 0.000 Hz.
    const char* itemText;
    const char* shown;
};

// Percent texts round down, so 40 of 4095 is 0.98 % and shows 0 %, while 41 is 1.001 % and shows 1
// %. Level and pitch amounts get "+" from 1 %, but a filter's alternate amount gets it for any
// value above 0, so 1 shows "+0 %". Sustain is unsigned except in the filter modules.
TEST (ValueDisplayFormatter, ShowsEachClassOfParameterInItsUnits)
{
    // Master pitch and pitch amounts agree with 4/3 cent per step: 74 gives 98.7 and shows 98
    // cents, while 75 gives exactly 100 and switches to semi-tones. Oscillator pitch is one cent
    // per step about 6000. Filter amounts agree with 333 steps per octave, rounded toward zero:
    // 3329 gives 9.997 and shows 9.99, while 3330 gives 10 and switches to one decimal.
    const Case cases[] {
        // Level modules: percent; "+" only for the signed classes and 1 % or more.
        { "level amount full",            4095, 2, 5, "", "+100 %" },
        { "level amount below 1 %",       40, 2, 5, "", "0 %" },
        { "level amount negative",        -41, 2, 5, "", "-1 %" },
        { "level amount lowest",          -4095, 7, 55, "", "-100 %" },
        { "level amount one percent",     41, 35, 20, "", "+1 %" },
        { "level alternate amount",       2048, 5, 56, "", "+50 %" },
        { "level base value, no sign",    2048, 2, 1, "", "50 %" },
        { "level sustain, no sign",       4095, 22, 13, "", "100 %" },
        { "module 31's neighbour 32",     4095, 32, 1, "", "100 %" },
        // Pitch modules: cents, then semi-tones; "+" whenever above 0.
        { "master pitch 74",              74, 1, 1, "", "+98 cents" },
        { "master pitch 75",              75, 1, 1, "", "+1.00 semi-tones" },
        { "master pitch -75",             -75, 1, 1, "", "-1.00 semi-tones" },
        { "master pitch -74",             -74, 1, 1, "", "-98 cents" },
        { "master pitch lowest",          -4095, 1, 1, "", "-54.60 semi-tones" },
        { "OSC1 pitch centre",            6000, 3, 1, "", "0 cents" },
        { "OSC1 pitch +50",               6050, 3, 1, "", "+50 cents" },
        { "OSC1 pitch lowest",            0, 3, 1, "", "-60.00 semi-tones" },
        { "OSC2 pitch +99",               6099, 10, 1, "", "+99 cents" },
        { "OSC3 pitch +100",              6100, 17, 1, "", "+1.00 semi-tones" },
        { "OSC3 pitch highest",           12000, 17, 1, "", "+60.00 semi-tones" },
        { "pitch amount in cents",        150, 3, 30, "", "+2.00 semi-tones" },
        { "pitch amount, small",          -1, 10, 5, "", "-1 cents" },
        { "pitch alternate amount: %",    4095, 1, 31, "", "+100 %" },
        { "pitch sustain: % unsigned",    4095, 3, 13, "", "100 %" },
        // Filter modules: the cutoff in Hz or kHz, amounts in octaves.
        { "LPF1 cutoff lowest",           0, 24, 1, "", "25 Hz" },
        { "HPF cutoff lowest",            0, 27, 1, "", "38 Hz" },
        { "LPF2 cutoff lowest",           0, 31, 1, "", "38 Hz" },
        { "LPF1 cutoff highest",          4095, 24, 1, "", "24.0 kHz" },
        { "HPF cutoff highest",           4095, 27, 1, "", "24.0 kHz" },
        { "LPF2 cutoff highest",          4095, 31, 1, "", "24.0 kHz" },
        { "LPF1 cutoff 2000",             2000, 24, 1, "", "1.64 kHz" },
        { "LPF1 cutoff 1000 Hz or less",  1750, 24, 1, "", "978 Hz" },
        { "HPF cutoff above 10 kHz",      3000, 27, 1, "", "20.0 kHz" },
        { "LPF1 cutoff above 10 kHz",     3000, 24, 1, "", "13.2 kHz" },
        { "HPF cutoff in kHz",            2000, 27, 1, "", "2.49 kHz" },
        { "a cutoff beyond the knob",     4096, 24, 1, "", "?" },
        { "filter amount 1000",           1000, 24, 5, "", "+3.00 octave" },
        { "filter amount 3329",           3329, 27, 20, "", "+9.99 octave" },
        { "filter amount 3330",           3330, 31, 26, "", "+10.0 octave" },
        { "filter amount 3",              3, 24, 30, "", "0.00 octave" },
        { "filter amount 4",              4, 24, 30, "", "+0.01 octave" },
        { "filter amount -4",             -4, 24, 55, "", "-0.01 octave" },
        { "filter amount -3330",          -3330, 24, 55, "", "-10.0 octave" },
        { "filter alternate amount 1",    1, 24, 31, "", "+0 %" },
        { "filter alternate amount 0",    0, 24, 31, "", "0 %" },
        { "filter alternate amount -41",  -41, 27, 56, "", "-1 %" },
        { "filter sustain gets a sign",   4095, 31, 13, "", "+100 %" },
        // Envelope times and delays.
        { "module attack knob 0",         0, 5, 11, "", "1.00 ms" },
        { "module decay knob 4095",       4095, 5, 12, "", "34.6 seconds" },
        { "module release knob 1000",     1000, 5, 14, "", "12.5 ms" },
        { "module attack below 0",        -3, 5, 11, "", "1.00 ms" },
        { "a time beyond the knob",       INT_MAX, 5, 11, "", "312.0 seconds" },
        { "global attack EG1",            2048, 0, 20, "", "179 ms" },
        { "global decay EG4",             4095, 0, 31, "", "34.6 seconds" },
        { "global release EG3",           0, 0, 46, "", "1.00 ms" },
        { "module delay 1",               1, 5, 10, "", "0.59 ms" },
        { "module delay 1000",            1000, 5, 10, "", "595 ms" },
        { "module delay 4095",            4095, 5, 10, "", "2.43 seconds" },
        { "global delay 0",               0, 0, 12, "", "0.00 ms" },
        { "global delay EG4 1000",        1000, 0, 15, "", "595 ms" },
        // LFO frequencies, in 32-bit unsigned arithmetic.
        { "LFO 0",                        0, 0, 4, "OFF", "0.000 Hz" },
        { "LFO 100",                      100, 0, 5, "", "0.166 Hz" },
        { "LFO 800: the product needs 32 unsigned bits", 800, 0, 6, "", "4.60 Hz" },
        { "LFO 1000",                     1000, 0, 7, "", "8.09 Hz" },
        { "LFO 2048",                     2048, 7, 25, "", "59.0 Hz" },
        { "LFO 4095",                     4095, 7, 25, "", "452 Hz" },
        { "LFO beyond the knob",          9000, 0, 4, "", "3835 Hz" },
        { "LFO clock division",           -5, 0, 7, "1/16", "1/16" },
        { "LFO clock division, no combo", -5, 7, 25, "", "" },
        // Item texts, and the empty text of a record without a combo box.
        { "note tracking",                4, 3, 65, "HI", "HI" },
        { "hard sync",                    3, 3, 64, "S:2+3", "S:2+3" },
        { "EG choice",                    4, 5, 70, "EG", "EG" },
        { "EG trigger",                   0, 5, 71, " ", " " },
        { "EG shape",                     1, 5, 75, "LINEAR", "LINEAR" },
        { "LFOx choice",                  2, 5, 80, "LFO3", "LFO3" },
        { "LFO waveform",                 2, 5, 85, "SQUARE", "SQUARE" },
        { "LFO trigger",                  1, 5, 86, "FIRST", "FIRST" },
        { "LFO cross modulation",         2, 5, 88, "xLFOx", "xLFOx" },
        { "alternate destinations",       8, 5, 115, "9 EG AMOUNT", "9 EG AMOUNT" },
        { "M4 alternate destination",     0, 5, 105, "", "" },
        { "global LFO trigger",           2, 0, 72, "ALL", "ALL" },
        { "global LFO waveform",          0, 0, 83, "SINE", "SINE" },
        { "global EG trigger",            7, 0, 91, "LOW", "LOW" },
        { "global EG shape",              2, 0, 104, "EXP", "EXP" },
        // Global percent, without sign.
        { "global sustain EG1",           4095, 0, 36, "", "100 %" },
        { "global sustain EG4 low",       41, 0, 39, "", "1 %" },
        // Integers: everything else, the toggles' flags bytes among them.
        { "module envelope flags",        3, 5, 72, "", "3" },
        { "global envelope flags",        3, 0, 97, "", "3" },
        { "module single-shot",           1, 5, 87, "", "1" },
        { "global single-shot",           1, 0, 76, "", "1" },
        { "an unassigned parameter",      -17, 5, 3, "", "-17" },
        { "a global unassigned",          4095, 0, 8, "", "4095" },
        { "a record not yet sent",        9, -1, 1, "", "9" },
    };

    // Delays agree with 59.5 time units per knob step, rounded down: 1 gives 59, shown as 0.59 ms
    // like time 59 in the threshold test, and 4095 gives 243652, or 2.43 seconds. Negative attack
    // values show the knob-0 time. Past the knob a time clamps to 312.0 seconds and a cutoff shows
    // "?", while an LFO value is still computed.
    for (const auto& c : cases)
        EXPECT_EQ (ValueDisplayFormatter::formatValue (c.value, c.module, c.parameter, c.itemText), juce::String (c.shown)) << c.what;
}

// Times are in hundredths of a millisecond, and every step rounds down. Below 1000 they show two
// decimals of ms, below 10000 one decimal, below 100000 whole ms, below 1000000 seconds with two
// decimals, and then one. So 1009 shows 10.0 ms and 100999 shows 1.00 seconds. Negative times keep
// their sign.
TEST (ValueDisplayFormatter, FormatsTimesAtEachThreshold)
{
    struct TimeCase { int time; const char* shown; };
    const TimeCase cases[] {
        { 0, "0.00 ms" }, { 1, "0.01 ms" }, { 59, "0.59 ms" }, { 999, "9.99 ms" },
        { 1000, "10.0 ms" }, { 1009, "10.0 ms" }, { 9999, "99.9 ms" },
        { 10000, "100 ms" }, { 99999, "999 ms" },
        { 100000, "1.00 seconds" }, { 100999, "1.00 seconds" }, { 999999, "9.99 seconds" },
        { 1000000, "10.0 seconds" }, { 3467511, "34.6 seconds" }, { INT_MAX, "21474.8 seconds" },
        { -150, "-1.50 ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValueDisplayFormatter::formatTimeText (c.time), juce::String (c.shown)) << c.time;
}

TEST (ValueDisplayFormatter, GivesTheRawValueAndTheName)
{
    // value is what formatValue gives, rawValue is the plain decimal of the knob value, and name
    // passes through unchanged.
    const auto texts = ValueDisplayFormatter::format (-4095, 1, 1, {}, "MASTER Pitch");
    EXPECT_EQ (texts.value, "-54.60 semi-tones");
    EXPECT_EQ (texts.rawValue, "-4095");
    EXPECT_EQ (texts.name, "MASTER Pitch");

    // rawValue is the value itself, not its offset from a centre: OSC1's 6000 shows "0 cents" but
    // rawValue "6000".
    EXPECT_EQ (ValueDisplayFormatter::format (6000, 3, 1, {}, "OSC1 Pitch").rawValue, "6000");
}
} // namespace
} // namespace kelpo
