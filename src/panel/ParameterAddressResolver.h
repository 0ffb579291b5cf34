#pragma once

#include "panel/PanelEditChoices.h"
#include "panel/PanelParameterRole.h"

#include <array>

namespace kelpo
{
/** Where the Edit tab sends one of its parameter records: the record's module and
    parameter number resolved against the active module, the chosen global LFO and the
    chosen envelope, the value to send (the whole flags byte for the envelope toggles) and
    the four NRPN bytes. Pure: it takes the record's plain values, and the edit choices,
    which it updates as controls 47, 53, 54 and 56 require.
*/
class ParameterAddressResolver
{
public:
    struct Record
    {
        int controlNumber = 0;
        int role = mainSlider;
        bool fixedAddress = false;
        bool unsignedWire = false;
        int moduleNumber = 0;       // used as is when fixedAddress is set
        int parameterNumber = 0;    // the record's own number
        int value = 0;
    };

    struct Resolved
    {
        bool send = false;          // false: the record addresses nothing now, send nothing
        int moduleNumber = 0;
        int parameterNumber = 0;
        int value = 0;              // differs from the record's for the envelope toggles
        std::array<juce::uint8, 4> message {};   // module, parameter, value MSB, value LSB
    };

    static constexpr int globalSection = 0;
    static constexpr int wireOffset = 8192;

    /** Resolves one record before it is sent. `choices` takes the new LFO or envelope choice
        of controls 47 and 56 and the new flags byte of the envelope toggles. */
    static Resolved resolve (const Record& record, int activeModule, PanelEditChoices& choices) noexcept;

    /** The flags byte a repeat (control 53) or restart (control 54) toggle turns `flags` into. */
    static juce::uint8 toggledModeFlags (int controlNumber, bool on, juce::uint8 flags) noexcept;
};
} // namespace kelpo
