/*
 * Tests FileReader, which copies a whole file into a caller's memory block when the file's size
 * lies in a SizeRange and otherwise returns a failure Status. Each test makes its files in a fresh
 * temporary folder that SetUp creates and TearDown removes. The staging block is first filled with
 * five stale bytes, so an empty block after a failure shows the reader cleared it. ChangingReader
 * runs a test-supplied change from the sizeChecked hook, so the tests can delete, shrink, grow or
 * replace the file after its size was accepted. The read is then expected to fail, unless the file
 * still has an accepted size, in which case the new bytes come back.
 */
#include <gtest/gtest.h>

#include "core/FileReader.h"

#include <functional>
#include <sys/stat.h>

namespace kelpo
{
namespace
{
using Status = FileReader::Status;

/** Cuts the file to a size where it is (same file, not a replacement). */
void truncateInPlace (const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // An existing file opens as a stream positioned after its data, so the position is moved to
    // the cut before truncate drops everything past it. An ASSERT failing in this void helper ends
    // only the helper, not the calling test.
    ASSERT_TRUE (out.setPosition (size));
    ASSERT_TRUE (out.truncate().wasOk());
}

// Byte i is i * 7 + 3 cut to eight bits, e.g. 3, 10, 17 for the first three, so a shift of fewer
// than 256 bytes compares unequal. The same size always rebuilds the same block, so a test can
// recreate the expected contents.
juce::MemoryBlock patternOf (size_t size)
{
    juce::MemoryBlock block (size, false);
    for (size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (i * 7 + 3);
    return block;
}

/** A reader whose file the test changes between the size check and the read. */
class ChangingReader : public FileReader
{
public:
    ChangingReader (SizeRange range, std::function<void (const juce::File&)> change)
        : FileReader (range), changeFile (std::move (change)) {}

protected:
    // Runs the test's change on the file the reader has just sized, so the read that follows meets
    // the changed file.
    void sizeChecked (const juce::File& file) override { changeFile (file); }

private:
    std::function<void (const juce::File&)> changeFile;
};

class FileReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name in the temp directory; createDirectory turns
        // that name into this test's folder.
        folder = juce::File::createTempFile ("filereader");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File fileOfSize (const char* name, size_t size)
    {
        // Tests that reuse one name get the previous file replaced, so only one file of that name
        // exists at a time.
        auto f = folder.getChildFile (name);
        // replaceWithData deletes the file when given no bytes.
        EXPECT_TRUE (size == 0 ? (f.deleteFile() && f.create().wasOk()) : f.replaceWithData (patternOf (size).getData(), size));
        return f;
    }

    juce::File folder;
};
} // namespace

TEST_F (FileReaderTest, AcceptsOnlyTheKindsSizesAndReadsTheWholeFile)
{
    // exactly(256) rejects both 255 and 257. The firmware range is inclusive at both ends: 200 and
    // 1048576 pass, while 199 and 1048577 fail.
    const auto setup = FileReader::SizeRange::exactly (256);
    const FileReader::SizeRange firmware { 200, 1048576 };

    struct Case { const char* name; FileReader::SizeRange range; size_t size; Status expected; };
    const Case cases[] {
        { "setup exact", setup, 256, Status::ok },
        { "setup one short", setup, 255, Status::wrongSize },
        { "setup one long", setup, 257, Status::wrongSize },
        { "setup empty", setup, 0, Status::wrongSize },
        { "firmware smallest", firmware, 200, Status::ok },
        { "firmware below", firmware, 199, Status::wrongSize },
        { "firmware largest", firmware, 1048576, Status::ok },
        { "firmware above", firmware, 1048577, Status::wrongSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fileOfSize ("data.bin", c.size);
        juce::MemoryBlock staging ("stale", 5);

        EXPECT_EQ (FileReader (c.range).read (file, staging), c.expected);

        // On success the block must hold exactly the file's bytes, with the stale ones gone. On
        // any failure it must be empty, not stale or half-filled.
        if (c.expected == Status::ok)
            EXPECT_EQ (staging, patternOf (c.size));
        else
            EXPECT_EQ (staging.getSize(), 0u);
    }
}

TEST_F (FileReaderTest, AMissingFileOrAFolderInItsPlaceIsNotAFile)
{
    // The range starts at zero, so a missing file cannot fail as wrongSize; notAFile is what must
    // be returned.
    FileReader reader ({ 0, 1048576 });
    juce::MemoryBlock staging ("stale", 5);

    EXPECT_EQ (reader.read (folder.getChildFile ("missing.kbin"), staging), Status::notAFile);
    EXPECT_EQ (staging.getSize(), 0u);

    // A folder reports a size of its own (4096 here), inside the firmware range.
    auto sub = folder.getChildFile ("looks.kbin");
    ASSERT_TRUE (sub.createDirectory());
    // The previous failed read emptied the block, so stale bytes are put back to show the second
    // failure clears it too.
    staging.append ("stale", 5);
    EXPECT_EQ (reader.read (sub, staging), Status::notAFile);
    EXPECT_EQ (staging.getSize(), 0u);
}

TEST_F (FileReaderTest, AFileGoneBeforeItIsOpenedCannotBeOpened)
{
    juce::MemoryBlock staging ("stale", 5);
    ChangingReader removed (FileReader::SizeRange::exactly (256), [] (const juce::File& f) { f.deleteFile(); });
    EXPECT_EQ (removed.read (fileOfSize ("a.setup", 256), staging), Status::cannotOpen);
    EXPECT_EQ (staging.getSize(), 0u);
}

TEST_F (FileReaderTest, AFileWithoutReadPermissionCannotBeOpened)
{
    const auto range = FileReader::SizeRange::exactly (256);
    juce::MemoryBlock staging ("stale", 5);

    // Root reads such a file all the same (CI runs as root): the test above covers the open
    // failure there.
    const auto locked = fileOfSize ("locked.setup", 256);
    // Mode 0 removes every permission, so opening for reading fails for users who are subject to
    // permissions.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    if (juce::FileInputStream probe (locked); probe.openedOk())
    {
        ::chmod (locked.getFullPathName().toRawUTF8(), 0600);
        GTEST_SKIP() << "this user reads a file without read permission";
    }

    EXPECT_EQ (FileReader (range).read (locked, staging), Status::cannotOpen);
    EXPECT_EQ (staging.getSize(), 0u);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0600);
}

TEST_F (FileReaderTest, AFileThatChangesAfterTheSizeCheckFails)
{
    const auto range = FileReader::SizeRange::exactly (256);

    struct Case { const char* name; std::function<void (const juce::File&)> change; };
    const Case cases[] {
        { "replaced by a shorter file", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (patternOf (100).getData(), 100)); } },
        { "truncated in place", [] (const juce::File& f) { truncateInPlace (f, 255); } },
        { "emptied in place", [] (const juce::File& f) { truncateInPlace (f, 0); } },
        { "grows", [] (const juce::File& f) { ASSERT_TRUE (f.appendData ("more", 4)); } },
        { "becomes a folder", [] (const juce::File& f) { f.deleteFile(); ASSERT_TRUE (f.createDirectory()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fileOfSize ("moving.setup", 256);
        juce::MemoryBlock staging ("stale", 5);

        ChangingReader reader (range, c.change);
        // Only "not ok" is required here, since the cases fail at different steps; the block must
        // still be empty afterwards.
        EXPECT_NE (reader.read (file, staging), Status::ok);
        EXPECT_EQ (staging.getSize(), 0u);

        // The "becomes a folder" case leaves a directory under this name, so it is removed
        // recursively and the next case starts from a plain file.
        file.deleteRecursively();
    }

    // Changed back to the same size: the bytes read are the ones now in the file.
    const auto file = fileOfSize ("same.setup", 256);
    // 256 zero bytes, unlike the pattern whose first byte is 3, so the comparison proves the bytes
    // came from the replacement and not the original.
    juce::MemoryBlock other (256, true);
    juce::MemoryBlock staging;
    ChangingReader same (range, [&other] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (other.getData(), other.getSize())); });
    EXPECT_EQ (same.read (file, staging), Status::ok);
    EXPECT_EQ (staging, other);
}
} // namespace kelpo
