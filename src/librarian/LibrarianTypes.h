#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** What the librarian shows: patches (50 slots), patterns (8) or sequences (8). */
enum LibrarianMode : int
{
    patches = 0,
    patterns = 1,
    sequences = 2,
    numLibrarianModes
};

/** Selects a record kind; the values are the SysEx data commands of the single records
    (51, 56 and 61, those of the banks, select the same kinds). */
enum RecordKind : juce::uint8
{
    patch = 50,
    pattern = 55,
    sequence = 60
};

/** The two lists of the librarian tab. */
enum ListKind : int
{
    bankList = 0,
    presetList = 1
};

/** The record files, by mode and bank/single. */
enum class LibraryFileKind : int
{
    patchBank = 0,
    patch,
    patternBank,
    pattern,
    sequenceBank,
    sequence
};
} // namespace kelpo
