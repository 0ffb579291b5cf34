/*
 * Tests the dialog seam that sits between editor code and file choosers or message boxes, and the
 * path helpers that decide where those dialogs start. The recording fake is driven by hand. Each
 * request is stored and waits until the test calls answerOpen, answerSave, cancel or dismissBox.
 * SetupLoader acts like a tab whose callbacks capture this, so a test can destroy it between a
 * request and its answer and check that the seam drops the late callback. The real seam is only
 * built and destroyed, because showing a dialog needs a display. The DialogPaths tests run tables
 * of remembered paths, names and extensions against a temporary folder.
 */
#include <gtest/gtest.h>

#include "editor/DialogPaths.h"
#include "editor/JuceDialogSeam.h"
#include "support/FakeDialogSeam.h"

#include <memory>
#include <optional>

namespace kelpo
{
namespace
{
using test::FakeDialogSeam;

/** A tab-like component that loads a setup file and reports a bad one, the way the tabs
    will use the seam: its callbacks use `this` and rely on the seam to drop late answers. */
class SetupLoader : public juce::Component
{
public:
    // The loader keeps references only, so the seam and the counter must outlive it; every test
    // declares both before any loader.
    SetupLoader (DialogSeam& seamToUse, int& answersSeen) : seam (seamToUse), seen (answersSeen) {}

    // Asks for one open dialog. The answer counts itself and stores the file. If the file is not
    // empty, it also asks for an error box and counts that box's closing too. An empty File stands
    // for cancel, so a cancelled choice adds one to seen and asks for no box.
    void load()
    {
        seam.chooseFileToOpen (*this, { "Load setup data", "Please choose the setup data file...",
                                        juce::File ("/tmp/start.setup"), "*.setup", "Kelpo setup data file" },
                               [this] (const juce::File& file)
                               {
                                   ++seen;
                                   chosen = file;
                                   if (file == juce::File())
                                       return;
                                   // The box is requested from inside the open dialog's answer, so
                                   // the seam must accept a new request while it is delivering
                                   // one. The spec gives only a title and text, so the button text
                                   // comes from the seam's default.
                                   seam.showMessageBox (*this, { "Error", "File size error" }, [this] { ++seen; boxClosed = true; });
                               });
    }

