#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kelpo
{
/** The 354 host parameters in registration order: ten for each of the 33 synth modules,
    then 24 global ones. The host keys saved automation by the IDs, so names, IDs and
    order must never change.
*/
namespace HostParameterTable
{
    constexpr int numModules = 33;
    constexpr int parametersPerModule = 10;
    constexpr int numGlobals = 24;
    constexpr int numParameters = numModules * parametersPerModule + numGlobals;
    constexpr int defaultValue = 2048;

    struct Module
    {
        const char* name;
        int module;
        int minimum, maximum;   // range of the module's main value
    };

    struct ModuleParameter
    {
        const char* suffix;     // follows the module name and "-"; empty for the main value
        int parameterNumber;
        int minimum, maximum;   // for the main value the module's own range is used
    };

    struct Global
    {
        const char* name;
        int parameterNumber;
    };

    extern const Module modules[numModules];
    extern const ModuleParameter moduleParameters[parametersPerModule];
    extern const Global globals[numGlobals];

    /** The display name with surrounding white space and every space removed. */
    juce::String idFromName (const juce::String& displayName);

    juce::String moduleParameterName (const Module& module, int k);

    /** The three oscillator pitches travel unshifted; every other value + 8192. */
    bool isOscillatorPitch (int module, int parameterNumber) noexcept;
    int toWireValue (int module, int parameterNumber, int value) noexcept;

    struct Address
    {
        int module, parameterNumber;
    };

    /** The NRPN address of the parameter at a host index (0..353). */
    Address addressOf (int index) noexcept;

    /** NRPN address key: module × 128 + parameter number. */
    constexpr int nrpnKey (int module, int parameterNumber) noexcept { return module * 128 + parameterNumber; }
} // namespace HostParameterTable
} // namespace kelpo
