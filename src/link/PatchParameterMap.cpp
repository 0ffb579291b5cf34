/*
 * Converts between NRPN entries and the fields of a patch record, using PatchLayout's field
 * tables. A module number selects the global table (module 0) or the shared module table together
 * with that module's block offset. Base-value fields are stored relative to a per-block base
 * offset, which every read and write adds or subtracts.
 */
#include "link/PatchParameterMap.h"

#include "core/PatchLayout.h"

namespace kelpo::PatchParameterMap
{
namespace
{
constexpr int largestWireValue = 16383;

// Module 0 looks up the global table; every other module shares one module field table.
const PatchLayout::Field* fieldOf (int module, int parameterNumber) noexcept
{
    return module == 0 ? PatchLayout::findGlobalField (parameterNumber) : PatchLayout::findModuleField (parameterNumber);
}

int fieldBase (int module) noexcept
{
    // Global fields are addressed from the record's start, and module fields from their module's
    // block.
    return module == 0 ? 0 : PatchLayout::moduleBlockOffset (module);
}

int baseOffsetOf (const juce::uint8* patch, int blockOffset) noexcept
{
    // The block's base offset, an int16 field, which base-value fields are stored relative to.
    return PatchLayout::readField (patch + blockOffset + PatchLayout::baseOffsetField, PatchLayout::FieldType::int16);
}
} // namespace

bool writeNrpn (juce::uint8* patch, const juce::uint8* nrpn) noexcept
{
    const int module = nrpn[0];
    const int parameterNumber = nrpn[1];
    const auto* field = fieldOf (module, parameterNumber);

    if (field == nullptr)
        return false;

    // Example: MSB 0x40 and LSB 0x05 give 64 × 128 + 5 = 8197. The masks drop any bit above the 7
    // the wire carries.
    const int wireValue = (nrpn[2] & 0x7F) * 128 + (nrpn[3] & 0x7F);
    const int value = wireValue - PatchLayout::wireOffset;
    const auto blockOffset = fieldBase (module);
    auto* location = patch + blockOffset + field->offset;

    switch (field->conversion)
    {
        case PatchLayout::Conversion::clamp:
            PatchLayout::writeField (location, field->type, juce::jlimit (field->minimum, field->maximum, value));
            break;

        case PatchLayout::Conversion::envelopeTime:
            PatchLayout::writeField (location, field->type, PatchLayout::envelopeTimeFromValue (value));
            break;

        case PatchLayout::Conversion::baseValue:
            PatchLayout::writeField (location, field->type,
                                     PatchLayout::baseValueFromNrpn (module, wireValue) - baseOffsetOf (patch, blockOffset));
            break;
    }

    return true;
}

void resetModule (juce::uint8* patch, int module) noexcept
{
    const auto blockOffset = PatchLayout::moduleBlockOffset (module);

    // A negative block offset names no block, and nothing is written.
    if (blockOffset < 0)
        return;

    auto* block = patch + blockOffset;
    // Read before the loop, since the reset values depend on it and the loop writes the block's
    // fields.
    const auto baseOffset = baseOffsetOf (patch, blockOffset);
    int numFields = 0;
    const auto* fields = PatchLayout::getModuleFields (numFields);

    for (int i = 0; i < numFields; ++i)
        PatchLayout::writeField (block + fields[i].offset, fields[i].type, PatchLayout::resetValueOf (fields[i], module, baseOffset));
}

int wireValueOf (const juce::uint8* patch, int module, int parameterNumber) noexcept
{
    const auto* field = fieldOf (module, parameterNumber);

    if (field == nullptr)
        return -1;

    const auto blockOffset = fieldBase (module);
    const auto stored = PatchLayout::readField (patch + blockOffset + field->offset, field->type);
    int value = stored;

    switch (field->conversion)
    {
        case PatchLayout::Conversion::clamp:
            break;

        case PatchLayout::Conversion::envelopeTime:
            value = PatchLayout::envelopeValueFromTime (stored);
            break;

        case PatchLayout::Conversion::baseValue:
        {
            const auto base = stored + baseOffsetOf (patch, blockOffset);

            // These fields go on the wire as a third of the base value, without wireOffset.
            // Example: base 7 gives roundToInt (2.33) = 2.
            if (PatchLayout::travelsUnshifted (module, parameterNumber))
                return juce::jlimit (0, PatchLayout::maximumPitchBaseValue / 3, juce::roundToInt (base / 3.0));

            value = base;
            break;
        }
    }

    // Adding wireOffset back inverts writeNrpn's subtraction; the result is limited to 0 .. 16383,
    // the 14-bit range.
    return juce::jlimit (0, largestWireValue, value + PatchLayout::wireOffset);
}
} // namespace kelpo::PatchParameterMap
