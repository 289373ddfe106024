// The format operations' system services on Windows: the free space before
// a save is that of the target's own folder, so a volume mounted in a
// folder of a drive counts with its own space, not the drive's.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "imagefiles/fmtos.h"

namespace {

TEST(FmtOsTest, FreeSpaceIsTheTargetFoldersOwn)
{
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(sizeof temp, temp));
    // Under Wine Z:\dev\shm\ is a memory file system inside drive Z:, whose
    // free space differs from the root's.
    const std::string folders[] = { temp, "Z:\\dev\\shm\\", "C:\\windows\\" };
    int asked = 0;
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder);
        ULARGE_INTEGER avail, total, free;
        if (!GetDiskFreeSpaceExA(folder.c_str(), &avail, &total, &free))
            continue;       // no such folder on this system
        ++asked;
        u64 cluster = 0, clusters = 0;
        ASSERT_EQ(1, FmtOsVolumeSpace((folder + "picture.tga").c_str(), &cluster, &clusters));
        ASSERT_NE(0u, cluster);
        // Other programs write meanwhile: equal within 64 MiB.
        double got = (double)cluster * (double)clusters, want = (double)avail.QuadPart;
        EXPECT_NEAR(want, got, 64.0 * 1024 * 1024);
    }
    EXPECT_GE(asked, 1);
}

} // namespace
