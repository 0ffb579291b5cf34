/*
 * Resolves a panel parameter record into the module, parameter number, value and four-byte NRPN
 * message to send. A fixed-address record keeps its own module. Any other record takes the active
 * module, and the switch then sends controls 45-46 and 51-55 to a global LFO or envelope
 * parameter, or to the module's own envelope parameter, as the current choices say. Controls 47
 * and 56 write their new LFO or envelope choice into `choices`, so records resolved after them
 * address the new one, and the envelope toggles update the stored flags byte. The value is shifted
 * into the wire range unless the record is unsigned, then split into two 7-bit halves.
 */
#include "panel/ParameterAddressResolver.h"

namespace kelpo
{
namespace
{
constexpr int largestToggleValue = 4;   // a toggle record carries a whole flags byte
// The two mode bits of one envelope's flags byte: control 53 sets or clears repeatBit and control
// 54 restartBit.
constexpr juce::uint8 restartBit = 1, repeatBit = 2;

// A module (0 for the global section) and a parameter number within it.
struct Address
{
    int module, parameter;
};

/** Controls 51-55: a global envelope's parameter, or the module envelope's. */
Address envelopeAddress (const PanelEditChoices& choices, int activeModule, int firstGlobalParameter, int moduleParameter) noexcept
{
    // With the global envelope chosen and egChoice 2, control 51's main slider (12, 10) goes to
    // parameter 14 of the global section; otherwise it goes to parameter 10 of the active module.
    if (choices.editsGlobalEnvelope())
        return { ParameterAddressResolver::globalSection, firstGlobalParameter + choices.egChoice };

    return { activeModule, moduleParameter };
}
} // namespace

juce::uint8 ParameterAddressResolver::toggledModeFlags (int controlNumber, bool on, juce::uint8 flags) noexcept
{
    // Turning on ORs the control's bit in. Turning off keeps only the other mode bit, so any bit
    // outside these two is cleared as well. For example, flags 3 with control 53 turned off gives
    // 1, the restart bit kept.
    const auto bit = controlNumber == 53 ? repeatBit : restartBit;
    const auto other = controlNumber == 53 ? restartBit : repeatBit;
    return on ? (juce::uint8) (flags | bit) : (juce::uint8) (flags & other);
}

ParameterAddressResolver::Resolved ParameterAddressResolver::resolve (const Record& record, int activeModule,
                                                                     PanelEditChoices& choices) noexcept
{
    // Starts from send set, the record's own numbers and its value; only the LFO case below clears
    // send, by returning a default Resolved whose message is all zeros.
    Resolved resolved;
    resolved.send = true;
    resolved.moduleNumber = record.fixedAddress ? record.moduleNumber : activeModule;
    resolved.parameterNumber = record.parameterNumber;
    resolved.value = record.value;

    if (! record.fixedAddress)
    {
        // x is read before control 47 can store a new LFO choice, and control 47's own record does
        // not use it.
        const auto x = choices.lfoChoice;
        const auto role = record.role;
        // Controls the switch does not handle, and roles a case does not match, keep this default:
        // the active module with the record's own parameter number.
        Address address { activeModule, record.parameterNumber };

        switch (record.controlNumber)
        {
            case 45:
            case 46:
                // A foreign patch may choose an LFO the panel cannot reach: those controls address nothing.
                if (! choices.editsGlobalLfo())
                    return {};

                // Control 45 sends its first combo to 80 + x and its other roles to 76 + x.
                // Control 46 sends its main slider and first combo to 4 + x and its second combo
                // to 72 + x; any other role of 46 keeps the default address. With x = 1, control
                // 46's slider goes to global parameter 5.
                if (record.controlNumber == 45)
                    address = { globalSection, (role == firstCombo ? 80 : 76) + x };
                else if (role == mainSlider || role == firstCombo)
                    address = { globalSection, 4 + x };
                else if (role == secondCombo)
                    address = { globalSection, 72 + x };
                break;

            case 47:
                // Stored before the message is built, so later records of controls 45 and 46
                // address the newly chosen LFO; this combo's own record still goes to the active
                // module.
                if (role == firstCombo)
                    choices.lfoChoice = (juce::uint8) record.value;
                break;

            case 51:
                if (role == mainSlider)      address = envelopeAddress (choices, activeModule, 12, 10);
                else if (role == firstCombo) address = envelopeAddress (choices, activeModule, 88, 71);
                break;

            case 52:
                if (role == mainSlider)      address = envelopeAddress (choices, activeModule, 20, 11);
                else if (role == firstCombo) address = envelopeAddress (choices, activeModule, 104, 75);
                break;

            case 53:
            case 54:
                if (role == mainSlider)
                {
                    address = record.controlNumber == 53 ? envelopeAddress (choices, activeModule, 28, 12)
                                                         : envelopeAddress (choices, activeModule, 36, 13);
                }
                else if (role == toggle)
                {
                    // The synthesizer takes both mode bits in one byte: send the other bit as it stands.
                    address = envelopeAddress (choices, activeModule, 96, 72);
                    // The flags byte of the envelope the choices point at is changed in place, so
                    // the next toggle starts from the byte just sent.
                    auto& flags = choices.egModeFlags[(size_t) choices.envelopeIndex()];
                    flags = toggledModeFlags (record.controlNumber, record.value != 0, flags);
                    resolved.value = juce::jlimit (0, largestToggleValue, (int) flags);
                }
                break;

            case 55:
                if (role == mainSlider)
                    address = envelopeAddress (choices, activeModule, 44, 14);
                break;

            case 56:
                if (role == firstCombo)
                    choices.egChoice = (juce::uint8) record.value;
                break;

            default:
                break;
        }

        resolved.moduleNumber = address.module;
        resolved.parameterNumber = address.parameter;
    }

    // A signed value is shifted up by wireOffset. Value 100 gives wire 8292, sent as MSB 64 and
    // LSB 100; value -200 gives 7992, sent as 62 and 56. The module and parameter numbers are cast
    // to a byte as they are.
    const auto wire = resolved.value + (record.unsignedWire ? 0 : wireOffset);
    resolved.message = { (juce::uint8) resolved.moduleNumber, (juce::uint8) resolved.parameterNumber,
                         (juce::uint8) (wire / 128), (juce::uint8) (wire % 128) };
    return resolved;
}
} // namespace kelpo
