#pragma once

namespace kelpo::FactoryBankGenerator
{
/** The sound table is written in musical units (milliseconds, hertz, cents, percent);
    these turn them into the synthesizer's 0..4095 control values through the inverses of
    the value display's formulas, so a patch shows on the panel the times and rates its
    recipe asks for. Everything a bank's bytes depend on is integer arithmetic or the
    product's own envelope-time conversion at knob positions that are clear of rounding.
*/
namespace ControlValues
{
    constexpr int maximum = 4095;

    /** The time the value display shows for an envelope-time knob position, in units of
        10 microseconds: 31207600 over the stored time (knob 0: 1 ms, 4095: 34.6 s). */
    int displayedEnvelopeTime (int knob) noexcept;

    /** Whether the product's single-precision time for the knob position lies so far from
        a whole number that an exponential one or two bits off, as another maths library
        may give, truncates to the same stored time. */
    bool isClearOfRounding (int knob) noexcept;

    /** The knob position nearest to the one given (limited to 0..4095) that is clear of
        rounding; the lower one when two are equally near. */
    int nearestClearKnob (int knob) noexcept;

    /** The knob position, clear of rounding, whose displayed time is nearest to the time. */
    int forEnvelopeTime (int milliseconds) noexcept;

    /** What the envelope field stores for a knob position from nearestClearKnob. */
    int storedEnvelopeTime (int knob) noexcept;

    /** The LFO frequency the value display shows for a control value, in millihertz. */
    int displayedLfoRate (int controlValue) noexcept;

    /** The LFO frequency control value whose displayed rate is nearest to the rate. */
    int forLfoRate (int millihertz) noexcept;

    /** The smallest pitch modulation amount that shows at least these cents. */
    int forCents (int cents) noexcept;

    /** The smallest level, amount or sustain that shows at least this percentage. */
    int forPercent (int percent) noexcept;
} // namespace ControlValues
} // namespace kelpo::FactoryBankGenerator
