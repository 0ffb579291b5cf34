#include "core/FileWriter.h"

#include <cstdio>

namespace kelpo
{
FileWriter::Status FileWriter::write (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || (data == nullptr && numBytes > 0))
        return Status::cannotCreate;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (out.failedToOpen())
            return Status::cannotCreate;

        if (numBytes > 0 && ! out.write (data, numBytes))
            return Status::writeFailed;

        out.flush();

        if (out.getStatus().failed())
            return Status::writeFailed;
    }

    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return Status::writeFailed;

    // One attempt, not TemporaryFile::overwriteTargetFileWithTemporary, which retries with
    // sleeps on the message thread. On POSIX rename() puts the new file in place in one step;
    // File::replaceFileIn would, when the rename fails, delete the target before copying over
    // it, and so lose the old file (or an empty folder standing there) on a failed copy.
   #if JUCE_WINDOWS
    const bool replaced = temporary.getFile().replaceFileIn (target);
   #else
    const bool replaced = std::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                                       target.getFullPathName().toRawUTF8()) == 0;
   #endif

    if (! replaced)
        return Status::cannotReplace;

    return Status::ok;
}
} // namespace kelpo
