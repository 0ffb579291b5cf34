// Fuzz target: a patch record from the synthesizer, a file or a saved state as the Edit tab
// reads it: the values of every control on a refresh and a restore, the address each record
// then sends to, and the value display's texts for those values.
//
// Input: the 4096-byte patch (cut or zero-filled), then the active module, the LFO and
// envelope choices, the five envelope mode flags and four bytes of a value to display (taken
// into the range a record can hold).

#include "core/PatchLayout.h"
#include "fuzz/FuzzSupport.h"
#include "panel/PanelCatalogue.h"
#include "panel/PanelPatchReader.h"
#include "panel/ParameterAddressResolver.h"
#include "panel/ValueDisplayFormatter.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
using kelpo::fuzz::fail;
using namespace kelpo;

constexpr size_t patchSize = (size_t) PanelPatchReader::patchSize;

struct Input
{
    std::vector<juce::uint8> patch = std::vector<juce::uint8> (patchSize, 0);
    int activeModule = 1;
    PanelEditChoices choices;
    int displayValue = 0;
};

Input inputFrom (const juce::uint8* data, size_t size)
{
    Input in;
    std::memcpy (in.patch.data(), data, juce::jmin (size, patchSize));

    std::vector<juce::uint8> tail (12, 0);

    if (size > patchSize)
        std::memcpy (tail.data(), data + patchSize, juce::jmin (size - patchSize, tail.size()));

    in.activeModule = (int) tail[0] - 2;   // -2..253: every module and well beyond
    in.choices.lfoChoice = tail[1];
    in.choices.egChoice = tail[2];

    for (size_t i = 0; i < in.choices.egModeFlags.size(); ++i)
        in.choices.egModeFlags[i] = tail[3 + i];

    juce::uint32 v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= (juce::uint32) tail[8 + i] << (8 * i);

    // A record holds values of -4095..12000 at most (the bipolar amounts to the oscillator
    // pitches); that is what the display is ever given.
    in.displayValue = (int) (v % 16096u) - 4095;
    return in;
}

/** Every record of a control, as the control's entry and the records table give them. */
juce::Array<ParameterAddressResolver::Record> recordsOf (const PanelCatalogue::ControlEntry& entry, int value)
{
    juce::Array<ParameterAddressResolver::Record> records;
    const bool fixed = entry.controlNumber < PanelCatalogue::firstPresetControl;

    ParameterAddressResolver::Record main;
    main.controlNumber = entry.controlNumber;
    main.role = mainSlider;
    main.fixedAddress = fixed;
    main.moduleNumber = entry.moduleNumber;
    main.parameterNumber = entry.parameterNumber;
    main.value = value;
    records.add (main);

    for (const auto* r : PanelCatalogue::recordsOf (entry.controlNumber))
    {
        auto record = main;
        record.role = r->role;
        record.moduleNumber = r->moduleNumber;
        record.parameterNumber = r->parameterNumber;
        records.add (record);
    }

    return records;
}

void checkControl (const PanelCatalogue::ControlEntry& entry, const PanelPatchReader& reader, const Input& in)
{
    const auto refreshed = reader.refreshValues (entry.controlNumber, entry.moduleNumber, entry.parameterNumber);
    const bool fixed = entry.controlNumber < PanelCatalogue::firstPresetControl;

    for (bool second : { false, true })
    {
        const auto restored = reader.restoreValues (entry.controlNumber, fixed, entry.moduleNumber, entry.parameterNumber, second);

        if (restored.roleToSend >= PanelPatchReader::numRoles)
            fail ("a restore names a record beyond the control's five");

        if (restored.roleToSend >= 0 && ! restored.has (restored.roleToSend))
            fail ("a restore sends a record it did not set");
    }

    for (auto record : recordsOf (entry, 0))
    {
        record.value = refreshed.has (record.role) ? refreshed.get (record.role) : in.displayValue;
        auto choices = in.choices;
        const auto resolved = ParameterAddressResolver::resolve (record, in.activeModule, choices);

        if (! resolved.send)
            continue;

        // The sanitizers are the judge here: no overflow, no float cast out of range.
        ValueDisplayFormatter::formatValue (resolved.value, resolved.moduleNumber, resolved.parameterNumber, {});
        ValueDisplayFormatter::formatValue (in.displayValue, resolved.moduleNumber, resolved.parameterNumber, "item");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kelpo::fuzz::keepJuceInitialised();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    const auto in = inputFrom (data, size);

    const auto block = PanelPatchReader::blockIndexOf (in.activeModule);
    if (block < 0 || block > 32)
        fail ("a module block outside the patch's 33");

    juce::int32 time = 0;
    std::memcpy (&time, in.patch.data() + 76 + 4, sizeof (time));
    const auto knob = PatchLayout::envelopeValueFromTime ((int) time);
    if (knob < 0 || knob > 4095)
        fail ("an envelope knob outside 0..4095");

    // The highest position whose time is not below the stored one.
    if (time <= PatchLayout::longestEnvelopeTime && PatchLayout::envelopeTimeFromValue (knob) < time)
        fail ("an envelope knob whose time is below the stored one");
    if (knob < 4095 && PatchLayout::envelopeTimeFromValue (knob + 1) >= time)
        fail ("an envelope knob below the highest position of the stored time");

    // A refresh reads the choices from the patch; a restore keeps the panel's own.
    const auto refreshChoices = PanelPatchReader::choicesOf (in.patch.data(), in.patch.size(), in.activeModule, in.choices);
    const PanelPatchReader refreshReader (in.patch.data(), in.patch.size(), in.activeModule, refreshChoices);
    const auto restoreChoices = PanelPatchReader::withModeFlagsOf (in.patch.data(), in.patch.size(), in.activeModule, in.choices);
    const PanelPatchReader restoreReader (in.patch.data(), in.patch.size(), in.activeModule, restoreChoices);

    for (int n = 1; n <= PanelCatalogue::numControls; ++n)
    {
        const auto* entry = PanelCatalogue::findControl (n);

        if (entry == nullptr)
            fail ("a control of the panel has no entry");

        checkControl (*entry, refreshReader, in);
        checkControl (*entry, restoreReader, in);
    }

    // A patch shorter than a record is read as nothing, never past its end.
    const PanelPatchReader shortReader (in.patch.data(), juce::jmin (size, patchSize - 1), in.activeModule, in.choices);
    for (int n = 1; n <= PanelCatalogue::numControls; ++n)
        shortReader.refreshValues (n, PanelCatalogue::findControl (n)->moduleNumber, PanelCatalogue::findControl (n)->parameterNumber);

    return 0;
}
