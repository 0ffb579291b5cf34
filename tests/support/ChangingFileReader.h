#pragma once

#include "core/FileReader.h"

namespace kelpo::test
{
/** A file reader that removes or shrinks the file between its size check and its read, as
    another program might. */
class ChangingFileReader : public FileReader
{
public:
    enum class Change { removed, shrunk };

    ChangingFileReader (SizeRange sizes, Change change);

protected:
    void sizeChecked (const juce::File& file) override;

private:
    const Change change;
};
} // namespace kelpo::test
