#include "ControlValues.h"

#include "core/PatchLayout.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace kelpo::FactoryBankGenerator::ControlValues
{
namespace
{
constexpr int numKnobPositions = maximum + 1;

// 0 marks a knob position whose stored time is too near a rounding step to be used.
const std::array<int, numKnobPositions>& clearDisplayedTimes()
{
    static const auto times = []
    {
        std::array<int, numKnobPositions> all {};

        for (int knob = 0; knob < numKnobPositions; ++knob)
            if (isClearOfRounding (knob))
                all[(size_t) knob] = displayedEnvelopeTime (knob);

        return all;
    }();

    return times;
}

int limitKnob (int knob) noexcept
{
    return knob < 0 ? 0 : (knob > maximum ? maximum : knob);
}
} // namespace

int displayedEnvelopeTime (int knob) noexcept
{
    return (int) (31207600u / (unsigned int) PatchLayout::envelopeTimeFromValue (knob));
}

bool isClearOfRounding (int knob) noexcept
{
    if (knob <= 0)
        return true;   // no exponential: the longest time itself

    // The same single-precision quotient as the product's conversion (a division, exact
    // to the last bit everywhere); the exponential in double precision stands in for
    // the true value that every library's expf rounds.
    const float quotient = -(float) limitKnob (knob) / 394.76f;
    const double exact = (double) PatchLayout::longestEnvelopeTime * std::exp ((double) quotient);

    // Four single-precision steps of the result: an expf off by a bit or two, and the
    // rounding of the product, stay inside.
    const double margin = exact * std::ldexp (1.0, -21);
    return std::floor (exact - margin) == std::floor (exact + margin);
}

int nearestClearKnob (int knob) noexcept
{
    knob = limitKnob (knob);

    for (int distance = 0; distance < numKnobPositions; ++distance)
    {
        if (knob - distance >= 0 && clearDisplayedTimes()[(size_t) (knob - distance)] != 0)
            return knob - distance;

        if (knob + distance <= maximum && clearDisplayedTimes()[(size_t) (knob + distance)] != 0)
            return knob + distance;
    }

    return 0;
}

int forEnvelopeTime (int milliseconds) noexcept
{
    const auto wanted = (long long) milliseconds * 100;
    int best = 0;
    long long bestDistance = -1;

    for (int knob = 0; knob < numKnobPositions; ++knob)
    {
        const auto shown = clearDisplayedTimes()[(size_t) knob];

        if (shown == 0)
            continue;

        const auto distance = std::llabs ((long long) shown - wanted);

        if (bestDistance < 0 || distance < bestDistance)
        {
            best = knob;
            bestDistance = distance;
        }
    }

    return best;
}

int storedEnvelopeTime (int knob) noexcept
{
    jassert (knob == nearestClearKnob (knob));
    return PatchLayout::envelopeTimeFromValue (knob);
}

int displayedLfoRate (int controlValue) noexcept
{
    // The display's own 32-bit integer steps.
    const int g = juce::jmin (controlValue, 8379);
    const int e = controlValue <= 8379 ? controlValue * controlValue / 274 : 256232;
    const auto h = (juce::uint32) (g + g * e / 900);

    if (h <= 4095)
        return (int) ((h * 840000u) >> 19);

    if (h <= 65535)
        return (int) (((h >> 2) * 210000u) >> 15);

    return (int) (((h >> 8) * 210000u) >> 9);
}

int forLfoRate (int millihertz) noexcept
{
    int best = 0;

    for (int value = 1; value <= maximum; ++value)
        if (std::abs (displayedLfoRate (value) - millihertz) < std::abs (displayedLfoRate (best) - millihertz))
            best = value;

    return best;
}

int forCents (int cents) noexcept
{
    // The display shows int(amount × 100 / 75) cents.
    return (cents * 75 + 99) / 100;
}

int forPercent (int percent) noexcept
{
    // The display shows int(value × 100 / 4095) percent.
    return (percent * maximum + 99) / 100;
}
} // namespace kelpo::FactoryBankGenerator::ControlValues
