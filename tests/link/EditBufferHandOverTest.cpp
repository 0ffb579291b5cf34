/*
 * Checks how EditBufferHandOver copies the current preset into the edit buffer. A change marked
 * with markChanged is copied when handOver runs. Marking it with true raises a panel refresh flag.
 * While that flag is up the buffer is not overwritten, and without an editor the copy happens
 * anyway and both flags are cleared.
 */
#include <gtest/gtest.h>

#include "core/PluginState.h"
#include "link/EditBufferHandOver.h"

#include <vector>

namespace kelpo
{
namespace
{
struct EditBufferHandOverAlone : ::testing::Test
{
    PluginState state;
    EditBufferHandOver handOver;

    void editWorkingCopy (juce::uint8 value)
    {
        const juce::ScopedLock lock (state.getPresetLock());
        // Byte 1000 stands for any edit; the preset lock is held as for any other writer of the
        // working copy.
        state.getCurrentPreset()[1000] = value;
    }

    int editBufferByte() const { return state.getEditBuffer()[1000]; }
};
} // namespace

TEST_F (EditBufferHandOverAlone, AChangeIsCopiedAtTheEndOfThePassAndShownOnlyWhenAsked)
{
    editWorkingCopy (0x11);
    // Passing false copies the change and marks the preset modified, but it leaves the refresh
    // flag down.
    handOver.markChanged (false);
    handOver.handOver (state, true);
    EXPECT_EQ (editBufferByte(), 0x11);
    EXPECT_TRUE (state.currentModified.load());
    EXPECT_FALSE (handOver.panelRefreshPending.load());

    editWorkingCopy (0x22);
    handOver.markChanged (true);
    handOver.handOver (state, true);
    EXPECT_EQ (editBufferByte(), 0x22);
    EXPECT_TRUE (handOver.panelRefreshPending.load());
}

TEST_F (EditBufferHandOverAlone, WhileThePanelReadsTheEditBufferItIsLeftAlone)
{
    editWorkingCopy (0x33);
    handOver.markChanged (true);
    handOver.handOver (state, true);
    ASSERT_TRUE (handOver.panelRefreshPending.load());

    editWorkingCopy (0x44);
    handOver.markChanged (true);
    handOver.handOver (state, true);
    EXPECT_EQ (editBufferByte(), 0x33);   // the panel's until the timer clears the flag

    // Clearing the flag does the timer's part; the change still marked from before is copied on
    // this next pass.
    handOver.panelRefreshPending = false;
    handOver.handOver (state, true);
    EXPECT_EQ (editBufferByte(), 0x44);
    EXPECT_TRUE (handOver.panelRefreshPending.load());
}

TEST_F (EditBufferHandOverAlone, WithoutAnEditorNothingWaitsForThePanel)
{
    handOver.panelRefreshPending = true;   // left over from an editor that closed
    editWorkingCopy (0x55);
    handOver.markChanged (true);
    handOver.handOver (state, false);

    EXPECT_EQ (editBufferByte(), 0x55);
    EXPECT_FALSE (handOver.panelRefreshPending.load());
    EXPECT_FALSE (handOver.panelRefreshRequest.load());
}
} // namespace kelpo
