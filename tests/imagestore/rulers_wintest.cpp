// Rulers, guides and grid in a real image edit window: Ruler Options and
// Grid Options turning them on, the ruler ticks on screen, guides dragged
// out of a ruler, moved and removed by mouse messages, Set Guide, and the
// grid drawn over the view.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/framefixture.h"
#include <cstring>
#include <functional>
#include "imagestore/guides.h"
#include "imagestore/rulerunits.h"
#include "objects/model/objrec.h"
#include "rastertools/densitometer.h"
#include "shell/config.h"
#include <algorithm>
#include "shell/framehelp.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// Types the x and y spacing into the grid dialog's spin edits.
void GridSpacing(HWND dlg, int x, int y)
{
    SendDlgItemMessageA(dlg, 31409, ZSM_SETVALUE, 0, (LPARAM)&x);
    SendDlgItemMessageA(dlg, 31410, ZSM_SETVALUE, 0, (LPARAM)&y);
}

class RulersTest : public ImageViewTest {
protected:
    void SetUp() override {
        LoadLibraryA("ZIDEZ.DLL");
        ZidezLoad();
        ModalDialogSeam = ScriptedDialog;
        DialogsRun.clear();
        Script = nullptr;
        GuidesBlockDefaults(&GlobalGuides);
        GridSettingsDefaults(&GlobalGrid);
        GlobalGrid.gs_show = 1;
        GridRulerInitUnits();
    }
    void TearDown() override {
        Script = nullptr;
        ImageViewTest::TearDown();
        GuidesBlockDefaults(&GlobalGuides);
        GridSettingsDefaults(&GlobalGrid);
    }
    HWND Ruler(int id) { return GetDlgItem(child, id); }
    // Screen colour of a ruler's client pixel.
    static COLORREF PixelOf(HWND w, int x, int y) {
        HDC dc = GetDC(w);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    }
    // Sends a mouse message to a ruler with the pointer at view client (x, y).
    void RulerMouseAt(HWND ruler, UINT msg, int x, int y) {
        POINT p = { x, y };
        ClientToScreen(view, &p);
        SetCursorPos(p.x, p.y);
        POINT r = p;
        ScreenToClient(ruler, &r);
        SendMessageA(ruler, msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(r.x, r.y));
    }
    void ViewMouseAt(UINT msg, int x, int y) {
        RulerMouse(view, msg, MK_LBUTTON, MAKELPARAM(x, y), 0);
    }
    // Client x of an image column, client y of an image row.
    int ClientX(int col) { PvPoint i = { col, 0 }, c; ImageToWindowPointInViewYUp(vi, &i, &c); return c.x; }
    int ClientY(int row) { PvPoint i = { 0, row }, c; ImageToWindowPointInViewYUp(vi, &i, &c); return c.y; }
};

