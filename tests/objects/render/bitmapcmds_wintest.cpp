// The Missing Bitmap dialog driven by messages, command 6395 on an image
// window, and the compose rows' progress meter.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "objects/render/importimage.h"
#include "objects/render/resample.h"
#include "objects/render/rowmerge.h"
#include "shell/statusbar.h"
#include "shell/command.h"
#include "shell/framehelp.h"

namespace {

// Runs three features through their real entry points and checks the results they leave behind.
// The dialog test swaps ModalDialogSeam for a function that operates the dialog by messages and
// returns at once, so no user is needed. The softening tests write a known image, send command
// 6395 and read the alpha back from the store. The compose test starts a row merge, feeds it one
// block and compares both the progress count and the stored pixels.
class MissingBitmapTest : public ImageViewTest {
protected:
    // Static because Drive is a plain callback with no test object; it leaves its observations
    // here for the test body.
    inline static bool useEnabledAfterRetype, useEnabledAfterChange;
    ModalDialogSeamFn saved = nullptr;
    // The seam is a global, so the old function is kept here and put back in TearDown, even when
    // an assertion ends the test early.
    void SetUp() override { saved = ModalDialogSeam; }
    void TearDown() override
    {
        ModalDialogSeam = saved;
        ImageViewTest::TearDown();
    }

    // Runs the dialog modeless: types a new folder, then the missing path
    // back, then the folder again, and confirms.
    static INT_PTR Drive(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
    {
        HWND d = CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), parent, proc, param);
        if (!d) return -1;
        const MissingBitmapRequest *rq = (const MissingBitmapRequest *)param;
        SetDlgItemTextA(d, 7802, "C:\\elsewhere\\");
        useEnabledAfterChange = IsWindowEnabled(GetDlgItem(d, 7804)) != 0;
        SetDlgItemTextA(d, 7802, rq->mb_missing);
        useEnabledAfterRetype = IsWindowEnabled(GetDlgItem(d, 7804)) != 0;
        // Retyping the missing path has disabled 7804, so the folder is entered again before the
        // box is ticked.
        SetDlgItemTextA(d, 7802, "C:\\elsewhere\\");
        CheckDlgButton(d, 7804, BST_CHECKED);
        // CheckDlgButton changes the check state without notifying the dialog, so the click
        // message is sent by hand.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(7804, BN_CLICKED), (LPARAM)GetDlgItem(d, 7804));
        SendMessageA(d, WM_COMMAND, IDOK, 0);
        // The dialog is modeless here, so it has to be destroyed explicitly.
        DestroyWindow(d);
        // The result is fixed; what the dialog did with IDOK shows only in the request's fields.
        return MISSING_OK;
    }
};

TEST_F(MissingBitmapTest, TypingThePathBackDisablesUseAndOkRemembersTheFolder)
{
    ModalDialogSeam = Drive;
    MissingBitmapRequest rq = {};
    std::snprintf(rq.mb_missing, sizeof rq.mb_missing, "%s", "C:\\gone\\brick.tga");
    ASSERT_EQ(MISSING_OK, ImportPlatformOps.ip_missingDialog(nullptr, &rq));
    EXPECT_TRUE(useEnabledAfterChange);
    EXPECT_FALSE(useEnabledAfterRetype);
    // A folder without a file name takes the missing file's name.
    EXPECT_STREQ("C:\\elsewhere\\brick.tga", rq.mb_newPath);
    EXPECT_STREQ("C:", rq.mb_drive);
    EXPECT_STREQ("\\elsewhere\\", rq.mb_dir);
    EXPECT_NE(0u, rq.mb_flags & MISSING_USE_PATH);
}

class SoftnessCommandTest : public ImageViewTest {};

TEST_F(SoftnessCommandTest, SofteningTheImageFadesTheEdgeOfItsOpaqueArea)
{
    Open(60, 40);
    // Opaque everywhere but a transparent square in the middle.
    std::vector<u32> row(vi->vi_width);
    for (u32 y = 0; y < vi->vi_height; y++) {
        for (u32 x = 0; x < vi->vi_width; x++) {
            // The hole covers columns 25 to 34 and rows 15 to 24; alpha is the top byte, 0 inside
            // and 255 elsewhere.
            const bool hole = x >= 25 && x < 35 && y >= 15 && y < 25;
            row[x] = 0x00406080u | (hole ? 0u : 0xFF000000u);
        }
        ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, y, 0));
    }
    // The command has finished its work when this returns, so the pixels can be read straight
    // away.
    FrameCommand(view, WM_COMMAND, 6395, 0);
    auto alpha = [&](u32 x, u32 y) {
        u32 px = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns one.
        EXPECT_EQ(0, GetVIRow(child, (u8 *)&px, x, x, y, 0));
        return px >> 24;
    };
    // Column 36 is two pixels past the hole's last column, 34, while column 55 is 21 past it. The
    // hole itself must stay at exactly 0: only the opaque side fades.
    EXPECT_LT(alpha(36, 20), 255u);   // just outside the hole
    EXPECT_EQ(0u, alpha(30, 20));      // inside it
    EXPECT_EQ(255u, alpha(55, 20));    // far from it
    Boxes.clear();
}

