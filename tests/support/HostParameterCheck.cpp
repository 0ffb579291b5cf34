/*
 * Predicts each host parameter's value from a raw patch, through the patch map and the parameter's
 * own NRPN scaling, and lists every parameter whose current value differs.
 */
#include "support/HostParameterCheck.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "link/PatchParameterMap.h"

#include <climits>

namespace kelpo::test
{
int hostParameterValueFor (const KelpoPluginParameter& parameter, const juce::uint8* patch)
{
    const auto wire = PatchParameterMap::wireValueOf (patch, parameter.getModule(), parameter.getParameterNumber());

    // A negative wire value means the module and number locate no field, and INT_MIN marks that
    // case for the caller.
    if (wire < 0)
        return INT_MIN;

    // Clamping keeps an out-of-range wire value at one end of the host range, and the result is
    // rounded to an int.
    const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.normalisedFromNRPN (wire));
    return juce::roundToInt (parameter.convertFrom0to1 (normalised));
}

juce::StringArray hostParametersDisagreeingWith (KelpoEditPluginAudioProcessor& processor, const juce::uint8* patch,
                                                 int& numChecked)
{
    juce::StringArray disagreeing;
    numChecked = 0;

    for (auto* p : processor.getParameters())
    {
        // Parameters of other types are skipped and not counted in numChecked.
        auto* parameter = dynamic_cast<KelpoPluginParameter*> (p);

        if (parameter == nullptr)
            continue;

        ++numChecked;
        const auto expected = hostParameterValueFor (*parameter, patch);

        if (expected == INT_MIN)
            disagreeing.add (parameter->getName (100) + ": its address names no field");
        else if (parameter->get() != expected)
            disagreeing.add (parameter->getName (100) + ": shows " + juce::String (parameter->get())
                             + ", the patch gives " + juce::String (expected));
    }

    return disagreeing;
}
} // namespace kelpo::test