TEST_F(RulersTest, RulerOptionsOpensOnAndShowsTicks)
{
    Open(400, 300);
    EXPECT_FALSE(vi->vi_viewFlags & VIVIEW_RULERS);
    EXPECT_EQ(nullptr, Ruler(100));
    int shownOn = -1;
    Script = [&](HWND dlg) {
        shownOn = IsDlgButtonChecked(dlg, 31501);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(1, RulersCommand(view, 1, 1));
    Pump();
    EXPECT_EQ(std::vector<int>{ 31500 }, DialogsRun);
    EXPECT_EQ(BST_CHECKED, shownOn);
    ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_RULERS);
    ASSERT_NE(nullptr, vi->vi_guidesCopy);
    for (int id : { 100, 101, 102 })
        ASSERT_NE(nullptr, Ruler(id)) << id;
    // The view sits beside the rulers.
    const int T = GetSystemMetrics(SM_CXSIZE) + 1;
    RECT vr;
    GetWindowRect(view, &vr);
    POINT vp = { vr.left, vr.top };
    ScreenToClient(child, &vp);
    EXPECT_GE(vp.x, T);
    EXPECT_GE(vp.y, T);
    // Pixels at 1:1: the 5-step, a major tick every 100 columns at full
    // length and the ticks of 5 six pixels shorter.
    RedrawWindow(Ruler(100), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT rr;
    GetClientRect(Ruler(100), &rr);
    POINT off = { 0, 0 };
    MapWindowPoints(view, Ruler(100), &off, 1);
    const int full = GetSystemMetrics(SM_CXSIZE) / 2, base = rr.bottom - 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_NE(face, PixelOf(Ruler(100), off.x + ClientX(100), base - full + 1));   // a major tick
    EXPECT_NE(face, PixelOf(Ruler(100), off.x + ClientX(105), base - 1));          // a small tick
    EXPECT_EQ(face, PixelOf(Ruler(100), off.x + ClientX(105), base - full + 1));   // shorter
    EXPECT_EQ(face, PixelOf(Ruler(100), off.x + ClientX(103), base - 1));          // no tick
    // Off again: the rulers go, the block stays with its markers cleared.
    Script = [](HWND dlg) {
        SendMessageA(dlg, WM_COMMAND, 31502, 0);
        CheckRadioButton(dlg, 31501, 31502, 31502);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(1, RulersCommand(view, 1, 1));
    Pump();
    EXPECT_FALSE(vi->vi_viewFlags & VIVIEW_RULERS);
    EXPECT_EQ(nullptr, Ruler(100));
    EXPECT_EQ(-1, vi->vi_guidesCopy->gd_markerX);
    // Cancel changes nothing.
    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(0, RulersCommand(view, 1, 1));
    EXPECT_FALSE(vi->vi_viewFlags & VIVIEW_RULERS);
}

// The vertical ruler labels every major tick that has room, with the
// origin at the bottom (the default) as at the top: on a 400 x 300 image
// at 1:1 the values 100 and 200 both carry labels, their ticks drawn again
// in the active-caption colour.
TEST_F(RulersTest, TheVerticalRulerLabelsEveryMajorTickFromEitherOrigin)
{
    Open(400, 300);
    Script = [](HWND dlg) { PostMessageA(dlg, WM_COMMAND, IDOK, 0); };
    ASSERT_EQ(1, RulersCommand(view, 1, 1));
    Pump();
    ASSERT_NE(nullptr, Ruler(101));
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    ASSERT_NE(caption, GetSysColor(COLOR_WINDOWTEXT));
    for (int top = 0; top < 2; top++) {
        SCOPED_TRACE(top);
        vi->vi_guidesCopy->gd_rulerTopOrigin = top;
        RedrawWindow(Ruler(101), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        RECT rr;
        GetClientRect(Ruler(101), &rr);
        POINT off = { 0, 0 };
        MapWindowPoints(view, Ruler(101), &off, 1);
        for (int value : { 100, 200 }) {
            SCOPED_TRACE(value);
            const int row = top ? 300 - value - 1 : value;
            EXPECT_EQ(caption, PixelOf(Ruler(101), rr.right - 3, off.y + ClientY(row)));
        }
    }
}

TEST_F(RulersTest, UnitChangeReloadsTheOriginAndCancelKeepsTheBlock)
{
    GlobalGuides.gd_rulerState = RULER_ON;
    Open(400, 300);
    vi->vi_xResolution = vi->vi_yResolution = 300;
    GuidesBlock *b = vi->vi_guidesCopy;
    b->gd_rulerDpi[0] = b->gd_rulerDpi[1] = 300;
    b->gd_rulerOrigin[0] = 150;
    RulerConvertUnits(b, RULERCONV_FROMCURRENT | RULERCONV_X | RULERCONV_Y);
    b->gd_vertCount = 1;
    b->gd_vert[0] = 33;
    const GuidesBlock before = *b;
    double inches = -1;
    Script = [&](HWND dlg) {
        CheckRadioButton(dlg, 31505, 31508, 31506);
        SendMessageA(dlg, WM_COMMAND, 31506, 0);
        const double *v = (const double *)SendDlgItemMessageA(dlg, 31509, ZSM_GETVALUE, 0, 0);
        inches = v ? *v : -2;
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(0, RulersCommand(view, 1, 1));
    EXPECT_NEAR(0.5, inches, 1e-9);                    // 150 pixels at 300 dpi
    EXPECT_EQ(0, std::memcmp(&before, b, sizeof *b));   // Cancel: the window's block stays
    EXPECT_EQ(0, std::memcmp(&before, &GlobalGuides, sizeof *b));   // and the global one is its copy
}

TEST_F(RulersTest, GuidesDragMoveAndRemoveByMessages)
{
    GlobalGuides.gd_rulerState = RULER_ON;
    Open(400, 300);
    ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_RULERS);
    ASSERT_NE(nullptr, Ruler(101));
    GuidesBlock *b = vi->vi_guidesCopy;
    // A click on a ruler without moving creates nothing.
    RulerMouseAt(Ruler(101), WM_LBUTTONDOWN, 0, 50);
    RulerMouseAt(Ruler(101), WM_LBUTTONUP, 0, 50);
    EXPECT_EQ(0, b->gd_vertCount);
    // Drag out of the vertical ruler onto column 120.
    RulerMouseAt(Ruler(101), WM_LBUTTONDOWN, 0, 50);
    RulerMouseAt(Ruler(101), WM_MOUSEMOVE, ClientX(120), 50);
    RulerMouseAt(Ruler(101), WM_LBUTTONUP, ClientX(120), 50);
    ASSERT_EQ(1, b->gd_vertCount);
    EXPECT_EQ(120, b->gd_vert[0]);
    EXPECT_EQ(1, GlobalGuides.gd_vertCount);           // the window's block went over the global one
    // From the horizontal ruler onto row 40 (counted from the bottom).
    RulerMouseAt(Ruler(100), WM_LBUTTONDOWN, 60, 0);
    RulerMouseAt(Ruler(100), WM_MOUSEMOVE, 60, ClientY(40));
    RulerMouseAt(Ruler(100), WM_LBUTTONUP, 60, ClientY(40));
    ASSERT_EQ(1, b->gd_horzCount);
    EXPECT_EQ(40, b->gd_horz[0]);
    // Dragged out and released outside the image: nothing new.
    RulerMouseAt(Ruler(101), WM_LBUTTONDOWN, 0, 50);
    RulerMouseAt(Ruler(101), WM_MOUSEMOVE, ClientX(200), 50);
    RulerMouseAt(Ruler(101), WM_LBUTTONUP, -30, 50);
    EXPECT_EQ(1, b->gd_vertCount);
    // Moved in the view (Pick tool routing) to column 200.
    ViewMouseAt(WM_LBUTTONDOWN, ClientX(121), 80);
    ViewMouseAt(WM_MOUSEMOVE, ClientX(200), 80);
    ViewMouseAt(WM_LBUTTONUP, ClientX(200), 80);
    EXPECT_EQ(1, b->gd_vertCount);
    EXPECT_EQ(200, b->gd_vert[0]);
    // Locked guides are not picked.
    b->gd_flags |= RULERF_LOCKED;
    EXPECT_EQ(1, RulerMouse(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ClientX(200), 80), 0));
    b->gd_flags &= ~(u32)RULERF_LOCKED;
    // Moved out of the image: removed.
    ViewMouseAt(WM_LBUTTONDOWN, ClientX(200), 80);
    ViewMouseAt(WM_MOUSEMOVE, ClientX(300), 80);
    ViewMouseAt(WM_LBUTTONUP, vi->vi_viewRight + 40, 80);
    EXPECT_EQ(0, b->gd_vertCount);
    EXPECT_EQ(GUIDE_FREE, b->gd_vert[0]);
    // A double click in the view removes the horizontal one.
    ViewMouseAt(WM_LBUTTONDBLCLK, 30, ClientY(41));
    EXPECT_EQ(0, b->gd_horzCount);
    EXPECT_EQ(0, GlobalGuides.gd_horzCount);
    // The origin dragged from the corner to image point (50, 60).
    RulerMouseAt(Ruler(102), WM_LBUTTONDOWN, -5, -5);
    RulerMouseAt(Ruler(102), WM_MOUSEMOVE, ClientX(50), ClientY(60));
    RulerMouseAt(Ruler(102), WM_LBUTTONUP, ClientX(50), ClientY(60));
    EXPECT_EQ(50, b->gd_originU[0][0]);
    EXPECT_EQ(60, b->gd_originU[0][1]);
    EXPECT_EQ(RoundHalfAway(50 / 72.0 * 100), b->gd_originU[1][0]);
}

// A drag out of a ruler moves over the ruler, not the view: the
// densitometer samples the point under the pointer from there, while it
// is shown.
TEST_F(RulersTest, GuideDragFromARulerSamplesForTheDensitometer)
{
    GlobalGuides.gd_rulerState = RULER_ON;
    Open(400, 300);
    Write(3);
    const i32 savedVisible = DensitometerVisible;
    DensitometerVisible = 1;
    const u32 before = DensitometerLast.dl_count;
    RulerMouseAt(Ruler(101), WM_LBUTTONDOWN, 0, 50);
    RulerMouseAt(Ruler(101), WM_MOUSEMOVE, ClientX(120), 50);
    EXPECT_EQ(before + 1, DensitometerLast.dl_count);
    EXPECT_EQ(120, DensitometerLast.dl_point.x);
    DensitometerVisible = 0;
    RulerMouseAt(Ruler(101), WM_MOUSEMOVE, ClientX(130), 50);
    EXPECT_EQ(before + 1, DensitometerLast.dl_count);
    RulerMouseAt(Ruler(101), WM_LBUTTONUP, ClientX(130), 50);
    DensitometerVisible = savedVisible;
}

TEST_F(RulersTest, SetGuideInInchesAndTopOrigin)
{
    GlobalGuides.gd_rulerState = RULER_ON;
    Open(600, 300);
    vi->vi_xResolution = vi->vi_yResolution = 300;
    GuidesBlock *b = vi->vi_guidesCopy;
    b->gd_rulerUnits = RULER_UNIT_INCHES;
    b->gd_rulerDpi[0] = b->gd_rulerDpi[1] = 300;
    std::string title;
    Script = [&](HWND dlg) {
        char t[64];
        GetWindowTextA(dlg, t, sizeof t);
        title = t;
        double v = 1.5;
        SendDlgItemMessageA(dlg, 31551, ZSM_SETVALUE, 0, (LPARAM)&v);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    b->gd_flags &= ~(u32)RULERF_SETHORZ;
    ASSERT_EQ(1, SetGuideDialog(view, b));
    EXPECT_EQ("Set Vertical Guide", title);
    ASSERT_EQ(1, b->gd_vertCount);
    EXPECT_EQ(450, b->gd_vert[0]);
    // A horizontal guide typed as 0 pixels with the origin at the top
    // lands on the image's top row.
    b->gd_rulerUnits = RULER_UNIT_PIXELS;
    b->gd_rulerTopOrigin = 1;
    b->gd_flags |= RULERF_SETHORZ;
    Script = [&](HWND dlg) {
        char t[64];
        GetWindowTextA(dlg, t, sizeof t);
        title = t;
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    ASSERT_EQ(1, SetGuideDialog(view, b));
    EXPECT_EQ("Set Horizontal Guide", title);
    ASSERT_EQ(1, b->gd_horzCount);
    EXPECT_EQ(299, b->gd_horz[0]);
}

TEST_F(RulersTest, GridOptionsTurnsTheGridOnAndItIsDrawnOverTheView)
{
    Open(300, 200);
    Write(3);
    EXPECT_FALSE(vi->vi_viewFlags & VIVIEW_GRID);
    int shownOn = -1;
    Script = [&](HWND dlg) {
        shownOn = IsDlgButtonChecked(dlg, 31401);
        GridSpacing(dlg, 50, 0);
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(1, GridCommand(view, 1));
    Pump();
    EXPECT_EQ(BST_CHECKED, shownOn);
    ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_GRID);
    ASSERT_NE(nullptr, vi->vi_gridCopy);
    EXPECT_EQ(GRID_ON, GlobalGrid.gs_state);
    EXPECT_EQ(50, vi->vi_gridCopy->gs_spacing[0][0]);
    EXPECT_EQ(0, vi->vi_gridCopy->gs_spacing[0][1]);
    Repaint();
    int w, h;
    std::vector<u32> before = Capture(&w, &h);
    GridDrawOnWindow(vi, nullptr);                     // XOR lines at columns 0, 50, ...
    std::vector<u32> after = Capture(&w, &h);
    const int rows = std::min(h, vi->vi_viewTop + 1);
    for (int x : { 50, 100, 250 })
        for (int y : { 0, rows / 2, rows - 1 })
            EXPECT_EQ(before[(size_t)y * w + x] ^ 0x808080u, after[(size_t)y * w + x]) << x << "," << y;
    EXPECT_EQ(before[(size_t)5 * w + 51], after[(size_t)5 * w + 51]);
    GridDrawOnWindow(vi, nullptr);                     // drawn twice: gone
    EXPECT_EQ(before, Capture(&w, &h));
}

// A paint of the view shows the grid once, whether the objects' pass has
// rows to draw it after (a Draw world in layout view) or not (the Lasso
// world of a Paint window, a Draw world in outline view).
TEST_F(RulersTest, ViewPaintShowsTheGridOnceWithOrWithoutObjectRows)
{
    Open(300, 200);
    Write(3);
    const i32 savedEditMode = ObjectEditMode;
    struct { const char *name; bool draw; i32 editMode; } rows[] = {
        { "paint window", false, 1 },
        { "draw window, layout view", true, 1 },
        { "draw window, outline view", true, 0 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ObjectEditMode = r.editMode;
        ObjWorldFree(vi->vi_objWorld);
        vi->vi_objWorld = ObjWorldNew(r.draw ? 0 : 1);
        ASSERT_NE(nullptr, vi->vi_objWorld);
        if (r.draw)
            vi->vi_windowFlags |= VIWIN_DRAW;
        else
            vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
        vi->vi_viewFlags &= ~(u32)VIVIEW_GRID;
        Repaint();
        int w, h;
        std::vector<u32> plain = Capture(&w, &h);
        Script = [&](HWND dlg) {
            GridSpacing(dlg, 50, 0);
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        };
        ASSERT_EQ(1, GridCommand(view, 1));
        ASSERT_TRUE(vi->vi_viewFlags & VIVIEW_GRID);
        Repaint();
        std::vector<u32> gridded = Capture(&w, &h);
        const int shown = std::min(h, vi->vi_viewTop + 1);
        for (int x : { 50, 100, 250 })
            for (int y : { 0, shown / 2, shown - 1 })
                EXPECT_EQ(plain[(size_t)y * w + x] ^ 0x808080u, gridded[(size_t)y * w + x]) << x << "," << y;
        EXPECT_EQ(plain[(size_t)5 * w + 51], gridded[(size_t)5 * w + 51]);
    }
    ObjectEditMode = savedEditMode;
}

} // namespace