TEST_F(SoftnessCommandTest, TheToolTransparencyWeighsTheSofteningIn)
{
    Open(60, 40);
    std::vector<u32> before((size_t)vi->vi_width * vi->vi_height);
    for (u32 y = 0; y < vi->vi_height; y++)
        for (u32 x = 0; x < vi->vi_width; x++) {
            const bool hole = x >= 25 && x < 35 && y >= 15 && y < 25;
            before[(size_t)y * vi->vi_width + x] = 0x00406080u | (hole ? 0u : 0xFF000000u);
        }
    // The summed alpha change of 6395 at a transparency percent.
    auto soften = [&](u32 transparency) {
        // Each run rewrites the whole image first, otherwise the second would soften an already
        // softened one.
        for (u32 y = 0; y < vi->vi_height; y++)
            EXPECT_EQ(0, PutVIRow(child, (const u8 *)&before[(size_t)y * vi->vi_width], 0, vi->vi_width - 1, y, 0));
        MasterSettings->sb_transparency = transparency;
        FrameCommand(view, WM_COMMAND, 6395, 0);
        // The setting is shared, so it goes back to 0 as soon as the command has run.
        MasterSettings->sb_transparency = 0;
        long change = 0;
        std::vector<u32> row(vi->vi_width);
        for (u32 y = 0; y < vi->vi_height; y++) {
            EXPECT_EQ(0, GetVIRow(child, (u8 *)row.data(), 0, vi->vi_width - 1, y, 0));
            for (u32 x = 0; x < vi->vi_width; x++)
                change += std::labs((long)(before[(size_t)y * vi->vi_width + x] >> 24) - (long)(row[x] >> 24));
        }
        return change;
    };
    const long full = soften(0), half = soften(50), none = soften(100);
    // Makes sure there is a real change to measure, since the ratio below divides by it.
    ASSERT_GT(full, 1000);
    // 50 percent transparent is opacity 127: about half the change.
    EXPECT_NEAR((double)half / (double)full, 127.0 / 255.0, 0.02);
    // At 100 percent the softened result has no weight, so not one alpha value may move.
    EXPECT_EQ(0, none);
    Boxes.clear();
}

class ComposeRowsTest : public ImageViewTest {};

TEST_F(ComposeRowsTest, ABlockOfRowsStepsTheWindowsProgressMeter)
{
    // The image store's progress hook as start-up installs it.
    ImageStoreHooksInstall();
    // The hooks and the status bar are set up before the image is opened, and the next check
    // requires the opened image to have a progress record.
    ASSERT_EQ(24, CreateStatusBar(FrameWindow, &StatusBarTemplate));
    Open(40, 20);
    ASSERT_NE(nullptr, vi->vi_progress);
    auto pixel = [&](u32 y) {
        u32 px = 0;
        EXPECT_EQ(0, GetVIRow(child, (u8 *)&px, 3, 3, y, 0));
        return px;
    };
    const u32 before6 = pixel(6), before7 = pixel(7);
    ComposeParams p = {};
    p.cp_bytesPerPixel = 4;
    p.cp_opacity = 255;
    p.cp_blendFlags = 1;
    // Rows 2 to 19 inclusive make 18 rows, the total given to the meter below.
    const PvRect target = { 0, 2, 39, 19 }, source = { 0, 2, 39, 19 };
    p.cp_engineFlags = MERGE_DRIVE_START;
    ASSERT_EQ(0, MergeRowsDriver(view, &p, &target, &source, nullptr, nullptr));
    std::vector<u32> rows(40 * 5, 0x80102030u);
    // Five rows of 40 four-byte pixels, so a row is 160 bytes long.
    MergeRowsBlock block = { (const u8 *)rows.data(), 40 * 4, 5, 0 };
    ProgressStep(view, 18);
    ASSERT_EQ(18, vi->vi_progress->tp_total);
    p.cp_engineFlags = MERGE_DRIVE_BLOCK;
    // The block call passes no rectangles: the driver carries on from the start call, so these
    // five rows land on target rows 2 to 6.
    ASSERT_EQ(0, MergeRowsDriver(view, &p, nullptr, nullptr, &block, nullptr));
    EXPECT_EQ(5, vi->vi_progress->tp_done);
    ProgressStep(view, 0);
    // The rows went in: rows 2..6 were merged, row 7 not.
    EXPECT_NE(before6, pixel(6));
    EXPECT_EQ(before7, pixel(7));
    DestroyWindow(StatusBarWindow());
}

}  // namespace
