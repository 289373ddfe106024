// The screen display in a real frame, MDI client and image edit window:
// a known pattern is written into the image, painted, and what the view
// shows is read back from its device context and compared with the
// pixels the view maps name, at several zoom levels, after scrolling, on
// a (forced) palette display, and while a task holds the image.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include <windows.h>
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
#include "rastertools/rtstartup.h"
#include "rastertools/viewbuf.h"
#include "resources/resource.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"

namespace {

class DisplayTest : public ImageViewTest {};

TEST_F(DisplayTest, PaintsThePatternAtEveryKindOfZoom)
{
    Open(900, 600);
    Write(1);
    // The written rows reached the screen through the cache at once.
    ExpectShows(1);
    // The page ratio lies between 1:1 and 1:2 here, placed fifth.
    ASSERT_GE(ZoomCount, 7);
    ASSERT_EQ(vi->vi_pageZoom.num, ZoomTable[4].num);
    struct Step { int command; ZoomRatio zoom; };
    const Step steps[] = {
        { ZOOM_CMD_SELECT + 6, { 1, 3 } },
        { ZOOM_CMD_OUT - 1, { 1, 2 } },   // Zoom In
        { ZOOM_CMD_1TO1, { 1, 1 } },
        { ZOOM_CMD_SELECT + 1, { 4, 1 } },
        { ZOOM_CMD_PAGE, vi->vi_pageZoom },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.command);
        SendMessageA(frame, WM_COMMAND, (WPARAM)s.command, 0);
        Pump();
        EXPECT_EQ(s.zoom.num, vi->vi_zoomX.num);
        EXPECT_EQ(s.zoom.den, vi->vi_zoomX.den);
        ExpectShows(1);
        // A repaint now comes from the valid cache.
        EXPECT_EQ(CACHE_IS_VALID, DisplayCacheMode(vi, 0));
        Repaint();
        ExpectShows(1);
    }
}

TEST_F(DisplayTest, WrittenRowsShowOnEveryViewRowThatShowsThem)
{
    Open(900, 600);
    Write(2);
    SendMessageA(frame, WM_COMMAND, ZOOM_CMD_SELECT + 1, 0);   // 4:1
    Pump();
    ASSERT_EQ(4, vi->vi_zoomX.num);
    // Row shown (four view rows show each image row at 4:1): rewrite it.
    u32 iy = vi->vi_rowMap[vi->vi_rowMapCount / 2];
    std::vector<u32> row(vi->vi_width);
    for (u32 x = 0; x < vi->vi_width; ++x)
        row[x] = Pattern(x, iy, 3);
    ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, iy, 0));
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    int shown = 0;
    for (int v = 0; v < vi->vi_rowMapCount; ++v) {
        if (vi->vi_rowMap[v] != iy)
            continue;
        ++shown;
        int y = vi->vi_viewTop - v, x = 5;
        EXPECT_EQ(Pattern(vi->vi_columnMap[x], iy, 3) & 0xFFFFFF, shot[(size_t)y * w + x]) << v;
    }
    EXPECT_EQ(4, shown);

    // At 1:3 a row that no view row shows changes nothing.
    SendMessageA(frame, WM_COMMAND, ZOOM_CMD_SELECT + 6, 0);
    Pump();
    ASSERT_EQ(3, vi->vi_zoomX.den);
    u32 hidden = vi->vi_rowMap[10] + 1;
    for (u32 x = 0; x < vi->vi_width; ++x)
        row[x] = 0xFF00FF00u;
    std::vector<u32> before = Capture(&w, &h);
    ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, hidden, 0));
    EXPECT_EQ(before, Capture(&w, &h));
}

