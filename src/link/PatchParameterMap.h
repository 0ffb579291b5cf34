#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The patch parameter map applied to a 4096-byte patch record, both ways: an NRPN entry
    written into the field its address names (with the field's clamp and conversion), and
    the NRPN value that a field holds, as the synthesizer would send it. Also the module
    reset. The layout itself is PatchLayout's; the record's header is the caller's to renew.
*/
namespace PatchParameterMap
{
    /** Writes one NRPN entry (module, parameter, value MSB, value LSB); false, and nothing
        written, when the address names no field. */
    bool writeNrpn (juce::uint8* patch, const juce::uint8* nrpn) noexcept;

    /** Every field of the module's block takes its reset value; the block's base offset
        and the bytes no field covers stay. Module 0 (the global section) resets nothing. */
    void resetModule (juce::uint8* patch, int module) noexcept;

    /** The 14-bit wire value (MSB × 128 + LSB) whose NRPN would write the field's present
        content, limited to what the wire carries; -1 when the address names no field. */
    int wireValueOf (const juce::uint8* patch, int module, int parameterNumber) noexcept;
} // namespace PatchParameterMap
} // namespace kelpo
