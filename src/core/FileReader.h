#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Reads a whole user file of an accepted size into a staging buffer.

    The size is checked, the file read, and the size checked again: a file that cannot be
    opened, or that shrinks or grows between the check and the end of the read, fails, and
    the staging buffer is then left empty, so nothing half read can be posted.
*/
class FileReader
{
public:
    enum class Status
    {
        ok,
        notAFile,   ///< missing, or a folder in its place
        wrongSize,  ///< outside the accepted sizes
        cannotOpen,
        readFailed  ///< a read error, or the file changed size
    };

    /** Accepted sizes in bytes, both ends included. */
    struct SizeRange
    {
        juce::int64 smallest;
        juce::int64 largest;

        static SizeRange exactly (juce::int64 size) noexcept { return { size, size }; }
        bool contains (juce::int64 size) const noexcept { return size >= smallest && size <= largest; }
    };

    /** The largest file read at all (the bulk image is 3 MB), so a bad range cannot make the
        buffer huge. */
    static constexpr juce::int64 largestReadable = 16 * 1024 * 1024;

    explicit FileReader (SizeRange accepted);
    virtual ~FileReader() = default;

    /** On ok, staging holds exactly the file's bytes; on any failure it is empty. */
    Status read (const juce::File& file, juce::MemoryBlock& staging);

protected:
    /** Runs between the size check and the read; tests change the file here. */
    virtual void sizeChecked (const juce::File&) {}

private:
    Status readChecked (const juce::File& file, juce::int64 size, juce::MemoryBlock& staging);

    const SizeRange accepted;
};
} // namespace kelpo
