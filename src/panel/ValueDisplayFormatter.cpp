/*
 * Turns a parameter record's raw value into the text the synthesizer's display would show.
 * classify picks a display class from the module and parameter number: module numbers from 1 up
 * use the module table, and any lower number uses the global section's parameter ranges.
 * formatValue then sends the value through the matching conversion. The level classes also depend
 * on the module: pitch modules show cents or semi-tones, filter modules show cutoff hertz or
 * octaves, and all others show percent. formatTimeText is shared by delays and envelope times,
 * which both produce times in units of 10 µs.
 */
#include "panel/ValueDisplayFormatter.h"

#include <cmath>
#include <limits>

namespace kelpo
{
namespace
{
// The synthesizer computes its own display in single precision and 32-bit integers; the
// texts follow it digit for digit, so every step below keeps its width.
enum class DisplayClass { integer, itemText, baseValue, amount, alternateAmount, delay, envelopeTime, lfoFrequency, percent };

// A display class, and whether a positive percent gets a "+" in front.
struct Classified
{
    DisplayClass displayClass;
    bool isSigned;
};

bool isOneOf (int p, std::initializer_list<int> numbers) noexcept
{
    for (auto n : numbers)
        if (n == p)
            return true;

    return false;
}

bool isWithin (int p, int first, int last) noexcept { return p >= first && p <= last; }

// Order matters for module parameters: parameter 13 is checked after the signed alternate amounts,
// and every parameter no rule names falls through to a plain integer.
Classified classify (int m, int p) noexcept
{
    using C = DisplayClass;

    if (m >= 1)
    {
        if (p == 1)                                                              return { C::baseValue, false };
        if (isOneOf (p, { 5, 20, 26, 30, 35, 40, 45, 50, 55 }))                 return { C::amount, true };
        if (isOneOf (p, { 31, 36, 41, 46, 51, 56 }))                            return { C::alternateAmount, true };
        if (p == 13)                                                             return { C::alternateAmount, false };
        if (p == 10)                                                             return { C::delay, false };
        if (isOneOf (p, { 11, 12, 14 }))                                         return { C::envelopeTime, false };
        if (p == 25)                                                             return { C::lfoFrequency, false };
        if (isOneOf (p, { 64, 65, 70, 71, 75, 80, 85, 86, 88, 90, 95, 100, 105, 110, 115 }))
            return { C::itemText, false };
        return { C::integer, false };
    }

    if (isWithin (p, 4, 7))                                                      return { C::lfoFrequency, false };
    if (isWithin (p, 12, 15))                                                    return { C::delay, false };
    if (isWithin (p, 20, 23) || isWithin (p, 28, 31) || isWithin (p, 44, 47))    return { C::envelopeTime, false };
    if (isWithin (p, 36, 39))                                                    return { C::percent, false };
    if (isWithin (p, 72, 75) || isWithin (p, 80, 83) || isWithin (p, 88, 91) || isWithin (p, 104, 107))
        return { C::itemText, false };
    return { C::integer, false };
}

bool isPitchModule (int m) noexcept  { return m == 1 || m == 3 || m == 10 || m == 17; }
bool isFilterModule (int m) noexcept { return m == 24 || m == 27 || m == 31; }

/** x with exactly n decimals, rounded to nearest. */
juce::String decimals (float x, int n) { return juce::String ((double) x, n); }

/** A product or quotient of integers, truncated toward zero, without overflow for any int. */
int truncated (juce::int64 numerator, juce::int64 denominator) noexcept
{
    // The quotient is computed in 64 bits and then clamped to the int range, so a large raw value
    // gives the int limit instead of wrapping.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               numerator / denominator);
}

// 2048 gives 50 and 4095 gives 100; 40 truncates to 0.
int percentOf (int r) noexcept { return truncated ((juce::int64) r * 100, 4095); }

juce::String percentText (int r, bool isSigned)
{
    const auto q = percentOf (r);
    // Only signed classes get a "+", and only from 1 % up; a negative value keeps the minus sign
    // that juce::String gives it.
    return (isSigned && q >= 1 ? "+" : "") + juce::String (q) + " %";
}

juce::String centsText (int c)
{
    const juce::String sign (c > 0 ? "+" : "");

    // Up to ±99 the value shows as whole cents; beyond that it shows as semi-tones with two
    // decimals, so -150 gives "-1.50 semi-tones".
    if (c >= -99 && c <= 99)
        return sign + juce::String (c) + " cents";

    return sign + decimals ((float) c / 100.0f, 2) + " semi-tones";
}

juce::String cutoffText (int r, int m)
{
    if (r > 4095)
        return "?";

    // Module 24 uses one constant and the other filters another. At r = 0 they give 25 Hz and 38
    // Hz.
    const float k = m == 24 ? 25.621048f : 38.850418f;
    const float exponential = std::exp ((float) r * 0.0020815232f);
    auto f = (int) (exponential * k);

    if (f > 24000)
        f = 24000;

    if (f <= 1000)
        return juce::String (f) + " Hz";

    // Hertz are truncated to tens before scaling, so 2345 Hz shows as "2.34 kHz"; above 10 kHz
    // 12345 Hz shows as "12.3 kHz".
    if (f <= 10000)
        return decimals ((float) (f / 10) / 100.0f, 2) + " kHz";

    return decimals ((float) (f / 100) / 10.0f, 1) + " kHz";
}

juce::String octaveText (int r)
{
    const auto a = (juce::int64) r * 100;
    // The "+" follows the truncated result: r = 3 gives "0.00 octave" with no sign, and r = 4
    // gives "+0.01 octave". With r = 333, 33300 / 333 = 100 gives "+1.00 octave".
    const juce::String sign (a >= 333 ? "+" : "");

    if (a >= -332999 && a <= 332999)
        return sign + decimals ((float) truncated (a, 333) / 100.0f, 2) + " octave";

    return sign + decimals ((float) truncated (a, 3330) / 10.0f, 1) + " octave";
}

juce::String envelopeTimeText (int r)
{
    // A knob at 0 or below keeps the longest f, so 31207600 / 312076 = 100 units shows as "1.00
    // ms". A higher knob shrinks f and lengthens the shown time.
    int f = 312076;

    if (r > 0)
    {
        const float quotient = -(float) r / 394.76f;
        f = (int) (std::exp (quotient) * 312076.0f);
    }

    // Beyond the knob's range the time would round to 0; show the shortest instead of dividing by it.
    f = juce::jmax (f, 1);
    return ValueDisplayFormatter::formatTimeText ((int) (31207600u / (juce::uint32) f));
}

juce::String delayText (int r)
{
    // r = 1680 gives 100000 units, which shows as "1.00 seconds".
    return ValueDisplayFormatter::formatTimeText (truncated ((juce::int64) r * 100000, 1680));
}

juce::String lfoFrequencyText (int r, const juce::String& itemText)
{
    if (r < 0)
        return itemText;   // a clock-sync division

    // With g at most 8379, g × e stays below 2^31, so every step here fits in 32-bit signed
    // arithmetic.
    const juce::int32 g = juce::jmin (r, 8379);
    const juce::int32 e = r <= 8379 ? r * r / 274 : 256232;
    const juce::int32 h = g + g * e / 900;
    const auto uh = (juce::uint32) h;
    juce::uint32 l;

    // All three branches scale h by the same factor of 840000 / 2^19. They drop low bits first as
    // h grows, so the product stays within 32 bits unsigned. For example r = 1000 gives e = 3649,
    // h = 5054, then 1263 × 210000 >> 15 = 8094 mHz, shown as "8.09 Hz".
    if (h <= 4095)        l = (uh * 840000u) >> 19;
    else if (h <= 65535)  l = ((uh >> 2) * 210000u) >> 15;
    else                  l = ((uh >> 8) * 210000u) >> 9;

    if (l > 100000) return juce::String (l / 1000) + " Hz";
    if (l > 10000)  return decimals ((float) (l / 100) / 10.0f, 1) + " Hz";
    if (l > 1000)   return decimals ((float) (l / 10) / 100.0f, 2) + " Hz";
    return decimals ((float) l / 1000.0f, 3) + " Hz";
}

juce::String levelClassText (DisplayClass displayClass, bool isSigned, int r, int m)
{
    if (isPitchModule (m))
    {
        if (displayClass == DisplayClass::alternateAmount)
            return percentText (r, isSigned);

        // A pitch module other than 1 stores its base with 6000 at zero cents; every other level
        // value counts 75 steps to 100 cents, so r = 75 gives "+1.00 semi-tones".
        const auto c = (displayClass == DisplayClass::baseValue && m != 1) ? r - 6000 : truncated ((juce::int64) r * 100, 75);
        return centsText (c);
    }

    if (isFilterModule (m))
    {
        if (displayClass == DisplayClass::baseValue)
            return cutoffText (r, m);

        if (displayClass == DisplayClass::amount)
            return octaveText (r);

        // A filter's other levels always get a "+" when positive, whether or not the class is
        // signed.
        return (r > 0 ? "+" : "") + juce::String (percentOf (r)) + " %";
    }

    return percentText (r, isSigned);
}
} // namespace

juce::String ValueDisplayFormatter::formatTimeText (int t)
{
    // Each branch truncates to its shown digits before dividing: 1234567 units gives "12.3
    // seconds" and 1234 gives "12.3 ms".
    if (t >= 1000000) return decimals ((float) (t / 10000) / 10.0f, 1) + " seconds";
    if (t >= 100000)  return decimals ((float) (t / 1000) / 100.0f, 2) + " seconds";
    if (t >= 10000)   return juce::String (t / 100) + " ms";
    if (t >= 1000)    return decimals ((float) (t / 10) / 10.0f, 1) + " ms";
    return decimals ((float) t / 100.0f, 2) + " ms";
}

juce::String ValueDisplayFormatter::formatValue (int r, int m, int p, const juce::String& itemText)
{
    const auto classified = classify (m, p);

    switch (classified.displayClass)
    {
        case DisplayClass::integer:         return juce::String (r);
        case DisplayClass::itemText:        return itemText;
        case DisplayClass::percent:         return percentText (r, false);
        case DisplayClass::delay:           return delayText (r);
        case DisplayClass::envelopeTime:    return envelopeTimeText (r);
        case DisplayClass::lfoFrequency:    return lfoFrequencyText (r, itemText);
        case DisplayClass::baseValue:
        case DisplayClass::amount:
        case DisplayClass::alternateAmount: return levelClassText (classified.displayClass, classified.isSigned, r, m);
    }

    return "?";
}

ValueDisplayFormatter::Texts ValueDisplayFormatter::format (int value, int moduleNumber, int parameterNumber,
                                                            const juce::String& itemText, const juce::String& name)
{
    // The raw text is the unconverted value, so it can be shown beside the converted one.
    return { formatValue (value, moduleNumber, parameterNumber, itemText), juce::String (value), name };
}
} // namespace kelpo
