/*
 * Holds the fixed tables behind the host parameters and maps a host index to its NRPN address.
 * Index i below numModules × parametersPerModule picks module i / 10 and kind i % 10; later
 * indices pick a global, which sits at module 0. Names are a module name plus a kind's suffix, and
 * IDs are names without spaces, so the tables' order and text fix what the host stores.
 */
#include "core/HostParameterTable.h"

#include "core/PatchLayout.h"

namespace kelpo::HostParameterTable
{
// Module numbers skip 30 and 34; each entry's minimum and maximum bound only that module's main
// value.
const Module modules[numModules] {
    { "MASTER Pitch", 1, -4095, 4095 },
    { "OSC1 Level", 2, 0, 4095 },
    { "OSC1 Pitch", 3, 0, 12000 },
    { "OSC1 Triangle Level", 4, 0, 4095 },
    { "OSC1 Sawtooth Level", 5, 0, 4095 },
    { "OSC1 PWM", 6, 0, 4095 },
    { "OSC1 PWM Level", 7, 0, 4095 },
    { "OSC2 Phase Modulation Depth", 8, 0, 4095 },
    { "OSC2 Level", 9, 0, 4095 },
    { "OSC2 Pitch", 10, 0, 12000 },
    { "OSC2 Triangle Level", 11, 0, 4095 },
    { "OSC2 Sawtooth Level", 12, 0, 4095 },
    { "OSC2 Square Level", 13, 0, 4095 },
    { "OSC2 Sub Level", 14, 0, 4095 },
    { "OSC3 Phase Modulation Depth", 15, 0, 4095 },
    { "OSC3 Level", 16, 0, 4095 },
    { "OSC3 Pitch", 17, 0, 12000 },
    { "OSC3 Triangle Level", 18, 0, 4095 },
    { "OSC3 Sawtooth Level", 19, 0, 4095 },
    { "OSC3 PWM", 20, 0, 4095 },
    { "OSC3 PWM Level", 21, 0, 4095 },
    { "Noise Level", 22, 0, 4095 },
    { "MIX Level", 23, 0, 4095 },
    { "LPF1 Frequency", 24, 0, 4095 },
    { "LPF1 Resonance Amount", 25, 0, 4095 },
    { "LPF1 Output Level", 26, 0, 4095 },
    { "HPF Frequency", 27, 0, 4095 },
    { "HPF Output Level", 28, 0, 4095 },
    { "FEEDBACK/EXTERN Input Level", 29, 0, 4095 },
    { "LPF2 Frequency", 31, 0, 4095 },
    { "LPF2 Resonance Amount", 32, 0, 4095 },
    { "LPF2 Output Level", 33, 0, 4095 },
    { "OUTPUT Level", 35, 0, 4095 },
};

// Entry 0 is the main value: its empty suffix leaves the module name alone and its zero range goes
// unused. The other suffixes start with a space that the ID drops.
const ModuleParameter moduleParameters[parametersPerModule] {
    { "", 1, 0, 0 },
    { " LFOx mod depth", 20, -4095, 4095 },
    { " LFO mod depth", 26, -4095, 4095 },
    { " LFO frequency", 25, 0, 4095 },
    { " EG mod depth", 5, -4095, 4095 },
    { " EG delay", 10, 0, 4095 },
    { " EG attack", 11, 0, 4095 },
    { " EG decay", 12, 0, 4095 },
    { " EG sustain", 13, 0, 4095 },
    { " EG release", 14, 0, 4095 },
};

// These entries carry no module number; addressOf gives each of them module 0.
const Global globals[numGlobals] {
    { "LFO1 Frequency", 4 }, { "LFO2 Frequency", 5 }, { "LFO3 Frequency", 6 }, { "LFO4 Frequency", 7 },
    { "EG1 Delay", 12 }, { "EG1 Attack", 20 }, { "EG1 Decay", 28 }, { "EG1 Sustain", 36 }, { "EG1 Release", 44 },
    { "EG2 Delay", 13 }, { "EG2 Attack", 21 }, { "EG2 Decay", 29 }, { "EG2 Sustain", 37 }, { "EG2 Release", 45 },
    { "EG3 Delay", 14 }, { "EG3 Attack", 22 }, { "EG3 Decay", 30 }, { "EG3 Sustain", 38 }, { "EG3 Release", 46 },
    { "EG4 Delay", 15 }, { "EG4 Attack", 23 }, { "EG4 Decay", 31 }, { "EG4 Sustain", 39 }, { "EG4 Release", 47 },
};

juce::String idFromName (const juce::String& displayName)
{
    // For example " LFO1 Frequency " becomes "LFO1Frequency".
    return displayName.trim().removeCharacters (" ");
}

juce::String moduleParameterName (const Module& module, int k)
{
    // Kind 0 is the main value, named by the module alone.
    if (k == 0)
        return module.name;

    return juce::String (module.name) + "-" + moduleParameters[k].suffix;
}

Address addressOf (int index) noexcept
{
    // Out-of-range indices clamp: -5 reads as 0, giving {1, 1}, and 400 reads as 353, giving {0,
    // 47}.
    index = juce::jlimit (0, numParameters - 1, index);

    // For example, index 23 picks modules[2] and kind 3, giving address {3, 25}.
    if (index < numModules * parametersPerModule)
        return { modules[index / parametersPerModule].module,
                 moduleParameters[index % parametersPerModule].parameterNumber };

    return { 0, globals[index - numModules * parametersPerModule].parameterNumber };
}

bool isOscillatorPitch (int module, int parameterNumber) noexcept
{
    return PatchLayout::travelsUnshifted (module, parameterNumber);
}

int toWireValue (int module, int parameterNumber, int value) noexcept
{
    // Every other value is shifted by PatchLayout::wireOffset before it is split into two 7-bit
    // bytes.
    return isOscillatorPitch (module, parameterNumber) ? value : value + PatchLayout::wireOffset;
}
} // namespace kelpo::HostParameterTable