    DialogSeam& seam;
    int& seen;
    // Stays empty until an answer arrives, which lets the tests tell "not answered yet" apart from
    // "cancelled", since cancelled holds an empty File.
    std::optional<juce::File> chosen;
    bool boxClosed = false;
};
} // namespace

TEST (FakeDialogSeam, RecordsEachRequestAndDeliversTheAnswerLater)
{
    FakeDialogSeam seam;
    int seen = 0;
    SetupLoader loader (seam, seen);

    // Loading only records the request; no callback runs until the test answers.
    loader.load();
    ASSERT_EQ (seam.getRequests().size(), 1u);
    const auto& open = seam.getRequests()[0];
    EXPECT_EQ (open.kind, FakeDialogSeam::Kind::openFile);
    EXPECT_EQ (open.title, "Load setup data");
    EXPECT_EQ (open.instructions, "Please choose the setup data file...");
    EXPECT_EQ (open.filterPattern, "*.setup");
    EXPECT_EQ (open.filterDescription, "Kelpo setup data file");
    EXPECT_EQ (open.start, juce::File ("/tmp/start.setup"));
    EXPECT_FALSE (loader.chosen.has_value()) << "nothing is answered before the test answers";

    // An answer of the wrong kind, or a dismiss with no box shown, returns false and leaves the
    // open request waiting.
    EXPECT_FALSE (seam.answerSave (juce::File ("/tmp/x.setup"))) << "no save dialog is open";
    EXPECT_FALSE (seam.dismissBox());
    EXPECT_TRUE (seam.answerOpen (juce::File ("/tmp/chosen.setup")));
    EXPECT_EQ (loader.chosen, juce::File ("/tmp/chosen.setup"));

    // The answer asked for a box: recorded with its text, the default button and nothing else open.
    ASSERT_EQ (seam.getRequests().size(), 2u);
    const auto& box = seam.getRequests()[1];
    EXPECT_EQ (box.kind, FakeDialogSeam::Kind::messageBox);
    EXPECT_EQ (box.title, "Error");
    EXPECT_EQ (box.text, "File size error");
    EXPECT_EQ (box.buttonText, "OK");
    // Only the box waits now, so a second open answer finds nothing to answer and returns false.
    EXPECT_EQ (seam.numUnanswered(), 1);
    EXPECT_FALSE (seam.answerOpen (juce::File ("/tmp/again.setup")));

    EXPECT_TRUE (seam.dismissBox());
    EXPECT_TRUE (loader.boxClosed);
    // One count comes from the open answer and one from the box closing.
    EXPECT_EQ (seen, 2);
    EXPECT_EQ (seam.numUnanswered(), 0);
}

TEST (FakeDialogSeam, CancelGivesAnEmptyFileAndAnswersTheOldestFirst)
{
    FakeDialogSeam seam;
    juce::Component requester;
    juce::StringArray got;

    auto record = [&got] (const juce::File& f) { got.add (f == juce::File() ? "cancelled" : f.getFileName()); };
    // Three requests of two kinds wait together. cancel takes the oldest of any kind, while
    // answerSave and answerOpen take the oldest waiting request of their own kind.
    seam.chooseFileToSave (requester, { "Save patch", {}, {}, "*.patch", "Patch file" }, record);
    seam.chooseFileToOpen (requester, { "Load patch", {}, {}, "*.patch", "Patch file" }, record);
    seam.chooseFileToSave (requester, { "Save patch bank", {}, {}, "*.bpatch", "Bank of patches file" }, record);

    EXPECT_TRUE (seam.cancel());                               // the first request, a save
    EXPECT_TRUE (seam.answerSave (juce::File ("/tmp/b.bpatch"))); // the second save
    EXPECT_TRUE (seam.answerOpen (juce::File ("/tmp/a.patch")));
    // All three have been answered, so cancel has nothing left and returns false.
    EXPECT_FALSE (seam.cancel());

    EXPECT_EQ (got, juce::StringArray ({ "cancelled", "b.bpatch", "a.patch" }));
    // Answered requests stay in getRequests; answering does not remove them.
    EXPECT_EQ (seam.getRequests()[0].kind, FakeDialogSeam::Kind::saveFile);
}

TEST (FakeDialogSeam, AnswersAfterTheRequesterWasDestroyedAreDropped)
{
    FakeDialogSeam seam;
    int seen = 0;

    {
        // The loader goes out of scope while its open request still waits.
        SetupLoader loader (seam, seen);
        loader.load();
    }
    // answerOpen still reports that it answered, but a destroyed requester's callback never runs:
    // seen stays 0 and no box is requested.
    EXPECT_TRUE (seam.answerOpen (juce::File ("/tmp/late.setup")));
    EXPECT_EQ (seen, 0);
    EXPECT_EQ (seam.getRequests().size(), 1u) << "the dead loader asked for no box";

    // A box whose requester goes while it is shown.
    auto loader = std::make_unique<SetupLoader> (seam, seen);
    loader->load();
    EXPECT_TRUE (seam.answerOpen (juce::File ("/tmp/bad.setup")));
    EXPECT_EQ (seen, 1);
    // The loader dies while its box is shown; the box's callback also uses this, so dismissing
    // must not run it.
    loader.reset();
    EXPECT_TRUE (seam.dismissBox());
    EXPECT_EQ (seen, 1);

    // Cancelling a dead requester's dialog is just as harmless.
    {
        SetupLoader gone (seam, seen);
        gone.load();
    }
    // The cancel answers the gone loader's open request without running its callback.
    EXPECT_TRUE (seam.cancel());
    EXPECT_EQ (seen, 1);
}

TEST (JuceDialogSeam, ConstructsAndGoesWithoutADisplay)
{
    // Opening a real dialog needs a display; building and destroying the seam must not.
    std::unique_ptr<DialogSeam> seam = std::make_unique<JuceDialogSeam>();
    // Only construction and destruction are exercised, because opening a dialog would need a
    // display.
    EXPECT_NE (seam, nullptr);
    seam.reset();
}

class DialogPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile returns a unique path that does not exist yet, which createDirectory then
        // turns into a fresh folder.
        folder = juce::File::createTempFile ("dialogpaths");
        ASSERT_TRUE (folder.createDirectory());
        // old.setup gives a remembered path to an existing file, and plainfile gives a path that
        // runs through a regular file instead of a folder.
        ASSERT_TRUE (folder.getChildFile ("old.setup").replaceWithText ("x"));
        ASSERT_TRUE (folder.getChildFile ("plainfile").replaceWithText ("x"));
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

// A remembered path is used only when it is absolute and its parent folder exists. A missing file
// in an existing folder still starts the open dialog at that file name. A remembered folder starts
// at itself. Every other case gives an empty File for both.
TEST_F (DialogPathsTest, TheRememberedPathStartsADialogOnlyWhenAbsoluteWithAnExistingFolder)
{
    const auto path = [this] (const char* rel) { return folder.getChildFile (rel).getFullPathName(); };

    struct Case { const char* name; juce::String remembered; juce::File folder; juce::File openStart; };
    const Case cases[] {
        { "existing file", path ("old.setup"), folder, folder.getChildFile ("old.setup") },
        { "file gone, folder there", path ("gone.setup"), folder, folder.getChildFile ("gone.setup") },
        { "a folder", folder.getFullPathName(), folder, folder },
        { "folder gone", path ("nofolder/x.setup"), {}, {} },
        { "under a regular file", path ("plainfile/x.setup"), {}, {} },
        { "relative", "some/where/x.setup", {}, {} },
        { "bare name", "x.setup", {}, {} },
        { "empty", "", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DialogPaths::startFolderFor (c.remembered), c.folder);
        EXPECT_EQ (DialogPaths::openStartFor (c.remembered), c.openStart);
    }
}

// saveStartFor joins the remembered folder with the proposed name. It strips path separators, so
// "../../etc/x" becomes "etcx". It adds the extension, with or without its dot, only when the name
// has none. A name that ends up empty or only dots gives the folder itself. A relative remembered
// path falls back to the current working directory.
TEST_F (DialogPathsTest, SaveDialogsStartInTheRememberedFolderWithTheKindsExtension)
{
    const auto remembered = folder.getChildFile ("old.setup").getFullPathName();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    struct Case { const char* name; juce::String remembered; juce::String proposed; juce::String extension; juce::File expected; };
    const Case cases[] {
        { "name without extension", remembered, "Init", ".bpatch", folder.getChildFile ("Init.bpatch") },
        { "extension given bare", remembered, "Init", "bpatch", folder.getChildFile ("Init.bpatch") },
        { "name with the extension", remembered, "Init.bpatch", ".bpatch", folder.getChildFile ("Init.bpatch") },
        { "name with another extension", remembered, "Lead.v2", ".patch", folder.getChildFile ("Lead.v2") },
        { "separators removed", remembered, "../../etc/x", ".patch", folder.getChildFile ("etcx.patch") },
        { "only dots", remembered, "..", ".patch", folder },
        { "no name", remembered, "", ".setup", folder },
        { "unusable remembered path", "relative/x", "Init", ".patch", cwd.getChildFile ("Init.patch") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DialogPaths::saveStartFor (c.remembered, c.proposed, c.extension).getFullPathName(),
                   c.expected.getFullPathName());
    }
}

// A trailing dot counts as no extension, so backup. becomes backup.setup. A dot in a folder name
// does not count. An empty extension leaves the name as it is.
TEST (DialogPaths, AddsTheExtensionOnlyWhenTheNameHasNone)
{
    struct Case { const char* file; const char* extension; const char* expected; };
    const Case cases[] {
        { "/tmp/backup", ".setup", "/tmp/backup.setup" },
        { "/tmp/backup.", ".setup", "/tmp/backup.setup" },
        { "/tmp/backup.setup", ".setup", "/tmp/backup.setup" },
        { "/tmp/backup.dat", ".setup", "/tmp/backup.dat" },
        { "/tmp/my.folder/backup", ".dat", "/tmp/my.folder/backup.dat" },
        { "/tmp/backup", "", "/tmp/backup" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DialogPaths::withExtension (juce::File (c.file), c.extension).getFullPathName(), juce::String (c.expected)) << c.file;

    // An empty File stays empty rather than becoming a bare extension.
    EXPECT_EQ (DialogPaths::withExtension (juce::File(), ".setup"), juce::File());
}
} // namespace kelpo