TEST_F(DisplayTest, ScrollingRepaintsTheExposedParts)
{
    Open(900, 600);
    Write(4);
    SendMessageA(frame, WM_COMMAND, ZOOM_CMD_SELECT + 2, 0);   // 2:1
    Pump();
    ASSERT_EQ(2, vi->vi_zoomX.num);
    ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_HSCROLL);
    ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_VSCROLL);
    struct Step { UINT msg; int code; int pos; int scrolled; };
    const Step steps[] = {
        { WM_HSCROLL, SB_THUMBPOSITION, 0, 1 },   // the zoom centred the view
        { WM_VSCROLL, SB_THUMBPOSITION, 0, 1 },
        { WM_HSCROLL, SB_LINELEFT, 0, 0 },     // at the left edge already
        { WM_VSCROLL, SB_LINEDOWN, 0, 0 },     // at the bottom edge already
        { WM_HSCROLL, SB_LINERIGHT, 0, 1 },
        { WM_VSCROLL, SB_LINEUP, 0, 1 },
        { WM_HSCROLL, SB_PAGERIGHT, 0, 1 },
        { WM_HSCROLL, SB_THUMBTRACK, 40, 0 },  // tracking does not scroll
        { WM_HSCROLL, SB_THUMBPOSITION, 77, 1 },
        { WM_VSCROLL, SB_THUMBPOSITION, -1000000, 1 },   // beyond: stops at the top
        { WM_VSCROLL, SB_LINEUP, 0, 0 },
        { WM_HSCROLL, SB_PAGERIGHT, 0, 1 },    // 1800 wide: one page reaches the edge
        { WM_HSCROLL, SB_PAGERIGHT, 0, 0 },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << (s.msg == WM_HSCROLL ? "h " : "v ") << s.code);
        EXPECT_EQ(s.scrolled, ImageWndScroll(view, s.msg, s.code, s.pos));
        UpdateWindow(view);
        EXPECT_LE(vi->vi_origin.x, 0);
        EXPECT_LE(vi->vi_origin.y, 0);
        EXPECT_GE(vi->vi_extent.x, vi->vi_viewRight);
        EXPECT_GE(vi->vi_extent.y, vi->vi_viewTop);
        EXPECT_EQ(-vi->vi_origin.x, GetScrollPos(view, SB_HORZ));
        EXPECT_EQ(vi->vi_origin.y, GetScrollPos(view, SB_VERT));
        ExpectShows(4);
    }
    EXPECT_EQ(vi->vi_viewRight, vi->vi_extent.x);
    EXPECT_EQ(vi->vi_viewTop, vi->vi_extent.y);

    // The scroll tool drags the image with the mouse; Shift keeps it level.
    i32 ox = vi->vi_origin.x, oy = vi->vi_origin.y;
    EXPECT_EQ(0, ScrollToolProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100)));
    EXPECT_EQ(0, ScrollToolProc(view, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(130, 60)));
    EXPECT_EQ(0, ScrollToolProc(view, WM_LBUTTONUP, 0, MAKELPARAM(130, 60)));
    EXPECT_EQ(ox + 30, vi->vi_origin.x);
    EXPECT_EQ(oy, vi->vi_origin.y);
    UpdateWindow(view);
    ExpectShows(4);
}

TEST_F(DisplayTest, ZoomToolClickAndSelectSubmenu)
{
    Open(900, 600);
    Write(5);
    HMENU select = GetSubMenu(GetSubMenu(DrawModeMenu, VIEW_MENU_POS), VIEW_SELECT_POS);
    ASSERT_NE(nullptr, select);
    ASSERT_EQ(ZoomCount, GetMenuItemCount(select));
    char label[16];
    GetMenuStringA(select, 4, label, sizeof label, MF_BYPOSITION);
    EXPECT_STREQ("PAGE", label);
    EXPECT_EQ(ZOOM_CMD_SELECT + 4, (int)GetMenuItemID(select, 4));
    GetMenuStringA(select, 0, label, sizeof label, MF_BYPOSITION);
    EXPECT_STREQ("8:1", label);
    // A click zooms in one level, Shift+click out again.
    int level = ZoomGetLevel(nullptr);
    ZoomToolProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
    ZoomToolProc(view, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_EQ(level - 1, ZoomGetLevel(nullptr));
    ZoomToolProc(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(50, 40));
    ZoomToolProc(view, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(50, 40));
    EXPECT_EQ(level, ZoomGetLevel(nullptr));
    // Dragging a rectangle zooms to the level at which it fills the view,
    // centred on it.
    RECT fit = { 100, 100, 100 + (vi->vi_viewRight + 1) / 4, 100 + (vi->vi_viewTop + 1) / 4 };
    PvRect pf = { fit.left, fit.top, fit.right, fit.bottom };
    i32 want = ZoomFitLevel(vi, &pf, false, vi->vi_viewRight + 1, vi->vi_viewTop + 1);
    ASSERT_GE(want, 0);
    // The first move away from the press sets the anchor corner.
    ZoomToolProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fit.left - 1, fit.top - 1));
    ZoomToolProc(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(fit.left, fit.top));
    ZoomToolProc(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(fit.right - 20, fit.bottom - 20));
    ZoomToolProc(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(fit.right, fit.bottom));
    ZoomToolProc(view, WM_LBUTTONUP, 0, MAKELPARAM(fit.right, fit.bottom));
    EXPECT_EQ(want, ZoomGetLevel(nullptr));
    EXPECT_LT(want, level);
    Pump();
    ExpectShows(5);
}

