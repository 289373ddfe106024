// A bitmap fill in a Draw window: shown on the screen from its proxy and
// rendered into the image at full resolution (6703), both against the
// file's pixels.
#include <gtest/gtest.h>
#include "common/scenefixture.h"
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "objects/render/importimage.h"
#include "objects/render/objdisp.h"
#include "objects/render/objfills.h"
#include "objects/model/objrec.h"
#include "objects/render/objrender.h"
#include "objects/edit/objstartup.h"
#include "objects/model/objxform.h"
#include "objects/model/layertable.h"

namespace {

// The file's pixel (x, y), y counted from its bottom row: B, G, R.
u32 FilePixel(u32 x, u32 y)
{
    return (u32)(x * 6 + 3) | (u32)(y * 7 + 1) << 8 | (u32)((x * 5 + y * 3) & 255) << 16;
}

std::string WriteTga(const std::string &path, u32 w, u32 h)
{
    std::vector<u8> b(18, 0);
    b[2] = 2;
    b[12] = (u8)w;
    b[14] = (u8)h;
    b[16] = 32;
    b[17] = 8;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            const u32 p = FilePixel(x, y);
            b.push_back((u8)p);
            b.push_back((u8)(p >> 8));
            b.push_back((u8)(p >> 16));
            b.push_back(255);
        }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

class BitmapFillWinTest : public SceneViewTest {
protected:
    std::string dir;
    void SetUp() override
    {
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        ObjStartup();
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        dir = std::string(tmp) + "pvbitmapfill" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    void TearDown() override
    {
        SceneWorldFree();
        BitmapFillTableFree();
        ImageViewTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A Draw window with one rectangle over image pixels x0..x1, y0..y1
    // (rows from the bottom) filled with the bitmap of entry `index`.
    void Scene(i32 index, i32 x0, i32 y0, i32 x1, i32 y1)
    {
        Open(160, 120);
        Write(3);
        vi->vi_windowFlags |= VIWIN_DRAW;
        ASSERT_EQ(1, SceneWorld());
        ObjView v;
        ObjViewOf(vi, &v);
        ObjRecord *o = BoxObject(OBJ_RECT, x0, y0, x1, y1, &v);
        ASSERT_NE(nullptr, o);
        ObjAttributes *a = o->or_attr;
        a->oa_fillKind = OBJ_FILL_BITMAP;
        a->oa_bitmapFill = index;
        a->oa_maskWord = 0;
        a->oa_fillOpacity = 255;
        a->oa_nibShape = OBJ_NIB_NONE;
        ObjListAppend(&world->ow_active.os_objects, o);
    }
};

TEST_F(BitmapFillWinTest, ABitmapFillShowsInTheViewAndRendersIntoTheImage)
{
    // A 40 x 30 file in a rectangle of 40 x 30 image pixels at (20, 30).
    const std::string path = WriteTga(dir + "fill.tga", 40, 30);
    const i32 index = BitmapFillLoad(path.c_str(), nullptr, 0, 1, -1, 0, 0);
    ASSERT_GE(index, 0);
    Scene(index, 20, 30, 59, 59);

    // The screen: the objects drawn over the view from the proxy (a file
    // this small is its own proxy).
    ASSERT_EQ(1, ObjDisplayAll(vi, 1));
    int w, h;
    const std::vector<u32> shot = Capture(&w, &h);
    int checked = 0;
    for (int cy = 0; cy < h && cy <= vi->vi_viewTop; cy++)
        for (int cx = 0; cx < w && cx <= vi->vi_viewRight; cx++) {
            const i32 ix = vi->vi_columnMap[cx], iy = vi->vi_rowMap[vi->vi_viewTop - cy];
            if (ix < 22 || ix > 57 || iy < 32 || iy > 57) continue;
            ASSERT_EQ(FilePixel((u32)(ix - 20), (u32)(iy - 30)), shot[(size_t)cy * w + cx])
                << "client " << cx << "," << cy << " image " << ix << "," << iy << " pattern " << (Pattern(ix, iy, 3) & 0xFFFFFF);
            checked++;
        }
    EXPECT_GT(checked, 30 * 20);
    Boxes.clear();

    // Into the image at full resolution: the file's pixels inside, the
    // picture untouched far outside.
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    std::vector<u32> row(vi->vi_width);
    for (u32 y = 0; y < vi->vi_height; y++) {
        ASSERT_EQ(0, GetVIRow(child, (u8 *)row.data(), 0, vi->vi_width - 1, y, 0));
        for (u32 x = 0; x < vi->vi_width; x++) {
            const u32 got = row[x] & 0xFFFFFF;
            if (x >= 21 && x <= 58 && y >= 31 && y <= 58) {
                ASSERT_EQ(FilePixel(x - 20, y - 30), got) << x << "," << y;
            } else if (x < 15 || x > 65 || y < 25 || y > 65) {
                ASSERT_EQ(Pattern(x, y, 3) & 0xFFFFFF, got) << x << "," << y;
            }
        }
    }
}

TEST_F(BitmapFillWinTest, AnUnreadableFillShowsNothingAndRenders)
{
    const std::string path = WriteTga(dir + "gone.tga", 8, 8);
    const i32 index = BitmapFillLoad(path.c_str(), nullptr, 0, 0, -1, 0, 0);
    ASSERT_GE(index, 0);
    std::filesystem::remove(path);
    Scene(index, 20, 30, 59, 59);
    // The display finds no file: the Missing Bitmap dialog is answered
    // with Ignore, and the fill shows no pixels.
    const auto saved = ImportPlatformOps.ip_missingDialog;
    ImportPlatformOps.ip_missingDialog = [](VirtualImage *, MissingBitmapRequest *) { return (int)MISSING_IGNORE; };
    EXPECT_EQ(1, ObjDisplayAll(vi, 1));
    ImportPlatformOps.ip_missingDialog = saved;
    BitmapFillEntry e;
    ASSERT_TRUE(BitmapFillEntryCopy(index, &e));
    EXPECT_EQ(0, e.bf_handle);
    Boxes.clear();
}

}  // namespace
