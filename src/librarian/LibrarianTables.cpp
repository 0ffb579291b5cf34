/*
 * Holds the librarian's fixed per-mode data and formats its texts. Every table is indexed by
 * LibrarianMode in the order patches, patterns, sequences. Each lookup first clamps the mode, so
 * no table is read past its end.
 */
#include "librarian/LibrarianTables.h"

#include "link/MidiJob.h"

namespace kelpo
{
namespace
{
// Columns follow ModeInfo: slot count, record layout, kind, the single and bank data commands, the
// two request jobs and the bank caption.
const LibrarianTables::ModeInfo modes[numLibrarianModes] {
    { 50, Records::patch, RecordKind::patch, 0x32, 0x33, MidiJob::requestPatch, MidiJob::requestPatchBank, "Patches to load/save" },
    { 8, Records::pattern, RecordKind::pattern, 0x37, 0x38, MidiJob::requestPattern, MidiJob::requestPatternBank,
      "Patterns to load/save" },
    { 8, Records::sequence, RecordKind::sequence, 0x3C, 0x3D, MidiJob::requestSequence, MidiJob::requestSequenceBank,
      "Sequences to load/save" }
};

// Indexed by mode × 2 + (bank ? 0 : 1).
const LibrarianTables::FileKindInfo fileKinds[] {
    { LibraryFileKind::patchBank, ".bpatch", "Bank of patches file", "patch bank", 204800, "Patch bank file size error" },
    { LibraryFileKind::patch, ".patch", "Patch file", "patch", 4096, "Patch file size error" },
    { LibraryFileKind::patternBank, ".bpatt", "Bank of patterns file", "pattern bank", 16384, "Pattern bank file size error" },
    { LibraryFileKind::pattern, ".patt", "Pattern file", "pattern", 2048, "Pattern file size error" },
    { LibraryFileKind::sequenceBank, ".bseq", "Bank of sequences file", "sequence bank", 425984, "Sequence bank file size error" },
    { LibraryFileKind::sequence, ".seq", "Sequence file", "sequence", 53248, "Sequence file size error" }
};

const char* const words[numLibrarianModes][2] { { "patch", "patches" }, { "pattern", "patterns" }, { "sequence", "sequences" } };

// An out-of-range mode maps to the nearest one, for example -1 to patches and 7 to sequences.
int clampedMode (LibrarianMode mode) noexcept { return juce::jlimit (0, (int) numLibrarianModes - 1, (int) mode); }
} // namespace

const LibrarianTables::ModeInfo& LibrarianTables::infoFor (LibrarianMode mode) noexcept
{
    return modes[clampedMode (mode)];
}

// Each mode accepts two kind values; anything else gives -1, which the caller must check before
// using the result as a mode.
int LibrarianTables::modeOfKind (int kind) noexcept
{
    switch (kind)
    {
        case 50: case 51: return patches;
        case 55: case 56: return patterns;
        case 60: case 61: return sequences;
        default: return -1;
    }
}

juce::String LibrarianTables::rowCaption (int index, const juce::String& name)
{
    // The index is zero-based and shown one-based, padded to two digits: index 8 gives "[09] name"
    // and index 9 gives "[10] name".
    return (index <= 8 ? "[0" : "[") + juce::String (index + 1) + "] " + name;
}

LibrarianTables::ButtonTexts LibrarianTables::buttonTextsFor (LibrarianMode mode, bool bank)
{
    // A bank uses the plural, for example "Send patches" versus "Send pattern".
    const juce::String word (words[clampedMode (mode)][bank ? 1 : 0]);
    return { "Request " + word, "Send " + word, "Save " + word, "Load " + word };
}

juce::StringArray LibrarianTables::destinationItemsFor (LibrarianMode mode, bool bank)
{
    juce::StringArray items;

    if (bank)
    {
        // Flash banks per mode, numbered from 0: ten for patches, seven for patterns, two for
        // sequences.
        const int flashBanks[numLibrarianModes] { 10, 7, 2 };

        for (int i = 0; i < flashBanks[clampedMode (mode)]; ++i)
            items.add ("FLASH bank: " + juce::String (i));

        return items;
    }

    switch (clampedMode (mode))
    {
        case patches:
            // Single records: patches go to "Preset RAM: 1" to "Preset RAM: 5", patterns to
            // locations "A" to "O", and sequences to "Current RAM" only.
            for (int i = 0; i < 5; ++i)
                items.add ("Preset RAM: " + juce::String (i + 1));
            break;

        case patterns:
            for (int i = 0; i < 15; ++i)
                items.add ("Location: " + juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            break;

        default:
            items.add ("Current RAM");
            break;
    }

    return items;
}

const LibrarianTables::FileKindInfo& LibrarianTables::fileKindFor (LibrarianMode mode, bool bank) noexcept
{
    // Example: a single pattern gives 1 × 2 + 1 = 3, the ".patt" entry.
    return fileKinds[clampedMode (mode) * 2 + (bank ? 0 : 1)];
}

const char* LibrarianTables::factoryBankItem (int index) noexcept
{
    static const char* const items[numFactoryBanks] { "Factory bank 0 by Kelpo Electronics", "Factory bank 1 by Kelpo Electronics",
                                                      "Factory bank 2 by RUVEN ILEX", "Factory bank 3 by RUVEN ILEX" };
    // An index outside 0..3 gives an empty string rather than reading past the array.
    return juce::isPositiveAndBelow (index, numFactoryBanks) ? items[index] : "";
}
} // namespace kelpo
