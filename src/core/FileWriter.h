#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Writes a whole file through a temporary file beside the target, which replaces the
    target only when every byte was written and flushed; on any failure the old file stays
    as it was and the temporary file is removed. */
class FileWriter
{
public:
    enum class Status
    {
        ok,
        cannotCreate,  ///< no file can be made beside the target (its folder is missing or unwritable)
        writeFailed,   ///< a write or flush error, e.g. the disk is full
        cannotReplace  ///< written, but the target could not be replaced (e.g. a folder stands there)
    };

    static Status write (const juce::File& target, const void* data, size_t numBytes);
};
} // namespace kelpo
