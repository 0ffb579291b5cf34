/*
 * Tests FileWriter::write, which saves a buffer to a path and reports a Status. SetUp gives each
 * test a fresh temporary folder holding backup.setup with known text. The failure tests check that
 * this file and any other existing file keep their contents, and, through filesInFolder, that
 * nothing extra is left in the folder. Failures come from impossible paths, a folder without write
 * permission and a file-size limit that stops the write part way.
 */
#include <gtest/gtest.h>

#include "core/FileWriter.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kelpo
{
namespace
{
using Status = FileWriter::Status;

class FileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("filewriter");
        ASSERT_TRUE (folder.createDirectory());
        target = folder.getChildFile ("backup.setup");
        ASSERT_TRUE (target.replaceWithText ("old contents"));
    }
    void TearDown() override { folder.deleteRecursively(); }

    /** Only the files the test made: no temporary file left behind. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        // Non-recursive, with both files and folders, so a stray temporary file or directory at
        // the top level changes the list.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        // A case-sensitive sort gives a fixed order to compare against the expected lists.
        names.sort (false);
        return names;
    }

    juce::File folder;
    juce::File target;
};
} // namespace

TEST_F (FileWriterTest, ASuccessfulSaveReplacesTheOldContents)
{
    // Every byte value from 0 to 255 once, so any altered or lost byte shows in the comparison.
    juce::MemoryBlock data (256, false);
    for (int i = 0; i < 256; ++i)
        data[i] = (char) i;

    EXPECT_EQ (FileWriter::write (target, data.getData(), data.getSize()), Status::ok);

    juce::MemoryBlock back;
    ASSERT_TRUE (target.loadFileAsData (back));
    EXPECT_EQ (back, data);
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "backup.setup" }));

    // A new file, and an empty one.
    const auto fresh = folder.getChildFile ("new.dat");
    // A null pointer with a size of zero is accepted and must still leave an existing, empty file.
    EXPECT_EQ (FileWriter::write (fresh, nullptr, 0), Status::ok);
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_EQ (fresh.getSize(), 0);
}

TEST_F (FileWriterTest, ASaveThatCannotBeMadeReportsFailureAndKeepsTheOldFile)
{
    const auto plain = folder.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("plain"));
    const auto aFolder = folder.getChildFile ("sub.setup");
    ASSERT_TRUE (aFolder.createDirectory());

    struct Case { const char* name; juce::File where; Status expected; };
    // Each bad path must give its own Status: cannotCreate where no file can be made at that path,
    // and cannotReplace where a folder already holds the target's name.
    const Case cases[] {
        { "folder missing", folder.getChildFile ("missing/backup.setup"), Status::cannotCreate },
        { "path under a regular file", plain.getChildFile ("backup.setup"), Status::cannotCreate },
        { "a folder in the target's place", aFolder, Status::cannotReplace },
    };

    // sizeof counts the terminating null, so 13 bytes are written.
    const char data[] = "new contents";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (FileWriter::write (c.where, data, sizeof (data)), c.expected);
    }

    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (plain.loadFileAsString(), "plain");
    EXPECT_TRUE (aFolder.isDirectory());
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "backup.setup", "plain", "sub.setup" }));
}

TEST_F (FileWriterTest, AFolderWithoutWritePermissionIsReportedAndKeepsTheOldFile)
{
    const auto folderPath = folder.getFullPathName().toRawUTF8();
    // Mode 0555 keeps reading and listing but forbids creating or removing entries in the folder.
    ASSERT_EQ (::chmod (folderPath, 0555), 0);

    // Root writes there all the same (CI runs as root); the cases above cover it there.
    if (const auto probe = folder.getChildFile ("probe"); probe.create().wasOk())
    {
        probe.deleteFile();
        ::chmod (folderPath, 0755);
        GTEST_SKIP() << "this user writes into a folder without write permission";
    }

    const char data[] = "new contents";
    // Write permission is restored right after the write and before any check, because TearDown
    // cannot delete entries from a folder it may not write to.
    const auto status = FileWriter::write (target, data, sizeof (data));
    ::chmod (folderPath, 0755);

    EXPECT_EQ (status, Status::cannotCreate);
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "backup.setup" }));
}

TEST_F (FileWriterTest, AWriteErrorHalfwayIsReportedAndKeepsTheOldFile)
{
    // A file-size limit makes the write fail part way, as a full disk does.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored, so going past the size limit makes the write call return an error
    // instead of ending the process; the previous handler is kept for restoring.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit limited = previous;
    // Only the soft limit drops to 4096 bytes, so it can be raised back to its previous value
    // afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0);

    // 3145728 zero bytes, far past the 4096-byte limit, so the write fails part way through.
    juce::MemoryBlock data (3145728, true);
    const auto status = FileWriter::write (target, data.getData(), data.getSize());

    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (status, Status::writeFailed);
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "backup.setup" }));
}
} // namespace kelpo
