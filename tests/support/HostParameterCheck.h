#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
class KelpoEditPluginAudioProcessor;
class KelpoPluginParameter;
}

namespace kelpo::test
{
/** The value the patch map gives a host parameter for the 4096-byte `patch`: the value an
    NRPN from the synthesizer for the parameter's field would set; INT_MIN when its address
    names no field. */
int hostParameterValueFor (const KelpoPluginParameter& parameter, const juce::uint8* patch);

/** The host parameters of the plug-in whose value is not the one the patch map gives for
    `patch`, each as "name: shows V, the patch gives W". Empty when all agree; `numChecked`
    tells how many parameters were looked at. */
juce::StringArray hostParametersDisagreeingWith (KelpoEditPluginAudioProcessor& processor, const juce::uint8* patch,
                                                 int& numChecked);
} // namespace kelpo::test
