// The Tools toolbox: its layout from the controls' sizes, clicks that do not
// activate it, and the tool cursors by modifier keys.
#include <gtest/gtest.h>
#include <windows.h>
#include "shell/config.h"
#include "shell/settings.h"
#include "shell/toolbox.h"
#include "shell/zidezlink.h"

namespace {

class Toolbox : public ::testing::Test {};

RECT ChildRect(HWND dlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, (POINT *)&r, 2);
    return r;
}

TEST_F(Toolbox, GridOfToolsThenStylesThenSwatches)
{
    ASSERT_TRUE(ZidezLoad());
    ToolboxVisible = 1;
    ShowToolbox();
    ASSERT_TRUE(ToolboxShown());
    HWND dlg = ToolboxWindow;
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(IsWindowVisible(dlg));
    const RECT cap = ChildRect(dlg, TOOLBOX_CAPTION_ID);
    const RECT first = ChildRect(dlg, 2101);
    const int bw = first.right - first.left, bh = first.bottom - first.top, c = cap.bottom - cap.top;
    ASSERT_GT(bw, 0);
    // Two columns, four rows, in dialog order from under the caption bar.
    const int order[8] = { 2101, 2103, 2121, 2120, 2106, 2122, 2108, 2109 };
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(order[i]);
        const RECT r = ChildRect(dlg, order[i]);
        EXPECT_EQ((i % 2) * bw, r.left);
        EXPECT_EQ(c + (i / 2) * bh, r.top);
    }
    const int wg = 2 * bw;
    EXPECT_EQ(wg, cap.right - cap.left);
    int y = c + 4 * bh;
    for (int id : { 2151, 2123, 2533 }) {
        const RECT r = ChildRect(dlg, id);
        EXPECT_EQ(0, r.left);
        EXPECT_EQ(y, r.top);
        EXPECT_EQ(wg, r.right - r.left);
        y = r.bottom;
    }
    const RECT bg = ChildRect(dlg, 2114), fg = ChildRect(dlg, 2115);
    EXPECT_EQ(y, bg.top);
    EXPECT_EQ(2 * wg / 3, bg.bottom - bg.top);
    EXPECT_EQ(wg / 3, fg.right - fg.left);
    RECT whole;
    GetWindowRect(dlg, &whole);
    EXPECT_EQ(wg + 2, whole.right - whole.left);
    EXPECT_EQ(bg.bottom + 2, whole.bottom - whole.top);
    // The client area holds the controls exactly: none is cut at the right
    // or the bottom (the caption bar's close box among them).
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(wg, client.right);
    EXPECT_EQ(bg.bottom, client.bottom);
    EXPECT_EQ(MA_NOACTIVATE, SendMessageA(dlg, WM_MOUSEACTIVATE, (WPARAM)dlg, 0));
    SIZE none;
    const POINT origin = { 0, 0 }, zeroRows = { 2, 0 };
    LayoutControlGrid(dlg, 2101, 2109, &origin, &zeroRows, &none);
    EXPECT_EQ(0, none.cx);
    EXPECT_EQ(0, none.cy);
    HideToolbox();
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_EQ(0, ToolboxVisible);
    ToolboxDestroy();
    EXPECT_EQ(nullptr, ToolboxWindow);
    ToolboxVisible = 1;
}

// The colour at the middle of a toolbox control, as the screen shows it.
COLORREF MiddlePixel(HWND dlg, int id)
{
    const RECT r = ChildRect(dlg, id);
    HDC dc = GetDC(dlg);
    const COLORREF c = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ReleaseDC(dlg, dc);
    return c;
}

void Pump(void)
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

TEST_F(Toolbox, SmallSwatchesStayOnTopWhenTheToolboxRepaints)
{
    ASSERT_TRUE(ZidezLoad());
    ASSERT_NE(nullptr, MasterSettings);
    SettingsBlock *s = MasterSettings;
    const ColorRec keep[3] = { s->sb_toolColor, s->sb_secondColor, s->sb_canvasColor };
    s->sb_toolColor = {};
    s->sb_toolColor.cr_red = 255;
    s->sb_secondColor = {};
    s->sb_secondColor.cr_green = 255;
    s->sb_canvasColor = {};
    s->sb_canvasColor.cr_blue = 255;
    ToolboxVisible = 1;
    ShowToolbox();
    HWND dlg = ToolboxWindow;
    ASSERT_NE(nullptr, dlg);
    SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // A repaint of the whole toolbox, as when a window uncovers it.
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_EQ(RGB(255, 0, 0), MiddlePixel(dlg, 2115));
        EXPECT_EQ(RGB(0, 255, 0), MiddlePixel(dlg, 2116));
        const RECT bg = ChildRect(dlg, 2114);
        HDC dc = GetDC(dlg);
        EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, bg.right - 2, bg.top + 2));
        ReleaseDC(dlg, dc);
    }
    ToolboxDestroy();
    s->sb_toolColor = keep[0];
    s->sb_secondColor = keep[1];
    s->sb_canvasColor = keep[2];
}

// The buttons' pictures sit on the button face: their light grey ground
// takes the face colour of the system, and the button's outline stays whole.
TEST_F(Toolbox, PicturesSitOnTheButtonFace)
{
    ASSERT_TRUE(ZidezLoad());
    ToolboxVisible = 1;
    ShowToolbox();
    HWND dlg = ToolboxWindow;
    ASSERT_NE(nullptr, dlg);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int id : { 2101, 2103, 2151, 2533 }) {
        SCOPED_TRACE(id);
        HWND b = GetDlgItem(dlg, id);
        RECT rc;
        GetClientRect(b, &rc);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bmp);
        SendMessageA(b, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        int ground = 0, onFace = 0;
        for (int y = 2; y < rc.bottom - 2; ++y)
            for (int x = 2; x < rc.right - 2; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                ground += c == RGB(192, 192, 192) && face != RGB(192, 192, 192);
                onFace += c == face;
            }
        EXPECT_EQ(0, ground);
        EXPECT_GT(onFace, (rc.right - 4) * (rc.bottom - 4) / 2);
        // The button's outline runs whole across the picture (the tools'
        // pictures are as tall as their buttons).
        EXPECT_EQ(GetPixel(dc, 2, 1), GetPixel(dc, rc.right / 2, 1));
        EXPECT_EQ(GetPixel(dc, 2, rc.bottom - 1), GetPixel(dc, rc.right / 2, rc.bottom - 1));
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    ToolboxDestroy();
}

TEST_F(Toolbox, CursorsByModifierKeys)
{
    struct Case { int tool, keys, drawCursor; const char *name; };
    const Case cases[] = {
        { 2103, 1, 0, "IDC_ZOOMOUT" },  { 2103, 0, 0, "IDC_ZOOMIN" },     { 2104, 6, 0, "IDC_SIZE_NS" },
        { 2104, 2, 0, "IDC_BRUSHEMPTY" }, { 2108, 2, 0, "IDC_RECTCROSS" }, { 2122, 0, 3, "IDC_POINT" },
        { 2122, 0, 0, "IDC_TOOLDRAW" }, { 2199, 0, 0, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        ObjectDrawCursor = c.drawCursor;
        const char *name = ToolCursorName(c.tool, c.keys);
        if (c.name)
            EXPECT_STREQ(c.name, name);
        else
            EXPECT_EQ(nullptr, name);
    }
    ObjectDrawCursor = 0;
    for (int tool : { 2101, 2120, 2106, 2108, 2109, 2121, 2122 })
        EXPECT_NE(nullptr, SetToolCursor(tool)) << tool;
}

}  // namespace
