/*
 * Overrides the reader's hook that runs after the size check, either deleting the file or
 * overwriting it with five bytes.
 */
#include "support/ChangingFileReader.h"

namespace kelpo::test
{
ChangingFileReader::ChangingFileReader (SizeRange sizes, Change c) : FileReader (sizes), change (c) {}

void ChangingFileReader::sizeChecked (const juce::File& file)
{
    if (change == Change::removed)
        file.deleteFile();
    else
        file.replaceWithData ("short", 5);
}
} // namespace kelpo::test
