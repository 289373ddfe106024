// The display rows of a real image view: filled from what the view shows,
// composited into by the span writers, shown back into the window.
#include <gtest/gtest.h>
#include "common/rgb.h"
#include "common/scenefixture.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "imagestore/dispcache.h"
#include "imagestore/display.h"
#include "imagestore/disprows.h"
#include "imagestore/imgwin.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "imagestore/winpalette.h"
#include "imagestore/zoom.h"
#include "imagestore/zoomlevels.h"
#include "objects/render/objdisp.h"
#include "objects/render/objrender.h"
#include "objects/render/objrow.h"
#include "objects/model/layertable.h"
#include "rastertools/rtstartup.h"
#include "rastertools/viewbuf.h"
#include "resources/resource.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"
#include "shell/command.h"
#include "objects/edit/objstartup.h"

namespace {

class RowWinTest : public ImageViewTest {};

void Identity(void *, i32 *, i32 *) {}

TEST_F(RowWinTest, RowsReadBackWhatTheViewShowsAndShowRenderedObjects)
{
    Open(240, 160);
    Write(5);
    Repaint();
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    const PolyRect clip = { 5, 7, 60, 40 };
    ASSERT_EQ(1, ObjRowBufferBegin(view, &clip));
    for (i32 y = clip.top; y <= clip.bottom; y++)
        for (i32 x = clip.left; x <= clip.right; x++) {
            u8 *p = ObjDisplayPixel(x, y);
            ASSERT_NE(nullptr, p);
            u32 got = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16;
            ASSERT_EQ(shot[(size_t)y * w + x], got) << x << "," << y;
        }

    // An opaque triangle through the writers, shown through the sink (its
    // dirty rectangle).
    PolyStyle st = {};
    st.ps_fillKind = POLY_FILL_SOLID;
    st.ps_opacity = 255;
    st.ps_edgeOverFill = 1;
    ObjRowRender rr = {};
    rr.rr_window = view;
    rr.rr_clip = clip;
    rr.rr_imageBpp = 4;
    rr.rr_style = &st;
    rr.rr_fillColour.cr_blue = 0x12;
    rr.rr_fillColour.cr_green = 0x34;
    rr.rr_fillColour.cr_red = 0x56;
    rr.rr_show = ObjRowShowInWindow;
    rr.rr_showCtx = view;
    PolyTarget t = {};
    t.pt_map = Identity;
    t.pt_pixelSize = 4;
    ObjRowSinkInit(&rr, &t.pt_sink);
    const PolyPoint tri[4] = { { 20, 10 }, { 20, 30 }, { 50, 30 }, { 20, 10 } };
    ContourEntry list[2] = { { 4, tri }, { 0, nullptr } };
    PolyRect c = clip;
    ASSERT_EQ(POLY_DONE, PolyRender(list, &st, 0, &c, POLY_PASS_ALL, 0, &t));
    auto rowPixel = [](i32 x, i32 y) {
        u8 *p = ObjDisplayPixel(x, y);
        return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16;
    };
    EXPECT_EQ(0x563412u, rowPixel(22, 28));
    EXPECT_EQ(0x563412u, rowPixel(21, 11));
    EXPECT_EQ(shot[(size_t)12 * w + 48], rowPixel(48, 12));
    std::vector<u32> after = Capture(&w, &h);
    for (i32 y = 0; y < 50; y++)
        for (i32 x = 0; x < 70; x++) {
            bool inClip = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            ASSERT_EQ(inClip ? rowPixel(x, y) : shot[(size_t)y * w + x], after[(size_t)y * w + x]) << x << "," << y;
        }
    ObjRowBufferEnd(view);
    EXPECT_EQ(nullptr, ObjDisplayPixel(clip.left, clip.top));
    ObjRowBufferShow(view, nullptr);   // no rows: nothing to show, no fault
}

// The render of a scene of objects into the image rows.
class RenderIntoImage : public SceneViewTest {
protected:
    void Scene() {
        Open(160, 120);
        Write(9);
        ASSERT_EQ(1, SceneWorld());
        ObjView v;
        ObjViewOf(vi, &v);
        auto units = [&](i32 px) { return ObjUnits(px, &v); };
        struct Item { u8 kind; i32 x0, y0, x1, y1; i32 soft, shadowSoft, nib; u8 b, g, r; } items[] = {
            { OBJ_RECT, 10, 10, 90, 70, 0, 3, 2, 200, 40, 10 },
            { OBJ_OVAL, 50, 30, 150, 110, 4, 0, 0, 20, 180, 60 },
            { OBJ_RECT, 30, 60, 120, 100, 0, 0, 3, 90, 90, 250 },
        };
        for (const Item &it : items) {
            ObjRecord *o = BoxObject(it.kind, it.x0, it.y0, it.x1, it.y1, &v);
            ASSERT_NE(nullptr, o);
            ObjAttributes *a = o->or_attr;
            a->oa_fillKind = OBJ_FILL_SOLID;
            a->oa_fillOpacity = 200;
            a->oa_fillSoftness = units(it.soft);
            a->oa_points[0].gp_colour.cr_blue = it.b;
            a->oa_points[0].gp_colour.cr_green = it.g;
            a->oa_points[0].gp_colour.cr_red = it.r;
            a->oa_shadowOn = it.shadowSoft || it.nib == 2;
            a->oa_shadowDistance = units(6);
            a->oa_shadowAngle = 1350;
            a->oa_shadowSoftness = units(it.shadowSoft);
            a->oa_shadowOpacity = 160;
            a->oa_nibShape = it.nib ? OBJ_NIB_RECT : OBJ_NIB_NONE;
            a->oa_nibWidth = a->oa_nibHeight = units(it.nib);
            a->oa_edgeOpacity = 255;
            a->oa_edgePaintKind = OBJ_FILL_SOLID;
            ObjListAppend(&world->ow_active.os_objects, o);
        }
    }
    std::vector<u32> Rows() {
        std::vector<u32> all((size_t)vi->vi_width * vi->vi_height);
        for (u32 y = 0; y < vi->vi_height; y++)
            EXPECT_EQ(0, GetVIRow(child, (u8 *)&all[(size_t)y * vi->vi_width], 0, vi->vi_width - 1, y, 0));
        return all;
    }
    void TearDown() override {
        ObjRenderStripShare = 0;
        SceneViewTest::TearDown();
    }
};

TEST_F(RenderIntoImage, StripsOfAFewRowsEqualOneStripAndEscapeKeepsTheFirst)
{
    Scene();
    const std::vector<u32> pattern = Rows();
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    const std::vector<u32> one = Rows();
    EXPECT_NE(pattern, one);
    EXPECT_EQ(0, world->ow_renderIntoImage);
    // The same scene in strips of 7 rows, byte for byte.
    Write(9);
    const i32 strip = 7;
    ObjRenderStripShare = (i64)vi->vi_width * 4 * strip;
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    EXPECT_EQ(one, Rows());
    // Escape while strip 2 renders: strip 1 stays rendered, the rows after
    // strip 2 keep the picture.
    Write(9);
    const auto savedEsc = ObjDisplay.ds_escPressed;
    ObjDisplay.ds_escPressed = [](VirtualImage *v) { return v->vi_objWorld->ow_clip.top > 0 ? 1 : 0; };
    EXPECT_EQ(0, ObjRenderToImage(view, 6703));
    ObjDisplay.ds_escPressed = savedEsc;
    const std::vector<u32> stopped = Rows();
    const size_t w = vi->vi_width;
    for (size_t k = 0; k < stopped.size(); k++) {
        const size_t y = k / w;
        if (y < (size_t)strip) {
            ASSERT_EQ(one[k], stopped[k]) << k % w << "," << y;
        } else if (y >= (size_t)(2 * strip)) {
            ASSERT_EQ(pattern[k], stopped[k]) << k % w << "," << y;
        }
    }
    Boxes.clear();   // a cancelled render may say so
    // The canvas refill leaves a raster window's pixels alone and gives a
    // Draw window back its blank canvas.
    ObjFillBackground(view);
    EXPECT_EQ(stopped, Rows());
    vi->vi_windowFlags |= VIWIN_DRAW;
    ObjFillBackground(view);
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
    const std::vector<u32> blank = Rows();
    const ColorRec c = vi->vi_canvasColor;
    const u32 want = (u32)c.cr_blue | (u32)c.cr_green << 8 | (u32)c.cr_red << 16 | (u32)c.cr_alpha << 24;
    for (u32 px : blank) ASSERT_EQ(want, px);
}


TEST_F(RenderIntoImage, StripsTakeAThirdOfTheBudgetWhileUndoRowsAreKept)
{
    // Half the budget holds every row; a third holds 80 of the 120: only
    // an image with undo row stores while paint undo is on renders in two
    // strips, and its pixels equal the one-strip render.
    Scene();
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    const std::vector<u32> one = Rows();
    const i64 savedBudget = StartMemoryBudget;
    const i32 savedUndo = PaintUndoEnabled;
    StartMemoryBudget = (i64)vi->vi_width * 4 * vi->vi_height * 2;
    static std::vector<i32> tops;
    const auto savedEsc = ObjDisplay.ds_escPressed;
    ObjDisplay.ds_escPressed = [](VirtualImage *v) {
        const i32 top = v->vi_objWorld->ow_clip.top;
        if (tops.empty() || tops.back() != top) tops.push_back(top);
        return 0;
    };
    int undoRows = 0;
    struct Case { bool rows; i32 undo; std::vector<i32> tops; } cases[] = {
        { false, 0, { 0 } }, { true, 0, { 0 } }, { false, 1, { 0 } }, { true, 1, { 0, 80 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "undo rows " << c.rows << ", paint undo " << c.undo);
        vi->vi_undoRows = c.rows ? &undoRows : nullptr;
        PaintUndoEnabled = c.undo;
        tops.clear();
        Write(9);
        EXPECT_EQ(1, ObjRenderToImage(view, 6703));
        EXPECT_EQ(c.tops, tops);
        EXPECT_EQ(one, Rows());
    }
    vi->vi_undoRows = nullptr;
    PaintUndoEnabled = savedUndo;
    StartMemoryBudget = savedBudget;
    ObjDisplay.ds_escPressed = savedEsc;
}

}  // namespace

// Command 6703 through the frame when image memory runs out and the spill
// file has no room left: the render stops with "Out of Virtual Memory",
// the strips rendered before keep the objects, the rest keep the canvas,
// and no row reads back as zeros (a strip that cannot be written out
// keeps its memory and its pixels).
TEST_F(RenderIntoImage, RenderShortOfSpillRoomKeepsEveryRow)
{
    ImageStoreHooksInstall();
    ObjStartup();
    SettingsBlock *s = ThreadSettings();
    const ColorRec savedCanvas = s->sb_canvasColor;
    const u32 savedMode = s->sb_mode;
    s->sb_mode = MODE_DRAW;
    s->sb_canvasColor = Rgb(160, 180, 200);
    // A spill file of four slots: the image's 16 strips fit neither in
    // the eight blocks of budget below nor in the file.
    const i64 savedMax = SpillFileMaxSize, savedBudget = StartMemoryBudget;
    SpillFileDelete();
    SpillFileMaxSize = 4 * (i64)VIBlockSize;
    ASSERT_EQ(0, SpillFileCreate());
    Open(1024, 1024);
    s->sb_canvasColor = savedCanvas;
    ASSERT_EQ(1, SceneWorld());
    vi->vi_windowFlags |= VIWIN_DRAW;
    ObjView v;
    ObjViewOf(vi, &v);
    for (int i = 0; i < 3; i++) {
        ObjRecord *o = BoxObject(i == 1 ? OBJ_OVAL : OBJ_RECT, 40 + i * 320, 0, 330 + i * 320, 1023, &v);
        ASSERT_NE(nullptr, o);
        ObjAttributes *a = o->or_attr;
        a->oa_fillKind = OBJ_FILL_SOLID;
        a->oa_fillOpacity = 255;
        a->oa_points[0].gp_colour = Rgb(40, 90, 140);
        a->oa_shadowOn = 1;
        a->oa_shadowDistance = ObjUnits(8, &v);
        a->oa_shadowAngle = 1350;
        a->oa_shadowOpacity = 160;
        ObjListAppend(&world->ow_active.os_objects, o);
    }
    const std::vector<u32> canvas = Rows();
    // With memory enough, once whole.
    FrameCommand(view, WM_COMMAND, 6703, 0);
    const std::vector<u32> whole = Rows();
    ASSERT_NE(canvas, whole);
    ObjFillBackground(view);
    ASSERT_EQ(canvas, Rows());
    ASSERT_TRUE(Boxes.empty()) << Boxes[0];
    // Eight strip blocks of budget.
    const i64 unit = (i64)VIBlockSize + VI_HEADER_SIZE;
    VIFreeImageBlocks(vi);
    std::memset(vi->vi_rowStore.rs_rowFlags, VIROW_BLANK, vi->vi_height);
    const i64 taken = HeapAvailBytes - 8 * unit;
    HeapAvailBytes -= taken;
    StartMemoryBudget = 8 * unit;
    FrameCommand(view, WM_COMMAND, 6703, 0);
    Pump();
    HeapAvailBytes += taken;
    StartMemoryBudget = savedBudget;
    ASSERT_FALSE(Boxes.empty());
    EXPECT_NE(std::string::npos, Boxes[0].find("Out of Virtual Memory")) << Boxes[0];
    Boxes.clear();
    const std::vector<u32> after = Rows();
    const size_t w = vi->vi_width;
    u32 rendered = 0, kept = 0, zeros = 0, late = 0;
    bool stopped = false;
    for (size_t y = 0; y < vi->vi_height; y++) {
        const u32 *row = &after[y * w];
        if (std::equal(row, row + w, &whole[y * w])) {
            rendered++;
            late += stopped;   // a rendered row above one that is not
        } else {
            // The strip that stopped is partly rendered; the rows after it
            // are the canvas's.
            stopped = true;
            kept += std::equal(row, row + w, &canvas[y * w]);
        }
        for (size_t x = 0; x < w; x++)
            zeros += row[x] == 0;
    }
    EXPECT_EQ(0u, zeros);
    EXPECT_EQ(0u, late);
    EXPECT_GT(rendered, 0u);
    EXPECT_GT(kept, 0u);
    s->sb_mode = savedMode;
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
    child = nullptr;
    Pump();
    SceneWorldFree();
    SpillFileDelete();
    SpillFileMaxSize = savedMax;
    ASSERT_EQ(0, SpillFileCreate());
}
