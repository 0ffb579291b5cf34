/*
 * Reads the values the panel's controls show out of a raw patch image. A reader is built over the
 * bytes, the active module and the edit choices. refreshValues then gives every value a control
 * shows, and restoreValues gives the one value a double click puts back, together with the role to
 * send. Module fields are found through PatchLayout's field tables inside the module's block,
 * global fields at their own offsets, and envelope fields in either a global EG or the active
 * module, depending on the choices. A buffer shorter than a patch leaves the reader empty, so
 * every query returns no values, zero, or the given choices unchanged.
 */
#include "panel/PanelPatchReader.h"

#include "core/PatchLayout.h"

namespace kelpo
{
namespace
{
constexpr int largestKnobValue = 4095;
constexpr int largestPitchKnobValue = 12000;
constexpr juce::uint8 modeBits = 3;      // restart and repeat; the synthesizer knows no others

// Module parameter numbers of the six modulation routes (controls 39-44 in turn):
// alternate destination, amount, alternate amount.
struct Route { int destination, amount, alternateAmount; };
// The row for a modulation control is routes[controlNumber - 39], so control 41 uses the fields
// 90, 30 and 31.
constexpr Route routes[PatchLayout::numModulationRoutes] {
    { 115, 55, 56 }, { 110, 50, 51 }, { 90, 30, 31 }, { 95, 35, 36 }, { 100, 40, 41 }, { 105, 45, 46 } };

bool isModulationControl (int controlNumber) noexcept { return controlNumber >= 39 && controlNumber <= 44; }
} // namespace

// True for a freshly made ControlValues, which is what every query returns for an empty reader.
bool PanelPatchReader::ControlValues::isEmpty() const noexcept
{
    for (auto s : isSet)
        if (s)
            return false;

    return true;
}

// A role outside 0..numRoles-1 is ignored rather than written past the arrays.
void PanelPatchReader::ControlValues::set (int role, int value) noexcept
{
    if (role >= 0 && role < numRoles)
    {
        isSet[(size_t) role] = true;
        values[(size_t) role] = value;
    }
}

// Every later read checks patch, so a buffer smaller than patchSize is never read at all.
PanelPatchReader::PanelPatchReader (const juce::uint8* p, size_t numBytes, int module, const PanelEditChoices& c) noexcept
    : patch (p != nullptr && numBytes >= (size_t) patchSize ? p : nullptr),
      activeModule (module),
      choices (c)
{
}

// A module PatchLayout cannot place falls back to the last module block instead of an index
// outside the blocks.
int PanelPatchReader::blockIndexOf (int module) noexcept
{
    const auto block = PatchLayout::moduleBlockIndex (module);
    return block < 0 ? PatchLayout::numModuleBlocks - 1 : block;
}

// Example: a pitch module with base 30000 and offset 300 shows 30300/3 = 10100. Module 1 is
// limited to -4095..4095 and every other module to 0..4095, so a sum of 5000 shows as 4095.
int PanelPatchReader::shownBaseValue (int module, juce::int64 base, juce::int64 baseOffset) noexcept
{
    // A foreign patch may hold any base and offset: add them where they cannot overflow.
    const auto sum = base + baseOffset;

    if (PatchLayout::isPitchModule (module))
        return (int) juce::jlimit ((juce::int64) 0, (juce::int64) largestPitchKnobValue, sum / 3);

    const auto lowest = module == 1 ? -largestKnobValue : 0;
    return (int) juce::jlimit ((juce::int64) lowest, (juce::int64) largestKnobValue, sum);
}

// The choices are copied from fallback. egChoice and lfoChoice are then replaced by the active
// module's fields 70 and 80, each truncated to a byte, and finally the mode flags are replaced as
// well.
PanelEditChoices PanelPatchReader::choicesOf (const juce::uint8* patch, size_t numBytes, int activeModule,
                                              const PanelEditChoices& fallback) noexcept
{
    const PanelPatchReader reader (patch, numBytes, activeModule, fallback);

    if (reader.patch == nullptr)
        return fallback;

    auto choices = fallback;
    choices.egChoice = (juce::uint8) reader.activeField (70);
    choices.lfoChoice = (juce::uint8) reader.activeField (80);
    return withModeFlagsOf (patch, numBytes, activeModule, choices);
}

// Only egModeFlags change. Each of the global EGs reads field 96 + x, the module envelope reads
// field 72, and each value is masked to two bits, so a stored 7 becomes 3.
PanelEditChoices PanelPatchReader::withModeFlagsOf (const juce::uint8* patch, size_t numBytes, int activeModule,
                                                    const PanelEditChoices& choices) noexcept
{
    const PanelPatchReader reader (patch, numBytes, activeModule, choices);

    if (reader.patch == nullptr)
        return choices;

    // The toggles send both mode bits at once, so the flags must be the patch's own.
    auto result = choices;

    for (int x = 0; x < PatchLayout::numGlobalEgs; ++x)
        result.egModeFlags[(size_t) x] = (juce::uint8) (reader.globalField (96 + x) & modeBits);

    result.egModeFlags[PanelEditChoices::moduleEnvelopeIndex] = (juce::uint8) (reader.activeField (72) & modeBits);
    return result;
}

// An unknown parameter number reads as 0. Otherwise the offset is the start of the module blocks,
// plus one block size per block index, plus the field's own offset.
int PanelPatchReader::moduleField (int module, int parameterNumber) const noexcept
{
    const auto* field = PatchLayout::findModuleField (parameterNumber);

    if (patch == nullptr || field == nullptr)
        return 0;

    const auto offset = PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * blockIndexOf (module) + field->offset;
    return PatchLayout::readField (patch + offset, field->type);
}

int PanelPatchReader::activeField (int parameterNumber) const noexcept
{
    return moduleField (activeModule, parameterNumber);
}

int PanelPatchReader::globalField (int parameterNumber) const noexcept
{
    const auto* field = PatchLayout::findGlobalField (parameterNumber);

    if (patch == nullptr || field == nullptr)
        return 0;

    return PatchLayout::readField (patch + field->offset, field->type);
}

// Example: (20, 11) with egChoice 2 reads global parameter 22. With egChoice above 3 it reads the
// active module's parameter 11.
int PanelPatchReader::envelopeField (int firstGlobalParameter, int moduleParameter) const noexcept
{
    return choices.editsGlobalEnvelope() ? globalField (firstGlobalParameter + choices.egChoice)
                                         : activeField (moduleParameter);
}

// Reads an int32 base at the start of the block and an int16 offset at baseOffsetField. There is
// no null check here, so callers must already have checked patch.
int PanelPatchReader::baseValueOf (int module) const noexcept
{
    const auto offset = PatchLayout::moduleBlocksOffset + PatchLayout::moduleBlockSize * blockIndexOf (module);
    const auto base = PatchLayout::readField (patch + offset, PatchLayout::FieldType::int32);
    const auto baseOffset = PatchLayout::readField (patch + offset + PatchLayout::baseOffsetField, PatchLayout::FieldType::int16);
    return shownBaseValue (module, base, baseOffset);
}

PanelPatchReader::ControlValues PanelPatchReader::refreshValues (int controlNumber, int mainModule, int mainParameter) const noexcept
{
    ControlValues v;

    if (patch == nullptr)
        return v;

    // x is used as an offset only inside editsGlobalLfo branches, so it stays in 0..3 there.
    const auto x = choices.lfoChoice;

    // Oscillator-section controls report values only when their main parameter is 1, and in that
    // case the base value is paired with combos from fields 64 and 65.
    if (controlNumber >= 1 && controlNumber <= 33)
    {
        if (mainParameter == 1)
        {
            v.set (mainSlider, baseValueOf (mainModule));
            v.set (firstCombo, moduleField (mainModule, 64));
            v.set (secondCombo, moduleField (mainModule, 65));
        }

        return v;
    }

    if (isModulationControl (controlNumber))
    {
        const auto& route = routes[controlNumber - 39];
        v.set (mainSlider, activeField (route.amount));
        v.set (secondSlider, activeField (route.alternateAmount));
        v.set (firstCombo, activeField (route.destination));
        return v;
    }

    switch (controlNumber)
    {
        case 45:
            if (choices.editsGlobalLfo())
            {
                v.set (firstCombo, globalField (80 + x));
                v.set (toggle, globalField (76 + x));
            }
            break;

        case 46:
            if (choices.editsGlobalLfo())
            {
                const auto frequency = globalField (4 + x);
                v.set (mainSlider, frequency);
                // The frequency goes to both the knob and the sync combo. PanelParameter::setValue
                // turns a negative value into combo item 1 - c, so -2 selects item 3.
                v.set (firstCombo, frequency);
                v.set (secondCombo, globalField (72 + x));
            }
            break;

        case 47: v.set (mainSlider, activeField (20)); v.set (firstCombo, activeField (80)); break;
        case 48: v.set (firstCombo, activeField (85)); v.set (toggle, activeField (87)); break;
        case 49: v.set (mainSlider, activeField (25)); v.set (firstCombo, activeField (86)); break;
        case 50: v.set (mainSlider, activeField (26)); v.set (firstCombo, activeField (88)); break;

        case 51:
            v.set (mainSlider, envelopeField (12, 10));
            v.set (firstCombo, envelopeField (88, 71));
            break;

        case 52:
            v.set (mainSlider, PatchLayout::envelopeValueFromTime (envelopeField (20, 11)));
            v.set (firstCombo, envelopeField (104, 75));
            break;

        case 53:
            v.set (mainSlider, PatchLayout::envelopeValueFromTime (envelopeField (28, 12)));
            // Per the mode flag bits, control 53's toggle gets the repeat bit (0 or 2) and control
            // 54's toggle gets the restart bit (0 or 1). Either value turns the toggle on when it
            // is nonzero.
            v.set (toggle, envelopeField (96, 72) & 2);
            break;

        case 54:
            v.set (mainSlider, envelopeField (36, 13));
            v.set (toggle, envelopeField (96, 72) & 1);
            break;

        case 55:
            v.set (mainSlider, PatchLayout::envelopeValueFromTime (envelopeField (44, 14)));
            break;

        case 56:
            v.set (mainSlider, activeField (5));
            // The choice record holds what it sends: 0..3 for EG1..EG4, 4 for the module's own.
            v.set (firstCombo, choices.editsGlobalEnvelope() ? choices.egChoice : PanelEditChoices::moduleEnvelopeIndex);
            break;

        default:
            break;
    }

    return v;
}

// Unlike refreshValues, this sets at most the records it restores and names one of them in
// roleToSend for the caller to send.
PanelPatchReader::ControlValues PanelPatchReader::restoreValues (int controlNumber, bool fixedAddress, int moduleNumber,
                                                                 int parameterNumber, bool second) const noexcept
{
    ControlValues v;

    if (patch == nullptr)
        return v;

    // A fixed-address record restores only a base value, and only when its parameter is 1; any
    // other fixed record yields nothing.
    if (fixedAddress)
    {
        if (parameterNumber == 1)
        {
            v.set (mainSlider, baseValueOf (moduleNumber));
            v.roleToSend = mainSlider;
        }

        return v;
    }

    auto restoreMain = [&v] (int value)
    {
        v.set (mainSlider, value);
        v.roleToSend = mainSlider;
    };

    if (isModulationControl (controlNumber))
    {
        const auto& route = routes[controlNumber - 39];
        // second selects the alternate amount and the second knob, so a double click on either
        // knob restores only that knob.
        const auto role = second ? secondSlider : mainSlider;
        v.set (role, activeField (second ? route.alternateAmount : route.amount));
        v.roleToSend = role;
        return v;
    }

    switch (controlNumber)
    {
        case 46:
            if (choices.editsGlobalLfo())
            {
                // A clock division lives in the sync combo: restore and send it there, or the
                // slider's 0 would switch the sync off.
                const auto frequency = globalField (4 + choices.lfoChoice);
                v.set (mainSlider, frequency);
                v.set (firstCombo, frequency);
                // Example: a stored frequency of -3 sends the first combo, while 0 or above sends
                // the knob.
                v.roleToSend = frequency < 0 ? firstCombo : mainSlider;
            }
            break;

        case 47: restoreMain (activeField (20)); break;
        case 49: restoreMain (activeField (25)); break;
        case 50: restoreMain (activeField (26)); break;
        case 51: restoreMain (envelopeField (12, 10)); break;
        case 52: restoreMain (PatchLayout::envelopeValueFromTime (envelopeField (20, 11))); break;
        case 53: restoreMain (PatchLayout::envelopeValueFromTime (envelopeField (28, 12))); break;
        case 54: restoreMain (envelopeField (36, 13)); break;
        case 55: restoreMain (PatchLayout::envelopeValueFromTime (envelopeField (44, 14))); break;
        case 56: restoreMain (activeField (5)); break;
        // Controls with no knob value to restore, such as 45 and 48, return no values.
        default: break;
    }

    return v;
}
} // namespace kelpo