TEST_F(DisplayTest, PaletteDisplayShowsTheDitheredCube)
{
    int saved = Display.di_bitsPerPixel;
    Display.di_bitsPerPixel = 8;
    Open(300, 200);
    ASSERT_NE(nullptr, vi->vi_palette);
    EXPECT_EQ(CubePalette, vi->vi_palette->wp_palette);
    ASSERT_NE(nullptr, vi->vi_displayCache);
    ASSERT_NE(nullptr, vi->vi_displayCache->dc_index);
    Write(6);
    ExpectShows(6, true);
    DisplayCacheInvalidate(vi);
    Repaint();
    ExpectShows(6, true);

    // A pixel buffer is dithered on its way; the caller's copy stays.
    std::vector<u32> buffer(16 * 8);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0xFF000000u | (u32)(i * 0x010203u);
    std::vector<u32> copy = buffer;
    const i32 target[4] = { 20, 30, 36, 38 };
    EXPECT_EQ(8, DrawBufferToWindow(view, (u8 *)buffer.data(), 16, 8, 0, 0, target, 0));
    EXPECT_EQ(copy, buffer);
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    u32 c = shot[(size_t)37 * w + 20];   // buffer row 0 at the target's bottom
    EXPECT_EQ(0u, (c & 0xFF) % 51);
    EXPECT_EQ(0u, ((c >> 8) & 0xFF) % 51);
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
    child = nullptr;
    Pump();
    Display.di_bitsPerPixel = saved;
}

