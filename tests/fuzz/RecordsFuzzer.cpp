// Fuzz target: the record checks on bytes from a file or the synthesizer: the checksum,
// the magic and checksum test of each record kind, the name fields, and a bank's records
// taken into the presets one by one.

#include "core/Crc32.h"
#include "core/PluginState.h"
#include "core/Records.h"
#include "core/SavedStateReader.h"
#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
using kelpo::fuzz::fail;

/** The record of the kind made from the input: cut or zero-filled to the kind's size. */
std::vector<juce::uint8> recordFrom (const juce::uint8* data, size_t size, const kelpo::RecordLayout& layout)
{
    std::vector<juce::uint8> record ((size_t) layout.size, 0);

    if (size > 0)
        std::memcpy (record.data(), data, juce::jmin (size, record.size()));

    return record;
}

void checkKind (const juce::uint8* data, size_t size, const kelpo::RecordLayout& layout)
{
    auto record = recordFrom (data, size, layout);
    const auto wasValid = kelpo::Records::isValid (record.data(), layout);
    const auto original = record;

    kelpo::Records::renewHeader (record.data(), layout);

    if (! kelpo::Records::isValid (record.data(), layout))
        fail ("a renewed record is not valid");

    if (wasValid && record != original)
        fail ("renewing a valid record changed it");
}

void checkNames (const juce::uint8* data, size_t size)
{
    auto record = recordFrom (data, size, kelpo::Records::patch);
    const auto name = kelpo::Records::getPatchName (record.data());

    if (name.length() != kelpo::Records::nameLength)
        fail ("a patch name is not 16 characters");

    char name16[kelpo::Records::nameLength] {};

    if (size > 0)
        std::memcpy (name16, data, juce::jmin (size, sizeof (name16)));
    kelpo::Records::setPatchName (name16, record.data());

    for (int i = 0; i < kelpo::Records::nameLength; ++i)
        if (record[(size_t) (kelpo::Records::nameOffset + i)] < 32 || record[(size_t) (kelpo::Records::nameOffset + i)] > 126)
            fail ("setPatchName stored a byte that is not printable");

    // A name typed by the user: the input as text when it is UTF-8.
    const auto textBytes = juce::jmin (size, (size_t) 256);

    if (kelpo::SavedStateReader::isValidUtf8 (data, textBytes))
    {
        const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) textBytes);
        char typed[kelpo::Records::nameLength];
        kelpo::Records::nameToSixteenBytes (text, typed);

        if (! kelpo::SavedStateReader::isValidUtf8 (reinterpret_cast<const juce::uint8*> (typed), sizeof (typed)))
            fail ("nameToSixteenBytes cut a character in two");
    }
}

kelpo::PluginState& presets()
{
    static auto* state = new kelpo::PluginState();
    return *state;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kelpo::fuzz::keepJuceInitialised();
    presets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > (size_t) 0x7FFFFFFF)
        return 0;

    const std::vector<juce::uint8> bytes (data, data + size);
    const auto* p = bytes.empty() ? nullptr : bytes.data();
    const auto crc = kelpo::crc32OfWords (p, (int) size);

    if (size % 4 != 0 && crc != 0)
        fail ("a checksum over a length that is not whole words");

    for (const auto* layout : { &kelpo::Records::patch, &kelpo::Records::pattern, &kelpo::Records::sequence })
        checkKind (p, size, *layout);

    checkNames (p, size);

    // A bank: each whole record goes into a preset slot when, and only when, it is valid.
    auto& state = presets();
    const auto patchSize = (size_t) kelpo::Records::patch.size;

    for (size_t offset = 0, slot = 0; offset + patchSize <= size && slot < (size_t) kelpo::PluginState::numPresets;
         offset += patchSize, ++slot)
    {
        const auto* record = p + offset;
        const auto valid = kelpo::Records::isValid (record, kelpo::Records::patch);

        if (state.storePreset ((int) slot, record) != valid)
            fail ("storePreset disagrees with the record check");

        if (valid && state.getPresetName ((int) slot) != kelpo::Records::getPatchName (record))
            fail ("a stored preset shows another name");
    }

    return 0;
}
