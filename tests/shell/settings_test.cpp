// Settings blocks: the master, a task's copy and the inner pointers.
#include <gtest/gtest.h>
#include <thread>
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "queue/queuestate.h"

namespace {

// Checks that copies of the settings block stay self-contained. A block holds pointers to its own
// palette, filters and custom filter, so each copy between master, task, local and staging blocks
// must redirect them into the destination. The fixture creates the master blocks before each test
// and releases them afterwards; the tests change the master, copy it and compare addresses as well
// as values.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, SettingsBlocksInit(1)); }
    void TearDown() override { SettingsBlocksInit(0); }
};

TEST_F(SettingsTest, MasterIsPublishedAndPointsIntoItself)
{
    SettingsBlock *m = MasterSettings;
    ASSERT_NE(nullptr, m);
    // A thread that has created no copy of its own gets the master.
    EXPECT_EQ(m, ThreadSettings());
    EXPECT_EQ(&m->sb_palette, m->sb_ramp.rd_palette);
    EXPECT_EQ(&m->sb_palette, m->sb_posterize.po_palette);
    EXPECT_EQ(&m->sb_filters[FILTER_BLUR], m->sb_currentFilter);
    EXPECT_EQ((void *)m->sb_customFilter, m->sb_filters[FILTER_CUSTOM].fr_custom);
    // The queue state starts from the template.
    EXPECT_EQ(-1, MasterQueueState->qs_loopDepth);
    EXPECT_STREQ("QUEUE.LOG", MasterQueueState->qs_logFileName);
}

TEST_F(SettingsTest, TaskCopyKeepsItsValuesAndOwnPointers)
{
    MasterSettings->sb_toolColor.cr_red = 10;
    // A choice other than the blur default shows that the copy keeps the selected index, not just
    // the first setting.
    MasterSettings->sb_currentFilter = &MasterSettings->sb_filters[FILTER_EDGES];
    MasterQueueState->qs_flags = QF_PLAYING | QF_LOGGING;

    SettingsBlock *copy = nullptr;
    // The copy belongs to the calling thread, so a separate thread is needed to have one beside
    // the master.
    std::thread task([&] {
        ASSERT_EQ(1, ThreadSettingsCreate(1));
        copy = ThreadSettings();
        // The user changes the colour while the task runs.
        MasterSettings->sb_toolColor.cr_red = 200;
        EXPECT_EQ(10, copy->sb_toolColor.cr_red);
        EXPECT_EQ(&copy->sb_palette, copy->sb_ramp.rd_palette);
        EXPECT_EQ(&copy->sb_palette, copy->sb_posterize.po_palette);
        // Same filter as in the master, but the address must lie inside the copy; a plain memory
        // copy would still point at the master's filter.
        EXPECT_EQ(&copy->sb_filters[FILTER_EDGES], copy->sb_currentFilter);
        EXPECT_EQ(6325u, copy->sb_currentFilter->fr_commandId);
        EXPECT_EQ((void *)copy->sb_customFilter, copy->sb_filters[FILTER_CUSTOM].fr_custom);
        EXPECT_EQ(MasterQueueState, ThreadQueue());
        // The copy is given up here, so the pointer must not be read after this.
        ThreadSettingsCreate(0);
        EXPECT_EQ(nullptr, ThreadSettings());
    });
    // Joining first keeps the reads below from racing with the task's writes.
    task.join();
    EXPECT_EQ(200, MasterSettings->sb_toolColor.cr_red);
    // The task cleared the playing flag of the queue state it took.
    EXPECT_EQ((u32)QF_LOGGING, MasterQueueState->qs_flags);
}

TEST_F(SettingsTest, CommitAndSyncRepointAndRebase)
{
    SettingsBlock local = {};
    SettingsRefreshFromMaster(&local);
    // The block started zeroed, so this pointer was set by the refresh.
    EXPECT_EQ(&local.sb_palette, local.sb_ramp.rd_palette);
    local.sb_transparency = 42;
    SettingsCommitToMaster(&local);
    EXPECT_EQ(42u, MasterSettings->sb_transparency);
    EXPECT_EQ(&MasterSettings->sb_palette, MasterSettings->sb_ramp.rd_palette);

    // The queue state's cursor keeps its distance into the line buffer.
    QueueState *qs = MasterQueueState;
    std::snprintf(qs->qs_lineBuffer, sizeof qs->qs_lineBuffer, "FILE:NEW PIXELS=10,10");
    // Offset 9 is the P of PIXELS, just after "FILE:NEW ", and offset 21 is the end of the text.
    qs->qs_cursor = qs->qs_lineBuffer + 9;
    qs->qs_lineEnd = qs->qs_lineBuffer + 21;
    // Argument 0 copies from the master to the working globals, and 1 copies back.
    SettingsSyncGlobals(0);
    EXPECT_EQ(QueueWork.qs_lineBuffer + 9, QueueWork.qs_cursor);
    EXPECT_EQ(QueueWork.qs_lineBuffer + 21, QueueWork.qs_lineEnd);
    EXPECT_EQ(&StagingSettings.sb_palette, StagingSettings.sb_ramp.rd_palette);
    // Moving from 9 to 12 makes the copy back visible in the master's cursor.
    QueueWork.qs_cursor = QueueWork.qs_lineBuffer + 12;
    SettingsSyncGlobals(1);
    EXPECT_EQ(qs->qs_lineBuffer + 12, qs->qs_cursor);
}

} // namespace