TEST_F(DisplayTest, BusyImagePaintsWhenTheTaskEnds)
{
    Open(240, 160);
    Write(7);
    ExpectShows(7);
    HANDLE mutex = (HANDLE)vi->vi_busyMutex;
    ASSERT_NE(nullptr, mutex);
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread task([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(held);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    WaitForSingleObject(held, INFINITE);
    // The task changes the image without showing it; the paint is put off.
    Write(8, VIPUT_NODISPLAY);
    DisplayCacheInvalidate(vi);
    Repaint();
    ExpectShows(7);
    EXPECT_FALSE(RectIsEmptyAll(&vi->vi_pendingPaint));
    // A second paint while the task runs keeps the region pending.
    RECT one = { 0, 0, 1, 1 };
    Repaint(&one);
    ExpectShows(7);
    SetEvent(release);
    task.join();
    CloseHandle(held);
    CloseHandle(release);
    // The next paint, however small, covers everything put off.
    Repaint(&one);
    ExpectShows(8);
    EXPECT_TRUE(RectIsEmptyAll(&vi->vi_pendingPaint));
}

TEST_F(DisplayTest, RowsWrittenByATaskThreadReachTheScreen)
{
    Open(240, 160);
    Write(13);
    ExpectShows(13);
    // The task holds the image and writes rows; they show as written,
    // without any paint of the view.
    std::thread task([this] {
        WaitForSingleObject((HANDLE)vi->vi_busyMutex, INFINITE);
        Write(14);
        ReleaseMutex((HANDLE)vi->vi_busyMutex);
    });
    task.join();
    ExpectShows(14);
}

TEST_F(DisplayTest, EscapeBreaksOffAPaintThatALaterPaintCompletes)
{
    Open(240, 160);
    Write(9);
    Write(10, VIPUT_NODISPLAY);
    DisplayCacheInvalidate(vi);
    // A released Escape queued for the MDI client ends the paint at once.
    PostMessageA(MdiClientWindow, WM_KEYUP, VK_ESCAPE, 0);
    Repaint();
    EXPECT_EQ(CACHE_IS_PARTLY, DisplayCacheMode(vi, 0));
    ASSERT_FALSE(RectIsEmptyAll(&vi->vi_pendingPaint));
    EXPECT_EQ(vi->vi_viewTop + 1, vi->vi_pendingPaint.bottom - vi->vi_pendingPaint.top);
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    // The checkerboard stands where nothing was painted.
    EXPECT_NE(shot[0], shot[4]);
    RECT one = { 0, 0, 1, 1 };
    Repaint(&one);
    ExpectShows(10);
    EXPECT_EQ(CACHE_IS_VALID, DisplayCacheMode(vi, 0));
}

TEST_F(DisplayTest, PixelBufferDrawnUprightAndTurned)
{
    Open(240, 160);
    Write(11);
    // Buffer pixel (c, r), r counted in memory order (row 0 first).
    const int bw = 4, bh = 3;
    std::vector<u32> buffer(bw * bh);
    for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c)
            buffer[r * bw + c] = 0xFF000000u | (u32)(0x30 * (c + 1)) << 8 | (u32)(0x40 * (r + 1));
    const i32 target[4] = { 10, 20, 10 + bw, 20 + bh };
    struct Case { u32 flags; bool flipRows, flipColumns; };
    const Case cases[] = { { 0, true, false }, { DRAWBUF_UPSIDEDOWN | DRAWBUF_MIRRORED, false, true } };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        EXPECT_EQ(bh, DrawBufferToWindow(view, (u8 *)buffer.data(), bw, bh, 0, 0, target, k.flags));
        int w, h;
        std::vector<u32> shot = Capture(&w, &h);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                int r = k.flipRows ? bh - 1 - y : y, c = k.flipColumns ? bw - 1 - x : x;
                EXPECT_EQ(buffer[r * bw + c] & 0xFFFFFF, shot[(size_t)(20 + y) * w + 10 + x]) << x << "," << y;
            }
        // Nothing outside the target changed.
        EXPECT_EQ(Pattern(vi->vi_columnMap[9], vi->vi_rowMap[vi->vi_viewTop - 20], 11) & 0xFFFFFF,
                  shot[(size_t)20 * w + 9]);
    }
}

TEST_F(DisplayTest, WithoutCachesPaintingUsesBandsAndReadsBackTheImage)
{
    i32 saved = DisplayCachePolicy;
    DisplayCachePolicy = CACHE_POLICY_NONE;
    Open(240, 160);
    EXPECT_EQ(nullptr, vi->vi_displayCache);
    Write(12);
    SendMessageA(frame, WM_COMMAND, ZOOM_CMD_IN, 0);   // 2:1
    Pump();
    ASSERT_EQ(2, vi->vi_zoomX.num);
    Repaint();
    ExpectShows(12);
    EXPECT_EQ(nullptr, vi->vi_displayCache);   // the band caches are gone again
    // Read back from the image: exactly the shown pixels, starting in the
    // middle of a magnified pixel.
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    for (int x0 : { 0, 3, 7 }) {
        SCOPED_TRACE(x0);
        u32 out[16];
        ASSERT_EQ(1, DisplayReadBackRow(vi, out, x0, x0 + 15, 9));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(shot[(size_t)9 * w + x0 + i], out[i] & 0xFFFFFF) << i;
    }
    DisplayCachePolicy = saved;
}

