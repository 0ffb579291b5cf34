/*
 * Reads a file in steps. read clears staging and checks existence and size, then runs the
 * sizeChecked hook. readChecked then fills a local buffer, which is swapped into staging only on
 * ok, so every failure leaves staging empty.
 */
#include "core/FileReader.h"

namespace kelpo
{
FileReader::FileReader (SizeRange acceptedSizes) : accepted (acceptedSizes)
{
}

FileReader::Status FileReader::read (const juce::File& file, juce::MemoryBlock& staging)
{
    staging.reset();

    if (! file.existsAsFile())
        return Status::notAFile;

    const auto size = file.getSize();

    // The largestReadable cap applies even when the accepted range is wider.
    if (! accepted.contains (size) || size < 0 || size > largestReadable)
        return Status::wrongSize;

    sizeChecked (file);

    juce::MemoryBlock buffer;
    const auto status = readChecked (file, size, buffer);

    if (status == Status::ok)
        staging.swapWith (buffer);

    return status;
}

FileReader::Status FileReader::readChecked (const juce::File& file, juce::int64 size, juce::MemoryBlock& buffer)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return Status::cannotOpen;

    buffer.setSize ((size_t) size, false);
    auto* dest = static_cast<char*> (buffer.getData());
    juce::int64 done = 0;

    while (done < size)
    {
        // At most 1 MiB per call, which also keeps the count within the int that read takes; a 3
        // MiB file takes three reads.
        const auto chunk = (int) juce::jmin<juce::int64> (size - done, 1 << 20);
        const auto got = in.read (dest + done, chunk);

        // A read that returns zero or less ends the loop early; the comparison with size below
        // then reports readFailed.
        if (got <= 0)
            break;

        done += got;
    }

    if (done != size || in.getStatus().failed())
        return Status::readFailed;

    // The file must end where the size check said: a byte more means it grew meanwhile.
    char extra = 0;
    if (in.read (&extra, 1) > 0 || in.getStatus().failed())
        return Status::readFailed;

    // A last check against the size on disk, after the stream reached the end.
    if (file.getSize() != size)
        return Status::readFailed;

    return Status::ok;
}
} // namespace kelpo
