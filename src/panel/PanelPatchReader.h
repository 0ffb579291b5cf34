#pragma once

#include "panel/PanelEditChoices.h"
#include "panel/PanelParameterRole.h"

#include <array>
#include <cstddef>

namespace kelpo
{
/** Reads what the Edit tab's controls show out of a 4096-byte patch record: per control
    the values of its records (to be applied through their setValue), the edit choices held
    in the active module's block, and the single value that restores one record. Pure: the
    caller gives the record's plain values and applies the result.

    A record shorter than a patch gives no values at all.
*/
class PanelPatchReader
{
public:
    static constexpr int numRoles = numPanelParameterRoles;
    static constexpr int patchSize = 4096;

    /** Values for the records of one control, by role; a role not set is left as it is.
        Apply them main slider first, then the second slider, first combo, second combo and
        toggle: control 46's sync combo must follow its frequency slider. */
    struct ControlValues
    {
        std::array<bool, numRoles> isSet {};
        std::array<int, numRoles> values {};
        int roleToSend = -1;                // restore only: the record the caller sends afterwards

        bool has (int role) const noexcept   { return role >= 0 && role < numRoles && isSet[(size_t) role]; }
        int get (int role) const noexcept    { return has (role) ? values[(size_t) role] : 0; }
        bool isEmpty() const noexcept;
        void set (int role, int value) noexcept;
    };

    /** `choices` are the LFO and envelope the shared controls read: on a refresh those of
        choicesOf(), on a restore the ones the panel shows. */
    PanelPatchReader (const juce::uint8* patch, size_t numBytes, int activeModule, const PanelEditChoices& choices) noexcept;

    /** The LFO and EG choice of the active module's block and every envelope's mode flags;
        `fallback` when the record is too short. */
    static PanelEditChoices choicesOf (const juce::uint8* patch, size_t numBytes, int activeModule,
                                       const PanelEditChoices& fallback) noexcept;

    /** `choices` with every envelope's mode flags read from the patch, the LFO and EG choice
        kept: on a restore, from the edit buffer, whose flags the toggles show and send. */
    static PanelEditChoices withModeFlagsOf (const juce::uint8* patch, size_t numBytes, int activeModule,
                                             const PanelEditChoices& choices) noexcept;

    /** A panel refresh: the values of one control's records. For controls 1-33 the main
        record's module and parameter number are given (only a parameter-1 record is read). */
    ControlValues refreshValues (int controlNumber, int mainModule, int mainParameter) const noexcept;

    /** A restore of one record: the value to show, in the role to set and send; empty when
        the record keeps its value. `second` picks the alternate amount of controls 39-44. */
    ControlValues restoreValues (int controlNumber, bool fixedAddress, int moduleNumber, int parameterNumber,
                                 bool second) const noexcept;

    /** The block index 0..32 a module number reads: 30 and 34 share 29's and 35's, and every
        number outside 1..34 reads module 35's block. */
    static int blockIndexOf (int module) noexcept;

    /** A module's base value as its knob shows it: base + base offset (÷ 3 for the oscillator
        pitches), limited to the knob's range. */
    static int shownBaseValue (int module, juce::int64 base, juce::int64 baseOffset) noexcept;

private:
    const juce::uint8* patch;
    const int activeModule;
    const PanelEditChoices choices;

    int moduleField (int module, int parameterNumber) const noexcept;
    int activeField (int parameterNumber) const noexcept;
    int globalField (int parameterNumber) const noexcept;
    int envelopeField (int firstGlobalParameter, int moduleParameter) const noexcept;
    int baseValueOf (int module) const noexcept;
};
} // namespace kelpo