TEST_F(DisplayTest, CmykImageShowsThroughItsRowFilter)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmyk(120, 90));
    ASSERT_EQ(5u, vi->vi_bytesPerPixel);
    DisplayCacheInvalidate(vi);
    Repaint();
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            u8 px[5];
            u32 rgb = 0;
            CmykInk(vi->vi_columnMap[x * 11], vi->vi_rowMap[vi->vi_viewTop - y * 11], px);
            CmykRowToRgb(px, (u8 *)&rgb, 1);
            EXPECT_EQ(rgb & 0xFFFFFF, shot[(size_t)y * 11 * w + x * 11]) << x << "," << y;
        }
}

TEST_F(DisplayTest, CacheScrollsAndPaletteSelectionsPair)
{
    Open(300, 200);
    DisplayCache *c = vi->vi_displayCache;
    ASSERT_NE(nullptr, c);
    for (int i = 0; i < c->dc_width * c->dc_height; ++i)
        c->dc_pixels[i] = (u32)i;
    ASSERT_EQ(CACHE_IS_VALID, DisplayCacheMode(vi, CACHE_MODE_VALID));
    EXPECT_EQ(0, DisplayScrollCache(vi, 0, 0));
    EXPECT_EQ(0, DisplayScrollCache(vi, c->dc_width + 1, 0));   // moves nothing
    EXPECT_EQ(1u, c->dc_pixels[1]);
    EXPECT_EQ(1, DisplayScrollCache(vi, 2, 3));   // content right 2, down 3
    EXPECT_EQ((u32)(4 * c->dc_width + 6), c->dc_pixels[(7) * c->dc_width + 8]);
    EXPECT_EQ(CACHE_IS_PARTLY, DisplayCacheMode(vi, 0));

    // Restoring on another context than the one selected into forgets.
    WindowPalette cube = { CubePalette, WPAL_SHARED, 0xA0, 256, CubeLogPalette };
    ASSERT_EQ(1, WindowPaletteAlloc(vi, &cube));
    HDC a = GetDC(view), b = CreateCompatibleDC(a);
    HGDIOBJ before = GetCurrentObject(a, OBJ_PAL);
    EXPECT_GE(SelectWindowPalette(vi, a, 0), 0);
    EXPECT_EQ(CubePalette, GetCurrentObject(a, OBJ_PAL));
    EXPECT_EQ(-1, SelectWindowPalette(vi, b, 1));
    EXPECT_EQ(-1, SelectWindowPalette(vi, a, 1));
    EXPECT_EQ(CubePalette, GetCurrentObject(a, OBJ_PAL));
    EXPECT_GE(SelectWindowPalette(vi, a, 0), 0);
    EXPECT_EQ(0, SelectWindowPalette(vi, a, 1));
    SelectPalette(a, (HPALETTE)before, FALSE);
    DeleteDC(b);
    ReleaseDC(view, a);
    WindowPaletteFree(vi);
}

TEST_F(DisplayTest, BatchDrawsInThresholdRectangles)
{
    Open(300, 200);
    DisplayCache *c = vi->vi_displayCache;
    ASSERT_NE(nullptr, c);
    std::vector<u32> row(c->dc_width, 0xFF112233u);
    ASSERT_EQ(1, DisplayBatch(vi, BATCH_OPEN | BATCH_THRESHOLD, nullptr, 50));
    int left[3] = {};
    for (int y = 0; y < 120 && y < c->dc_height; ++y) {
        DisplayRow(vi, row.data(), 0, c->dc_width - 1, y);
        if (y == 49) left[0] = c->dc_pending;
        if (y == 99) left[1] = c->dc_pending;
    }
    left[2] = c->dc_pending;
    EXPECT_EQ(0, left[0]);
    EXPECT_EQ(0, left[1]);
    EXPECT_EQ(20, left[2]);
    ASSERT_EQ(1, DisplayBatch(vi, BATCH_FLUSH, nullptr, 0));
    EXPECT_EQ(0, c->dc_pending);
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    EXPECT_EQ(0x112233u, shot[(size_t)119 * w + 3]);
    // A segment partly outside the cache is not stored.
    EXPECT_EQ(0, DisplayCacheStoreRow(vi, row.data(), c->dc_width - 2, c->dc_width, 0, 1));
}

} // namespace
